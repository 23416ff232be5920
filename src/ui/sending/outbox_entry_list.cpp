/*
 * Turns clicks, keys and menu choices on the outbox rows into openRequested, editRequested and
 * removeRequested, and leaves changing the entries to whoever listens. The buttons are painted,
 * not widgets, so mouseReleaseEvent() compares the position with the delegate's rectangles first
 * and hands other releases to the base class, whose clicked signal becomes an open request.
 */
#include "ui/sending/outbox_entry_list.h"

#include "core/i18n/translations.h"
#include "ui/sending/outbox_entry_delegate.h"
#include "ui/sending/pending_files_model.h"
#include "ui/views/list_view_accessible.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPersistentModelIndex>

namespace qm {

OutboxEntryList::OutboxEntryList(PendingFilesModel* model, QWidget* parent) : QListView(parent), model_(model) {
    setObjectName(QStringLiteral("outboxEntries"));
    speakListRows(this);
    setModel(model_);
    setItemDelegate(new OutboxEntryDelegate(this));
    // Every row is as high as the others: the view places 10,000 of them without asking each.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    // Hover events bring State_MouseOver into the paint options, which the delegate's hover tint
    // needs.
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);  // the cards stand on the page's background
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) { emit openRequested(index.row()); });
}

// `row` must exist, as fileAt() throws otherwise. The entry reference is used just while the menu
// is built; the actions hold an index instead. The menu deletes itself on closing.
QMenu* OutboxEntryList::makeEntryMenu(int row) {
    const CrossFile& entry = model_->fileAt(row);
    const QString title = selectedFileTitle(entry);
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The list may change while the menu is open: the action follows its entry's row, if it is still there.
    const QPersistentModelIndex index = model_->index(row);
    // Builds the handler for one of the signals. If row 1 goes while the menu of row 3 is open,
    // the signal carries 2; if row 3 itself goes, nothing is emitted.
    const auto act = [this, index](void (OutboxEntryList::*request)(int)) {
        return [this, index, request] {
            if (index.isValid()) emit(this->*request)(index.row());
        };
    };
    QAction* open = menu->addAction(t().general.open(), this, act(&OutboxEntryList::openRequested));
    // An entry held as bytes without a stored file has nothing to open.
    open->setEnabled(entry.path.has_value());
    if (isTextEntry(entry)) menu->addAction(t().selectedFilesPage.editEntry(TextArg(title)), this, act(&OutboxEntryList::editRequested));
    menu->addAction(t().selectedFilesPage.deleteEntry(TextArg(title)), this, act(&OutboxEntryList::removeRequested));
    return menu;
}

void OutboxEntryList::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    // Enter on the keypad counts as Enter.
    if (current.isValid() && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: return emit openRequested(current.row());
        // Consumed for other entries too, so F2 does not reach the base class.
        case Qt::Key_F2:
            if (isTextEntry(model_->fileAt(current.row()))) emit editRequested(current.row());
            return;
        case Qt::Key_Delete: return emit removeRequested(current.row());
        default: break;
        }
    }
    QListView::keyPressEvent(event);
}

void OutboxEntryList::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    if (event->button() == Qt::LeftButton && index.isValid()) {
        const QRect row = visualRect(index);
        // Returning before the base class keeps it from emitting clicked, which would open the
        // entry as well.
        if (OutboxEntryDelegate::deleteRect(row, layoutDirection()).contains(at)) return emit removeRequested(index.row());
        if (isTextEntry(model_->fileAt(index.row())) && OutboxEntryDelegate::editRect(row, layoutDirection()).contains(at))
            return emit editRequested(index.row());
    }
    QListView::mouseReleaseEvent(event);
}

void OutboxEntryList::contextMenuEvent(QContextMenuEvent* event) {
    // From the keyboard the menu is the current entry's; from the mouse, the entry under the pointer's.
    const bool fromKeyboard = event->reason() == QContextMenuEvent::Keyboard;
    // A keyboard event's position need not lie on the current entry, so the row's centre stands in
    // for it below.
    const QModelIndex index = fromKeyboard ? currentIndex() : indexAt(event->pos());
    if (!index.isValid()) return;
    setCurrentIndex(index);
    const QPoint at = fromKeyboard ? visualRect(index).center() : event->pos();
    // popup() returns at once, so the list can go on changing under the open menu.
    makeEntryMenu(index.row())->popup(viewport()->mapToGlobal(at));
}

}  // namespace qm
