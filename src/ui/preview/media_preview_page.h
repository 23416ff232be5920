#pragma once

#include "ui/preview/media_file_model.h"

#include <QWidget>

#include <vector>

class QLabel;
class QToolButton;

namespace qm {

// One page of a media gallery: a bar with "Preview(n): name" and a close button, and the item at
// full size, a video played or a picture shown.
class MediaPreviewPage : public QWidget {
    Q_OBJECT
public:
    MediaPreviewPage(std::vector<MediaFileModel> list, MediaFileModel current, int index, QWidget* parent = nullptr);

    // t.general.preview + "(" + index + 1 + "): " + the file name of the item's path.
    static QString titleFor(const MediaFileModel& item, int index);

    QLabel* titleLabel() const { return title_; }
    QToolButton* closeButton() const { return close_; }
    // The ImagePreviewWidget or VideoPreviewWidget of the current item.
    QWidget* body() const { return body_; }
    const std::vector<MediaFileModel>& list() const { return list_; }

signals:
    void closeRequested();

private:
    std::vector<MediaFileModel> list_;
    QLabel* title_;
    QToolButton* close_;
    QWidget* body_;
};

}  // namespace qm
