/*
 * Builds one gallery page: a title bar above a body that is either a video view or a picture view.
 * The kind is chosen once, in the constructor, from the current item. Both the close button and a
 * tap on a picture end in closeRequested(), which the opener must connect to take the page away.
 */
#include "ui/preview/media_preview_page.h"

#include "core/i18n/translations.h"
#include "ui/preview/image_preview_widget.h"
#include "ui/preview/video_preview_widget.h"
#include "ui/views/compact_controls.h"
#include "ui/views/elided_label.h"
#include "ui/views/icons.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qm {

// The index counts from 0 and the title from 1: index 2 with the path "/a/cat.png" gives "(3):
// cat.png" after the translated word.
QString MediaPreviewPage::titleFor(const MediaFileModel& item, int index) {
    return t().general.preview() + QStringLiteral("(") + QString::number(index + 1) + QStringLiteral("): ") +
           item.path.section(u'/', -1);
}

MediaPreviewPage::MediaPreviewPage(std::vector<MediaFileModel> list, MediaFileModel current, int index, QWidget* parent)
    : QWidget(parent), list_(std::move(list)) {
    const ThemeColors colors = themeColors(this);
    title_ = new QLabel(titleFor(current, index), this);
    setTextStyle(title_, 18, QFont::Medium);
    title_->setMinimumWidth(0);
    // With its width hint ignored, a long file name cannot force the page wider; the label takes
    // what the close button leaves.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    close_ = new CustomIconButton(makeIcon(IconKind::close, colors.onBackground), t().general.close(),
                                  [this] { emit closeRequested(); }, this);
    if (current.isVideo) {
        body_ = new VideoPreviewWidget(current.path, this);
    } else {
        auto* image = new ImagePreviewWidget(current.id, current.path, this);
        // Only the picture forwards a close request; a video is closed from the bar.
        connect(image, &ImagePreviewWidget::closeRequested, this, &MediaPreviewPage::closeRequested);
        body_ = image;
    }
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 8, 8, 8);
    bar->addWidget(title_, 1);
    bar->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(body_, 1);
}

}  // namespace qm
