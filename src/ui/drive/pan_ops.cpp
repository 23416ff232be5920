/*
 * Runs the dialogs that add or edit a drive and that create, rename or delete entries on it. Each
 * folder or file action asks the user first, then sends one request through the WebDAV client
 * under a loading veil, and on success has the PanSelectNotifier select a folder again so the
 * listing follows the change. When the shown folder itself was renamed or deleted its parent is
 * selected, otherwise the current folder. Requests finish later, so their callbacks hold widgets
 * through QPointer and take copies of the client and entry.
 */
#include "ui/drive/pan_ops.h"

#include "core/drive/pan_select_notifier.h"
#include "core/i18n/failure_in_words.h"
#include "core/i18n/refused_name_text.h"
#include "core/i18n/text_direction.h"
#include "core/i18n/translations.h"
#include "ui/dialogs/confirm_dialog.h"
#include "ui/dialogs/notice_dialog.h"
#include "ui/drive/pan_create_or_edit_page.h"
#include "ui/views/loading_overlay.h"
#include "ui/views/text_style.h"
#include "ui/views/toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {
namespace {

// Falls back to the root with nothing listed, the same default as
// PanManagerWidget::getSelectorData.
PanSelectorData shownData(const PanSelectNotifier* select, const WebDavClient& client) {
    if (const PanSelectorDataRef data = select->getPanSelectorData(client.id())) return *data;
    return PanSelectorData{client.id(), QStringLiteral("/"), {}, {}};
}

// "/a/b/" and "/a/b" both give "/a/".
QString parentOf(const QString& path) {
    // Dropping one trailing slash first makes the last slash the one before the name: "/a/b/"
    // becomes "/a/b", whose last slash is at index 2, and the first 3 characters are "/a/". "/a"
    // gives "/", while "/" itself gives an empty string.
    const QString trimmed = path.endsWith(u'/') ? path.chopped(1) : path;
    return trimmed.left(trimmed.lastIndexOf(u'/') + 1);
}

// A refused delete says the folder cannot be deleted; one that left some entries names them.
void toastFailure(QWidget* anchor, const Error& error) {
    const bool refused = error.isHttpStatus(403);
    showToast(anchor, refused ? t().general.cannotDeleteThisFolder() : t().general.exception() + isolateValue(failureInWords(error)));
}

// Asks, then deletes the path `target` gives (none: the drive shows nothing) under the veil;
// `relist` shows the folder wanted afterwards.
void confirmDelete(QWidget* context, const WebDavClient& client, std::function<std::optional<QString>()> target,
                   std::function<void()> relist) {
    const Strings& strings = t();
    ConfirmDialog::ask(context, strings.general.deleteConfirm(), strings.general.avoidMisdelete(), true,
                       [window = QPointer<QWidget>(context->window()), client, target = std::move(target),
                        relist = std::move(relist)] {
        if (!window) return;
        // Asked only after the user agrees, so a target that reads the browsing state gives the
        // folder shown at that moment, not the one shown when the question opened.
        const std::optional<QString> path = target();
        if (!path) {
            showToast(window, t().general.panSelectorDataEmpty());
            return;
        }
        const QPointer<LoadingOverlay> veil = LoadingOverlay::showOver(window, t().general.deleting(), true);
        client.remove(*path, window, [window, veil, relist](const Status& removed) {
            // Comes before the result is checked, so the veil is lifted on failure as well as on
            // success.
            LoadingOverlay::dismiss(veil);
            if (!removed) return toastFailure(window, removed.error());
            relist();
            showToast(window, t().general.deleteSuccess());
        });
    });
}

}  // namespace

PanFolderNameDialog::PanFolderNameDialog(bool isEdit, const QString& prefill, OnConfirm onConfirm, QWidget* parent)
    : QDialog(parent), field_(new QLineEdit(prefill, this)), onConfirm_(std::move(onConfirm)) {
    const Strings& strings = t();
    const QString title = isEdit ? strings.general.editName() : strings.general.createFolder();
    setWindowTitle(title);
    setAccessibleName(title);
    setModal(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 14);
    column->setSpacing(14);
    auto* heading = new QLabel(title, this);
    setTextStyle(heading, 18, QFont::DemiBold);
    column->addWidget(heading);
    field_->setObjectName(QStringLiteral("folderNameField"));
    field_->setPlaceholderText(strings.general.enterFolderName());
    field_->setAccessibleName(strings.general.enterFolderName());
    field_->setFixedWidth(200);
    // Only a hint to on-screen keyboards; it does not limit what can be typed or pasted, so
    // confirm checks the name itself.
    field_->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    column->addWidget(field_, 0, Qt::AlignHCenter);
    cancel_ = makeTextButton(strings.general.cancel(), this);
    confirm_ = makeTextButton(isEdit ? strings.general.edit() : strings.general.create(), this);
    QHBoxLayout* buttons = makeButtonRow({cancel_, confirm_});
    // Lets Enter in the name field press the confirm button.
    confirm_->setDefault(true);
    column->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, &PanFolderNameDialog::confirm);
}

