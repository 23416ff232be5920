#pragma once

#include "ui/views/icons.h"

#include <QPixmap>
#include <QStyledItemDelegate>

class QAbstractItemView;

namespace qm {

class ViewPictures;

// Paints one outbox entry as a card: thumbnail, title, readable size, an edit button for a text
// entry and a delete button. The buttons are painted; the list reacts to clicks on their places.
// Pictures are decoded off the application thread and the view repaints as each arrives.
class OutboxEntryDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kCardHeight = 68;
    static constexpr int kRowGap = 8;

    explicit OutboxEntryDelegate(QAbstractItemView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The places of a row's buttons, mirrored in right-to-left windows. Every row has a delete
    // button; only a text entry's row has the edit button.
    static QRect deleteRect(const QRect& row, Qt::LayoutDirection direction);
    static QRect editRect(const QRect& row, Qt::LayoutDirection direction);

private:
    // An icon drawn once per colour and pixel ratio, not once per painted row.
    struct CachedIcon {
        QPixmap pixmap;
        QColor color;
    };

    const QPixmap& iconOf(CachedIcon& cached, IconKind kind, const QColor& color) const;

    QAbstractItemView* view_;
    ViewPictures* pictures_;
    mutable CachedIcon editIcon_;
    mutable CachedIcon deleteIcon_;
};

}  // namespace qm
