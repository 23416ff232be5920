/*
 * Shows a whole text in a scrolling column and offers a button that copies it. The button is
 * created here but not laid out here: whoever opens the page places it in the bar. Copying goes
 * through the given TextCopier, so a caller can replace the clipboard write.
 */
#include "ui/preview/text_preview_page.h"

#include "core/i18n/translations.h"
#include "ui/preview/text_preview_widget.h"
#include "ui/views/compact_controls.h"
#include "ui/views/icons.h"
#include "ui/views/theme_colors.h"
#include "ui/views/toast.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qm {

void copyTextToClipboard(const QString& text) { QGuiApplication::clipboard()->setText(text); }

QString TextPreviewPage::title() { return t().general.viewText(); }

TextPreviewPage::TextPreviewPage(const QString& text, TextCopier copy, QWidget* parent)
    : QWidget(parent), text_(text), copy_(std::move(copy)) {
    copyButton_ = new CustomIconButton(makeIcon(IconKind::copy, themeColors(this).onBackground), t().general.copy(),
                                       [this] {
                                           // Copies the full text whatever is selected. The copier
                                           // reports no result, so the toast follows every copy
                                           // that returns.
                                           copy_(text_);
                                           showToast(this, t().general.copySuccess());
                                       },
                                       this);
    auto* scroll = new QScrollArea(this);
    // The arrows scroll a long text from here; the text itself only moves its selection.
    scroll->setAccessibleName(title());
    // The body follows the viewport's width, so the text wraps and only grows downwards.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    // No line limit and no overflow action: the text is never cut here.
    textWidget_ = new TextPreviewWidget(text_, std::nullopt, std::nullopt, {}, body);
    column->addWidget(textWidget_);
    // Keeps a short text at the top.
    column->addStretch();
    scroll->setWidget(body);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

}  // namespace qm
