#pragma once

#include "core/filemanager/file_manager_entry.h"

#include <QStyledItemDelegate>

namespace qm {

class ViewPictures;

// The colour of a row's source badge: its text, and at 10 % its fill, on the page of the light or
// the dark theme.
QColor sourceBadgeTone(FileManagerEntrySource source, bool dark);

// Paints one file row: thumbnail, name with its source badge, type · size · time, and the folder.
// Pictures are decoded off the application thread; the view repaints as each arrives.
class FileListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 76;
    static constexpr int kThumbnailSize = 40;
    static constexpr int kDecodeWidth = 80;

    explicit FileListDelegate(QWidget* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QWidget* view_;
    ViewPictures* pictures_;
};

}  // namespace qm
