/*
 * Loads the start of a text file off the application thread and shows it read-only. The
 * constructor builds the widgets hidden; without a path it shows a notice and stops, otherwise
 * read() runs readStart() on the global thread pool and posts the result to showResult(). That
 * method fills text_, which copy() depends on, and picks between the text view and the notice.
 */
#include "ui/preview/text_tile_preview_page.h"

#include "core/foundation/format_utils.h"
#include "core/foundation/thread_bridge.h"
#include "core/i18n/text_direction.h"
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

#include <algorithm>

namespace qm {

// The text of the file's first bytes, or none when it cannot be read or is not UTF-8. A character
// cut at the limit is left out: the decoder holds its first bytes back for what never comes.
std::optional<TextTilePreviewPage::Read> TextTilePreviewPage::readStart(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.read(kShownBytes);
    // An empty array comes back both for an empty file and for a failed read; the error state
    // tells them apart.
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    QStringDecoder decoder(QStringConverter::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    // The reported size can be smaller than what was read, for instance when the file shrinks
    // meanwhile. The maximum keeps fileBytes at or above shownBytes: 300 bytes read from a file
    // now reported as 0 count as 300 and bring up no cut notice.
    return Read{std::move(text), bytes.size(), std::max(file.size(), static_cast<qint64>(bytes.size()))};
}

QString TextTilePreviewPage::title() { return t().general.viewTextFile(); }

TextTilePreviewPage::TextTilePreviewPage(std::optional<QString> path, QWidget* parent)
    : QWidget(parent), notice_(new QLabel(this)), cutNotice_(new QLabel(this)), textView_(new QPlainTextEdit(this)) {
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
    cutNotice_->setWordWrap(true);
    cutNotice_->setTextFormat(Qt::PlainText);
    cutNotice_->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 16);
    layout->addWidget(notice_, 0, Qt::AlignTop | Qt::AlignLeading);
    layout->addWidget(cutNotice_);
    layout->addWidget(textView_, 1);
    if (!path) {
        notice_->setText(t().general.fileNotExist());
        notice_->show();
        return;
    }
    read(*path);
}

void TextTilePreviewPage::read(const QString& path) {
    // The page can be deleted while the pool thread reads. The worker calls just the static
    // readStart() and touches no member; the guarded pointer is tested after the hop back.
    const QPointer<TextTilePreviewPage> self(this);
    QThreadPool::globalInstance()->start([self, path] {
        std::optional<Read> read = readStart(path);
        postToApp([self, path, read = std::move(read)]() mutable {
            if (self) self->showResult(path, std::move(read));
        });
    });
}

void TextTilePreviewPage::showResult(const QString& path, std::optional<Read> read) {
    // Just the string is moved out; the optional itself stays filled, so its byte counts can still
    // be used below.
    if (read) text_ = std::move(read->text);
    if (text_) {
        if (read->shownBytes < read->fileBytes) {
            cutNotice_->setText(t().fileViews.textCut(isolateValue(asReadableFileSize(read->shownBytes)),
                                                      isolateValue(asReadableFileSize(read->fileBytes))));
            cutNotice_->show();
        }
        textView_->setPlainText(*text_);
        textView_->show();
    } else {
        // The path is looked up now to choose the message: a file that exists but is not UTF-8
        // counts as failed loading.
        notice_->setText(QFile::exists(path) ? t().previews.dataLoadFailed() : t().general.fileNotExist());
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
