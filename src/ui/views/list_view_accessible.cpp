/*
 * Gives assistive technologies a list interface for an item view, with one child interface per
 * row. A factory makes the list interface for views marked by `speakListRows`; the list then makes
 * row interfaces on demand and keeps their ids. Rows hold only the view and a row number and read
 * the model afresh at each question. Where a widget is laid over a row, it is found by geometry,
 * and its children and focus are reported as the row's.
 */
#include "ui/views/list_view_accessible.h"

#include "ui/views/activatable.h"

#include <QApplication>
#include <QTimer>

#include <mutex>

namespace qm {

// Finds the widget by comparing rectangles: `visualRect` and the geometry of the viewport's
// children share the viewport's coordinates. A missing model, a row out of range or a row without
// an area gives null.
QWidget* widgetDrawingRow(const QAbstractItemView* view, int row) {
    const QAbstractItemModel* model = view->model();
    if (!model || row < 0 || row >= model->rowCount(view->rootIndex())) return nullptr;
    const QRect shown = view->visualRect(model->index(row, 0, view->rootIndex()));
    if (shown.isEmpty()) return nullptr;
    for (QObject* object : view->viewport()->children()) {
        auto* widget = qobject_cast<QWidget*>(object);
        // `isHidden` speaks of the widget itself, so a row's widget is still found while the
        // view's page is hidden.
        if (widget && !widget->isHidden() && widget->geometry() == shown) return widget;
    }
    return nullptr;
}

namespace {

// Whether the keyboard is on the widget that draws one of the view's rows.
bool focusOnRowWidget(const QAbstractItemView* view) {
    const QWidget* focus = QApplication::focusWidget();
    // Only a direct child of the viewport can match; focus on a control deeper inside a row's
    // widget gives false.
    if (!focus || focus->parentWidget() != view->viewport()) return false;
    const QModelIndex current = view->currentIndex();
    return current.isValid() && widgetDrawingRow(view, current.row()) == focus;
}

}  // namespace

void reportRowFocus(QAbstractItemView* view, int row) {
    // After the focus event Qt sends for the widget itself, which names a control outside the tree.
    QTimer::singleShot(0, view, [view = QPointer<QAbstractItemView>(view), row] {
        // Looked at again because the focus, the current row or the view itself may have changed
        // before the timer fired.
        if (!view || !focusOnRowWidget(view) || view->currentIndex().row() != row) return;
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view.data());
        if (QAccessibleInterface* shown = list ? list->child(row) : nullptr) {
            QAccessibleEvent event(shown, QAccessible::Focus);
            tellAssistiveTechnologies(event);
        }
    });
}

// A row interface can outlive its row or view, so the other methods check this first. When the
// model shrinks from 5 rows to 3, rows 3 and 4 turn invalid, and they become valid again if it
// grows back.
bool ListRowAccessible::isValid() const { return view_ && view_->model() && row_ < view_->model()->rowCount(view_->rootIndex()); }

QWindow* ListRowAccessible::window() const { return view_ ? view_->window()->windowHandle() : nullptr; }

QAccessibleInterface* ListRowAccessible::parent() const { return QAccessible::queryAccessibleInterface(view_.data()); }

QString ListRowAccessible::text(QAccessible::Text kind) const {
    if (!isValid()) return {};
    if (kind == QAccessible::Description) return index().data(Qt::AccessibleDescriptionRole).toString();
    if (kind != QAccessible::Name) return {};
    const QVariant spoken = index().data(Qt::AccessibleTextRole);
    // The display text stands in only when the model returns no accessible text at all; an empty
    // string it does return is kept as the name.
    return spoken.isValid() ? spoken.toString() : index().data(Qt::DisplayRole).toString();
}

// Looked up at each call and not stored, since scrolling or a new layout can change which widget
// covers the row.
QAccessibleInterface* ListRowAccessible::drawingWidget() const {
    if (!isValid()) return nullptr;
    QWidget* widget = widgetDrawingRow(view_, row_);
    return widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
}

int ListRowAccessible::childCount() const {
    const QAccessibleInterface* widget = drawingWidget();
    return widget ? widget->childCount() : 0;
}

