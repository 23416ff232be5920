#include "ui/preview/text_tile_preview_page.h"

#include "core/foundation/thread_bridge.h"
#include "core/i18n/translations.h"
#include "ui/views/compact_controls.h"
#include "ui/views/icons.h"
#include "ui/views/theme_colors.h"
#include "ui/views/toast.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringDecoder>
#include <QThreadPool>
#include <QVBoxLayout>

namespace qm {
namespace {

// The file's text, or none when it cannot be read or is not UTF-8.
std::optional<QString> readUtf8(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QStringDecoder decoder(QStringConverter::Utf8);
    QString text = decoder.decode(file.readAll());
    if (decoder.hasError() || file.error() != QFileDevice::NoError) return std::nullopt;
    return text;
}

}  // namespace

QString TextTilePreviewPage::title() { return t().general.viewTextFile(); }

TextTilePreviewPage::TextTilePreviewPage(std::optional<QString> path, QWidget* parent)
    : QWidget(parent), notice_(new QLabel(this)), textView_(new QPlainTextEdit(this)) {
    const ThemeColors colors = themeColors(this);
    copyButton_ = new CustomIconButton(makeIcon(IconKind::copy, colors.onBackground), t().general.copy(),
                                       [this] { copy(); }, this);
    textView_->setReadOnly(true);
    textView_->setFrameShape(QFrame::NoFrame);
    textView_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    textView_->setAccessibleName(title());
    textView_->hide();
    notice_->setWordWrap(true);
    notice_->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 16);
    layout->addWidget(notice_, 0, Qt::AlignTop | Qt::AlignLeading);
    layout->addWidget(textView_, 1);
    if (!path) {
        notice_->setText(t().general.fileNotExist());
        notice_->show();
        return;
    }
    read(*path);
}

void TextTilePreviewPage::read(const QString& path) {
    const QPointer<TextTilePreviewPage> self(this);
    QThreadPool::globalInstance()->start([self, path] {
        std::optional<QString> text = readUtf8(path);
        postToApp([self, path, text = std::move(text)]() mutable {
            if (self) self->showResult(path, std::move(text));
        });
    });
}

void TextTilePreviewPage::showResult(const QString& path, std::optional<QString> text) {
    text_ = std::move(text);
    if (text_) {
        textView_->setPlainText(*text_);
        textView_->show();
    } else {
        notice_->setText(QFile::exists(path) ? QStringLiteral("数据加载失败") : t().general.fileNotExist());
        notice_->show();
    }
    emit readFinished();
}

void TextTilePreviewPage::copy() {
    if (!text_) return;
    QGuiApplication::clipboard()->setText(*text_);
    showToast(this, t().general.copySuccess());
}

}  // namespace qm
