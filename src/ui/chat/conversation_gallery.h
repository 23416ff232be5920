#pragma once

#include "core/cloud/unify_message.h"
#include "core/foundation/platform.h"
#include "ui/preview/media_file_model.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QStackedWidget;
class QToolButton;

namespace qm {

// The conversation's media, oldest first: every file entry whose recorded kind is an image or a
// video (a video only where videos can be previewed: not on Linux). Extensions are not looked at,
// so a GIF is a page too.
std::vector<MediaFileModel> galleryMedia(const std::vector<UnifyMessage>& oldestFirst, Platform platform);

// A picture fitted into the page, zoomable between 1x and 2.5x with the wheel or +/-; decoded off
// the application thread.
class ZoomableImage : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kMaxZoom = 2.5;

    ZoomableImage(const QString& path, QWidget* parent = nullptr);

    qreal zoom() const { return zoom_; }
    void setZoom(qreal zoom);
    bool isLoaded() const { return loaded_; }
    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString path_;
    QImage image_;
    bool loaded_ = false;
    qreal zoom_ = 1.0;
};

// The full-screen, swipeable gallery of a conversation's media, opened at one entry. Left/right
// buttons and arrow keys move between pages; the close button at the top right (and Escape)
// closes it.
class ConversationGalleryPage : public QWidget {
    Q_OBJECT
public:
    ConversationGalleryPage(std::vector<MediaFileModel> entries, const QString& startId, std::function<void()> close,
                            QWidget* parent = nullptr);

    const std::vector<MediaFileModel>& entries() const { return entries_; }
    int currentIndex() const { return index_; }
    void showPage(int index);
    QToolButton* closeButton() const { return close_; }
    QToolButton* previousButton() const { return previous_; }
    QToolButton* nextButton() const { return next_; }
    // The page widget shown now (made when first shown).
    QWidget* currentPage() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* makePage(const MediaFileModel& entry);

    std::vector<MediaFileModel> entries_;
    std::vector<QWidget*> pages_;  // null until shown
    int index_ = -1;
    std::optional<QPoint> swipeStart_;
    QStackedWidget* stack_;
    QLabel* counter_;
    QToolButton* close_;
    QToolButton* previous_;
    QToolButton* next_;
};

}  // namespace qm
