/*
 * Shows one entry of a media list at a time under a bar with its title and buttons. The buttons
 * and the arrow keys all go through showItem, which checks the index, replaces the body widget and
 * then brings title and buttons in line with it. Closing is only signalled through closeRequested,
 * whether it comes from the button, Escape or the image preview; the page does not hide or delete
 * itself.
 */
#include "ui/filemanager/file_gallery_page.h"

#include "core/i18n/translations.h"
#include "ui/preview/image_preview_widget.h"
#include "ui/preview/video_preview_widget.h"
#include "ui/views/arrow_icon.h"
#include "ui/views/theme_follower.h"
#include "ui/views/compact_controls.h"
#include "ui/views/icons.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace qm {

// A start outside the list is ignored by showItem, so it must be a valid index for a body to
// appear.
FileGalleryPage::FileGalleryPage(std::vector<FileManagerEntry> media, int start, QWidget* parent)
    : QWidget(parent), media_(std::move(media)), title_(new QLabel(this)) {
    previous_ = new CustomIconButton(QIcon(), t().general.previousPage(), [this] { showItem(current_ - 1); }, this);
    setArrowIcon(previous_, ArrowSense::back);
    next_ = new CustomIconButton(QIcon(), t().general.nextPage(), [this] { showItem(current_ + 1); }, this);
    setArrowIcon(next_, ArrowSense::forward);
    close_ = new CustomIconButton(QIcon(), t().general.close(), [this] { emit closeRequested(); }, this);
    followTheme(close_, [close = close_] { close->setIcon(makeIcon(IconKind::close, close->palette().color(QPalette::WindowText))); });
    setTextStyle(title_, 16, QFont::Medium);
    // The label's own width is ignored, so a long file name cannot force the page wider; it gets
    // what the buttons leave over.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 8, 8, 8);
    bar->addWidget(title_, 1);
    bar->addWidget(previous_);
    bar->addWidget(next_);
    bar->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    setFocusPolicy(Qt::StrongFocus);
    // Must come last: showItem uses the layout, the title and both buttons.
    showItem(start);
}

void FileGalleryPage::showItem(int index) {
    // Callers pass current_ - 1 or + 1 unchecked and rely on this test at both ends. Asking for
    // the shown index again does nothing, so a video is not reloaded.
    if (index < 0 || index >= static_cast<int>(media_.size()) || index == current_) return;
    current_ = index;
    const FileManagerEntry& entry = media_[static_cast<size_t>(index)];
    // Deleting a widget also takes it out of the layout. On the first call body_ is null and this
    // does nothing.
    delete body_;
    if (entry.fileType == FileType::video) {
        body_ = new VideoPreviewWidget(entry.path, this);
    } else {
        auto* image = new ImagePreviewWidget(entry.name, entry.path, this);
        connect(image, &ImagePreviewWidget::closeRequested, this, &FileGalleryPage::closeRequested);
        body_ = image;
    }
    static_cast<QVBoxLayout*>(layout())->addWidget(body_, 1);
    title_->setText(QStringLiteral("%1 (%2/%3)").arg(entry.name).arg(index + 1).arg(media_.size()));
    // With three items, index 0 leaves only the next button enabled and index 2 only the previous
    // one.
    previous_->setEnabled(index > 0);
    next_->setEnabled(index + 1 < static_cast<int>(media_.size()));
}

void FileGalleryPage::keyPressEvent(QKeyEvent* event) {
    // The keys follow the reading direction: in a right-to-left layout Left moves on to the next
    // item.
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    switch (event->key()) {
    case Qt::Key_Left: showItem(current_ + (rightToLeft ? 1 : -1)); return;
    case Qt::Key_Right: showItem(current_ + (rightToLeft ? -1 : 1)); return;
    case Qt::Key_Escape: emit closeRequested(); return;
    default: QWidget::keyPressEvent(event);
    }
}

}  // namespace qm
