#include "ui/transfer/receive_file_list_accessible.h"

#include "core/i18n/translations.h"
#include "ui/transfer/receive_file_list.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

namespace qm {
namespace {

const QString& renameAction() {
    static const QString name = QStringLiteral("rename");
    return name;
}

// One offered file. Rows are reached by their place in the list, as the list's own focus and
// state-change events name them.
class FileRowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    FileRowAccessible(ReceiveFileList* list, int row) : list_(list), row_(row) {}

    const ReceiveFileList* list() const { return list_; }
    int row() const { return row_; }

    bool isValid() const override { return list_ && row_ < list_->model()->rowCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(list_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name && isValid() ? index().data(Qt::AccessibleTextRole).toString() : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid()) return {};
        const QRect shown = list_->visualRect(index());
        return {list_->viewport()->mapToGlobal(shown.topLeft()), shown.size()};
    }

    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.focusable = true;
        state.focused = list_->hasFocus() && list_->currentIndex() == index();
        state.checkable = true;
        state.checked = taken();
        state.invisible = !list_->isVisible();
        state.offscreen = state.invisible || !list_->viewport()->rect().intersects(list_->visualRect(index()));
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    // Renaming is offered only while the file is taken, as its edit button is enabled only then.
    QStringList actionNames() const override {
        QStringList names{toggleAction()};
        if (isValid() && taken()) names << renameAction();
        return names;
    }
    QString localizedActionName(const QString& name) const override {
        return name == renameAction() ? t().dialogs.fileNameInput.title() : QAccessibleActionInterface::localizedActionName(name);
    }
    QString localizedActionDescription(const QString& name) const override {
        return name == renameAction() ? t().dialogs.fileNameInput.title()
                                      : QAccessibleActionInterface::localizedActionDescription(name);
    }
    QStringList keyBindingsForAction(const QString& name) const override {
        if (name == toggleAction()) return {QStringLiteral("Space")};
        if (name == renameAction()) return {QStringLiteral("F2"), QStringLiteral("Return")};
        return {};
    }
    void doAction(const QString& name) override {
        if (!isValid()) return;
        if (name == toggleAction()) list_->requestToggle(index());
        else if (name == renameAction()) list_->requestEdit(index());
    }

private:
    QModelIndex index() const { return list_->model()->index(row_, 0); }
    bool taken() const { return index().data(ReceiveFileListModel::SelectedRole).toBool(); }

    QPointer<ReceiveFileList> list_;
    int row_;
};

// The list of rows; each row's interface is made once and kept until the list goes.
class FileListAccessible : public QAccessibleWidget {
public:
    explicit FileListAccessible(ReceiveFileList* list) : QAccessibleWidget(list, QAccessible::List) {}
    ~FileListAccessible() override {
        for (const QAccessible::Id id : std::as_const(rows_)) QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return list()->model()->rowCount(); }

    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        if (const auto found = rows_.constFind(index); found != rows_.constEnd()) return QAccessible::accessibleInterface(*found);
        auto* row = new FileRowAccessible(list(), index);
        rows_.insert(index, QAccessible::registerAccessibleInterface(row));
        return row;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* row = dynamic_cast<const FileRowAccessible*>(child);
        return row && row->list() == list() && row->isValid() ? row->row() : -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        const QModelIndex index = list()->indexAt(list()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? child(index.row()) : nullptr;
    }

    QAccessibleInterface* focusChild() const override {
        const QModelIndex current = list()->currentIndex();
        return list()->hasFocus() && current.isValid() ? child(current.row()) : nullptr;
    }

private:
    ReceiveFileList* list() const { return static_cast<ReceiveFileList*>(widget()); }

    mutable QHash<int, QAccessible::Id> rows_;
};

}  // namespace

QAccessibleInterface* receiveFileListAccessible(const QString&, QObject* object) {
    auto* list = qobject_cast<ReceiveFileList*>(object);
    return list ? new FileListAccessible(list) : nullptr;
}

}  // namespace qm
