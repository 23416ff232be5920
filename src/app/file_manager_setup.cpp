/*
 * Fills the file manager tab's services with callbacks into the container and the dialog
 * functions. The notifier and the pending-send list are taken at once, while account, clipboard,
 * drives and navigator are looked up at each call, so one that appears later is still found. The
 * callbacks hold the container by reference, so it must outlive them.
 */
#include "app/file_manager_setup.h"

#include "app/app_container.h"
#include "app/drive_setup.h"
#include "core/account/account_notifier.h"
#include "core/clipboard/clipboard_notifier.h"
#include "core/filemanager/file_manager_notifier.h"
#include "ui/dialogs/delete_msg_alert_dialog.h"
#include "ui/dialogs/open_folder.h"
#include "ui/drive/pan_select_widget.h"
#include "ui/shell/shell_navigator.h"

namespace qm {

FileManagerTabServices fileManagerTabServices(AppContainer& container, std::function<ShellNavigator*()> navigator) {
    FileManagerTabServices services;
    services.files = &container.fileManager();
    services.menu.files = services.files;
    services.menu.pendingSendList = container.pendingSendList();
    services.menu.openFolder = openFolder;
    // Copied like any copy: clipboard sync sends it on.
    services.menu.copyText = [&container](const QString& text) { container.clipboard().copy(text, true); };
    services.menu.showDeleteMsgAlertDialog = showDeleteMsgAlertDialog;
    // An account layer that is not available counts as not logged in.
    services.menu.isLogined = [&container] {
        const Result<AccountNotifier*> account = container.account();
        return account && account.value()->isLogined();
    };
    services.menu.openLoginPage = [&container] { (void)container.openLoginPage(); };
    services.menu.firstDriveUuid = [&container] { return firstDriveUuid(container); };
    // When the drive services cannot be had, no dialog opens and the error is dropped.
    services.menu.showPanSelectDialog = [&container](QWidget* context, const PanLocalEntity& record) {
        if (Result<DriveScreenServices> drives = driveScreenServices(container)) showPanSelectDialog(context, drives.value(), record);
    };
    // With no navigator the page has nowhere to go, so it is deleted here with its action; a
    // caller cannot count on either pointer after the call. A null action is fine, as delete
    // ignores it.
    services.push = [navigator](QWidget* page, const QString& title, QWidget* barAction, bool withBar) {
        if (ShellNavigator* shown = navigator()) return shown->push(page, title, barAction, withBar);
        // The action may be one of the page's own children: it goes first.
        delete barAction;
        delete page;
    };
    services.pop = [navigator] {
        if (ShellNavigator* shown = navigator()) shown->pop();
    };
    return services;
}

}  // namespace qm