// Does not close the dialog itself. It passes the name and a finishing callback to onConfirm_, and
// the dialog is accepted only when that callback runs, so after a failed request the typed name is
// still there to try again.
void PanFolderNameDialog::confirm() {
    const QString name = field_->text();
    if (name.isEmpty()) {
        showToast(this, t().general.pleaseEnterName());
        return;
    }
    // One folder, named as typed: "a/b" would make two, ".." would leave the shown folder.
    if (const std::optional<QString> refused = refusedNameText(name, OutsideName::single)) {
        showToast(this, *refused);
        return;
    }
    if (!onConfirm_) return;
    // The callback may run after the dialog was cancelled and deleted; the QPointer then makes it
    // do nothing.
    onConfirm_(name, [self = QPointer<PanFolderNameDialog>(this)] {
        if (self) self->accept();
    });
}

void createOrEditPanDialog(const DriveScreenServices& services, const std::optional<UserPanInfo>& drive) {
    if (!services.pushPage) return;
    auto* page = new PanCreateOrEditPage(services, drive);
    // Queued, so the page is out of its own code when it goes.
    QObject::connect(page, &PanCreateOrEditPage::finished, page, [pop = services.popPage] {
        if (pop) pop();
    }, Qt::QueuedConnection);
    services.pushPage(page, page->windowTitle());
}

// Covers three cases: isEdit with a listed entry renames that entry, isEdit without one renames
// the shown folder, and without isEdit a folder is created inside the shown one.
void createOrEditPanFolder(const DriveScreenServices& services, const WebDavClient& client, QWidget* context, bool isEdit,
                           const std::optional<WebDavEntry>& listed) {
    const bool isCurrent = isEdit && !listed;
    const QString prefill = isCurrent ? shownData(services.select, client).getFolderName() : listed ? listed->name : QString();
    PanSelectNotifier* select = services.select;
    // Made without a handler because the handler needs the dialog's own pointer; setOnConfirm
    // supplies it before the dialog opens.
    auto* dialog = new PanFolderNameDialog(isEdit, prefill, nullptr, context);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<QWidget> window = context->window();
    dialog->setOnConfirm([select, client, isEdit, isCurrent, listed, window, dialog](const QString& name,
                                                                                      std::function<void()> finish) {
        // Read when the user confirms, so a new folder goes into the folder shown then, even if
        // another was shown when the dialog opened.
        const PanSelectorData data = shownData(select, client);
        const QPointer<LoadingOverlay> veil = LoadingOverlay::showOver(window, t().general.processing());
        // The window hears the answer, so the veil goes even when the dialog was closed meanwhile.
        auto ended = [select, client, isCurrent, veil, finish, window, anchor = QPointer<QWidget>(dialog)](const Status& done) {
            LoadingOverlay::dismiss(veil);
            if (!done) {
                // The toast goes to the dialog while it exists, otherwise to the window behind it.
                showToast(anchor ? anchor.data() : window.data(), t().general.exception() + isolateValue(failureInWords(done.error())));
                return;
            }
            // After renaming the shown folder its old path no longer exists, so its parent is
            // listed instead.
            if (isCurrent) select->selectCurrentParentDir(client);
            else select->selectCurrent(client);
            finish();
        };
        if (!window) return;
        // No separator is added between the two parts, so the selected path has to end in "/":
        // "/a/" and "b" give "/a/b".
        if (!isEdit) client.mkdirAll(data.getSelectPath() + name, window, ended);
        else if (isCurrent) client.move(data.getSelectPath(), data.getNewPath(name), window, ended);
        else client.move(listed->path, parentOf(listed->path) + name, window, ended);
    });
    // Returns at once instead of waiting for an answer, which is why the dialog lives on the heap
    // and deletes itself on closing.
    dialog->open();
    dialog->field()->setFocus();
}

void deletePanFolder(const DriveScreenServices& services, const WebDavClient& client, QWidget* context,
                     const std::optional<WebDavEntry>& listed) {
    PanSelectNotifier* select = services.select;
    confirmDelete(
        context, client,
        [select, client, listed]() -> std::optional<QString> {
            // A listed entry is deleted by its own path; without one the shown folder is the
            // target. No state for the drive gives no path, and confirmDelete then shows a toast
            // and sends nothing.
            if (listed) return listed->path;
            if (const PanSelectorDataRef data = select->getPanSelectorData(client.id())) return data->getSelectPath();
            return std::nullopt;
        },
        [select, client, current = !listed] {
            // A deleted folder cannot be listed again, so the view moves up to its parent;
            // deleting an entry inside it only needs the same folder read again.
            if (current) select->selectCurrentParentDir(client);
            else select->selectCurrent(client);
        });
}

void deletePanFile(const DriveScreenServices& services, const WebDavClient& client, QWidget* context,
                   const WebDavEntry& listed) {
    PanSelectNotifier* select = services.select;
    // The path is fixed when the question opens, so browsing elsewhere meanwhile does not change
    // which file is deleted. The list refreshed afterwards is that of the folder current by then.
    confirmDelete(context, client, [path = listed.path]() -> std::optional<QString> { return path; },
                  [select, client] { select->selectCurrent(client); });
}

}  // namespace qm
