#pragma once

#include "core/filemanager/file_manager_entry.h"

#include <QWidget>

#include <vector>

class QLabel;
class QToolButton;

namespace qm {

// The media gallery of the file manager: one picture or video at a time, the previous and next
// ones a button or arrow key away. Only the shown item is loaded, so leaving a video stops it.
class FileGalleryPage : public QWidget {
    Q_OBJECT
public:
    FileGalleryPage(std::vector<FileManagerEntry> media, int start, QWidget* parent = nullptr);

    int current() const { return current_; }
    void showItem(int index);
    // The ImagePreviewWidget or VideoPreviewWidget of the shown item.
    QWidget* body() const { return body_; }
    QLabel* titleLabel() const { return title_; }
    QToolButton* previousButton() const { return previous_; }
    QToolButton* nextButton() const { return next_; }
    QToolButton* closeButton() const { return close_; }

signals:
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::vector<FileManagerEntry> media_;
    int current_ = -1;
    QLabel* title_;
    QToolButton* previous_;
    QToolButton* next_;
    QToolButton* close_;
    QWidget* body_ = nullptr;
};

}  // namespace qm
