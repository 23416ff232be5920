#include "ui/views/list_view_accessible.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

#include <mutex>

namespace qm {
namespace {

constexpr char kSpeaksRows[] = "qmSpeaksListRows";

// One row, reached by its place in the list as the view's own focus events name it.
class ListRowAccessible : public QAccessibleInterface {
public:
    ListRowAccessible(QAbstractItemView* view, int row) : view_(view), row_(row) {}

    const QAbstractItemView* view() const { return view_; }
    int row() const { return row_; }

    bool isValid() const override { return view_ && view_->model() && row_ < view_->model()->rowCount(view_->rootIndex()); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override {
        if (!isValid()) return {};
        if (kind == QAccessible::Description) return index().data(Qt::AccessibleDescriptionRole).toString();
        if (kind != QAccessible::Name) return {};
        const QVariant spoken = index().data(Qt::AccessibleTextRole);
        return spoken.isValid() ? spoken.toString() : index().data(Qt::DisplayRole).toString();
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid()) return {};
        const QRect shown = view_->visualRect(index());
        return {view_->viewport()->mapToGlobal(shown.topLeft()), shown.size()};
    }

    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.invisible = !view_->isVisible();
        state.offscreen = state.invisible || !view_->viewport()->rect().intersects(view_->visualRect(index()));
        state.focusable = view_->focusPolicy() != Qt::NoFocus;
        state.focused = view_->hasFocus() && view_->currentIndex() == index();
        state.selectable = view_->selectionMode() != QAbstractItemView::NoSelection;
        state.selected = view_->selectionModel() && view_->selectionModel()->isSelected(index());
        return state;
    }

private:
    QModelIndex index() const { return view_->model()->index(row_, 0, view_->rootIndex()); }

    QPointer<QAbstractItemView> view_;
    int row_;
};

// The list; each row's interface is made once and kept until the view goes.
class ListViewAccessible : public QAccessibleWidget {
public:
    explicit ListViewAccessible(QAbstractItemView* view) : QAccessibleWidget(view, QAccessible::List) {}
    ~ListViewAccessible() override {
        for (const QAccessible::Id id : std::as_const(rows_)) QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return view()->model() ? view()->model()->rowCount(view()->rootIndex()) : 0; }

    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        if (const auto found = rows_.constFind(index); found != rows_.constEnd()) return QAccessible::accessibleInterface(*found);
        auto* row = new ListRowAccessible(view(), index);
        rows_.insert(index, QAccessible::registerAccessibleInterface(row));
        return row;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* row = dynamic_cast<const ListRowAccessible*>(child);
        return row && row->view() == view() && row->isValid() ? row->row() : -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? child(index.row()) : nullptr;
    }

    QAccessibleInterface* focusChild() const override {
        const QModelIndex current = view()->currentIndex();
        return view()->hasFocus() && current.isValid() ? child(current.row()) : nullptr;
    }

private:
    QAbstractItemView* view() const { return static_cast<QAbstractItemView*>(widget()); }

    mutable QHash<int, QAccessible::Id> rows_;
};

QAccessibleInterface* listViewFactory(const QString&, QObject* object) {
    auto* view = qobject_cast<QAbstractItemView*>(object);
    return view && view->property(kSpeaksRows).toBool() ? new ListViewAccessible(view) : nullptr;
}

}  // namespace

void speakListRows(QAbstractItemView* view) {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(listViewFactory); });
    view->setProperty(kSpeaksRows, true);
}

}  // namespace qm
