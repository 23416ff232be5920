#pragma once

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QModelIndex>
#include <QPointer>

namespace qm {

// Screen readers see `view` as a list of its rows, each named by the model's accessible text
// (its display text when it has none) and described by its accessible description, showing only
// while the view is shown and the row lies in the viewport. Qt's own item views report the rows
// of a view on a hidden page as showing. Call once, before anything asks for the view's interface.
void speakListRows(QAbstractItemView* view);

// The widget that draws `row` in place of the view's painting, when there is one: a child of the
// viewport that covers the row exactly.
QWidget* widgetDrawingRow(const QAbstractItemView* view, int row);

// Tells screen readers that `row` has the focus, as the view does for its current row; for a
// row drawn by a widget of its own, which takes the keyboard in the view's place.
void reportRowFocus(QAbstractItemView* view, int row);

// One row, reached by its place in the list as the view's own focus events name it. A row drawn
// by a widget has that widget's controls as its children and the focus while one of them has it.
// Lists whose rows offer more (a check state, actions) derive from it.
class ListRowAccessible : public QAccessibleInterface {
public:
    ListRowAccessible(QAbstractItemView* view, int row) : view_(view), row_(row) {}

    const QAbstractItemView* view() const { return view_; }
    int row() const { return row_; }

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override;

protected:
    QModelIndex index() const;

private:
    QAccessibleInterface* drawingWidget() const;

    QPointer<QAbstractItemView> view_;
    int row_;
};

// The list; each row's interface is made once by `makeRow` and kept until the view goes.
class ListViewAccessible : public QAccessibleWidget {
public:
    explicit ListViewAccessible(QAbstractItemView* view) : QAccessibleWidget(view, QAccessible::List) {}
    ~ListViewAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    QAccessible::State state() const override;

protected:
    QAbstractItemView* view() const;
    virtual ListRowAccessible* makeRow(int row) const { return new ListRowAccessible(view(), row); }

private:
    mutable QHash<int, QAccessible::Id> rows_;
};

}  // namespace qm