QAccessibleInterface* ListRowAccessible::child(int index) const {
    const QAccessibleInterface* widget = drawingWidget();
    return widget ? widget->child(index) : nullptr;
}

int ListRowAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const QAccessibleInterface* widget = drawingWidget();
    return widget ? widget->indexOfChild(child) : -1;
}

QRect ListRowAccessible::rect() const {
    if (!isValid()) return {};
    const QRect shown = view_->visualRect(index());
    // Only the corner needs mapping to the screen, as the size stays the same.
    return {view_->viewport()->mapToGlobal(shown.topLeft()), shown.size()};
}

QAccessible::State ListRowAccessible::state() const {
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    state.invisible = !view_->isVisible();
    // A row that is partly in the viewport counts as on screen; a hidden view makes all its rows
    // offscreen too.
    state.offscreen = state.invisible || !view_->viewport()->rect().intersects(view_->visualRect(index()));
    state.focusable = view_->focusPolicy() != Qt::NoFocus;
    // The current row has the focus either through the view or through the widget drawn over it.
    state.focused = view_->currentIndex() == index() && (view_->hasFocus() || focusOnRowWidget(view_));
    state.selectable = view_->selectionMode() != QAbstractItemView::NoSelection;
    state.selected = view_->selectionModel() && view_->selectionModel()->isSelected(index());
    return state;
}

// Needs a live view with a model, so callers check `isValid` first.
QModelIndex ListRowAccessible::index() const { return view_->model()->index(row_, 0, view_->rootIndex()); }

// Row interfaces have no QObject whose end would remove them from Qt's registry, so they are
// deleted here by id.
ListViewAccessible::~ListViewAccessible() {
    for (const QAccessible::Id id : std::as_const(rows_)) QAccessible::deleteAccessibleInterface(id);
}

int ListViewAccessible::childCount() const { return view()->model() ? view()->model()->rowCount(view()->rootIndex()) : 0; }

// The first request for a row makes and registers its interface; later ones get the same object
// back through the stored id. The key is the row number, so after an insertion above, the same
// interface speaks for whichever item now has that number.
QAccessibleInterface* ListViewAccessible::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    if (const auto found = rows_.constFind(index); found != rows_.constEnd()) return QAccessible::accessibleInterface(*found);
    ListRowAccessible* row = makeRow(index);
    rows_.insert(index, QAccessible::registerAccessibleInterface(row));
    return row;
}

// Null, interfaces of another kind, rows of another view and rows no longer in the model all give
// -1.
int ListViewAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const auto* row = dynamic_cast<const ListRowAccessible*>(child);
    return row && row->view() == view() && row->isValid() ? row->row() : -1;
}

QAccessibleInterface* ListViewAccessible::childAt(int x, int y) const {
    // The point comes in screen coordinates, while `indexAt` expects those of the viewport.
    const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
    return index.isValid() ? child(index.row()) : nullptr;
}

QAccessibleInterface* ListViewAccessible::focusChild() const {
    const QModelIndex current = view()->currentIndex();
    return (view()->hasFocus() || focusOnRowWidget(view())) && current.isValid() ? child(current.row()) : nullptr;
}

QAccessible::State ListViewAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    // The base class knows only the view's own focus, so focus held by a row's widget is added
    // here.
    if (focusOnRowWidget(view())) state.focused = true;
    return state;
}

// The cast holds because the constructor accepts nothing but an item view.
QAbstractItemView* ListViewAccessible::view() const { return static_cast<QAbstractItemView*>(widget()); }

namespace {

constexpr char kSpeaksRows[] = "qmSpeaksListRows";

// Qt offers every object that needs an interface to the factory; null for an unmarked one leaves
// it to the other factories.
QAccessibleInterface* listViewFactory(const QString&, QObject* object) {
    auto* view = qobject_cast<QAbstractItemView*>(object);
    return view && view->property(kSpeaksRows).toBool() ? new ListViewAccessible(view) : nullptr;
}

}  // namespace

// The factory is installed once per process, however many views are marked; the property then
// selects the single view.
void speakListRows(QAbstractItemView* view) {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(listViewFactory); });
    view->setProperty(kSpeaksRows, true);
}

}  // namespace qm
