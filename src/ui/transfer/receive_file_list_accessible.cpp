/*
 * Lets assistive technologies read the offered files as check boxes and act on them. The factory
 * at the end makes an interface for the list, and that interface makes one for each row. A row
 * takes its state from the model whenever it is asked and hands actions back to the list, so they
 * pass through the same request methods as the mouse and the keys.
 */
#include "ui/transfer/receive_file_list_accessible.h"

#include "core/i18n/translations.h"
#include "ui/transfer/receive_file_list.h"
#include "ui/views/list_view_accessible.h"

#include <QPointer>

namespace qm {
namespace {

const QString& renameAction() {
    static const QString name = QStringLiteral("rename");
    return name;
}

// One offered file: a row that is also a check box, with its actions.
class FileRowAccessible : public ListRowAccessible, public QAccessibleActionInterface {
public:
    FileRowAccessible(ReceiveFileList* list, int row) : ListRowAccessible(list, row), list_(list) {}

    QAccessible::State state() const override {
        QAccessible::State state = ListRowAccessible::state();
        // An invalid row is returned as it is, before taken() reads the model.
        if (state.invalid) return state;
        state.focusable = true;
        state.checkable = true;
        state.checked = taken();
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast must come before the conversion to void*, because with two base classes the
        // action part may lie at another address than the object itself.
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
        // These keys must match the ones that ReceiveFileList::keyPressEvent handles.
        if (name == toggleAction()) return {QStringLiteral("Space")};
        if (name == renameAction()) return {QStringLiteral("F2"), QStringLiteral("Return")};
        return {};
    }
    void doAction(const QString& name) override {
        // The row may be gone by the time an action arrives. A rename of a skipped file needs no
        // test here, as requestEdit ignores it.
        if (!isValid()) return;
        if (name == toggleAction()) list_->requestToggle(index());
        else if (name == renameAction()) list_->requestEdit(index());
    }

private:
    bool taken() const { return index().data(ReceiveFileListModel::SelectedRole).toBool(); }

    QPointer<ReceiveFileList> list_;
};

// The list of offered files; only its rows differ from any other list's.
class FileListAccessible : public ListViewAccessible {
public:
    explicit FileListAccessible(ReceiveFileList* list) : ListViewAccessible(list) {}

protected:
    // The cast holds because the constructor accepts no other kind of view.
    ListRowAccessible* makeRow(int row) const override { return new FileRowAccessible(static_cast<ReceiveFileList*>(view()), row); }
};

}  // namespace

// Can be asked about objects of any class; null for the others leaves them to other factories.
QAccessibleInterface* receiveFileListAccessible(const QString&, QObject* object) {
    auto* list = qobject_cast<ReceiveFileList*>(object);
    return list ? new FileListAccessible(list) : nullptr;
}

}  // namespace qm
