/*
 * Carries out a chosen picker option: it opens the matching dialog and puts the result in the
 * pending-send list. The dialogs are replaceable functions, and one that is not set turns its
 * option into no action. The device picker differs only for the clipboard, which it sends straight
 * to its target as a direct message, bypassing the pending list. That send reports its outcome
 * through a callback.
 */
#include "ui/picker/kvo_file_picker.h"

#include "core/foundation/logger.h"
#include "core/i18n/translations.h"
#include "core/lan/direct_message_entry.h"
#include "core/lan/direct_message_sender.h"
#include "core/lan/pending_send_list.h"
#include "ui/dialogs/small_dialogs.h"
#include "ui/views/toast.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

namespace qm {
namespace {

const Logger kvoFilePickerLog(QStringLiteral("FilePickerHelper"));

// Without a toast function the message is dropped.
void toast(const PickerDialogs& dialogs, QWidget* context, const QString& text) {
    if (dialogs.toast) dialogs.toast(context, text);
}

void pickFiles(QWidget* context, PickerServices& services) {
    if (!services.dialogs.openFiles) return;
    const Result<QStringList> chosen = services.dialogs.openFiles(context);
    // This tests for failure, not for an empty choice. A cancelled dialog is a success with an
    // empty list, which the last line passes over in silence.
    if (!chosen) {
        if (services.dialogs.noPermission) services.dialogs.noPermission(context);
        kvoFilePickerLog.warning(QStringLiteral("Failed to pick files"), chosen.error().message);
        return;
    }
    if (!chosen->isEmpty()) services.sendList.addFiles(*chosen);
}

void pickFolder(QWidget* context, PickerServices& services) {
    if (!context || !services.dialogs.pickDirectory) return;
    const Result<std::optional<QString>> chosen = services.dialogs.pickDirectory(context);
    if (!chosen) {
        kvoFilePickerLog.warning(QStringLiteral("Failed to pick directory"), chosen.error().message);
        if (services.dialogs.noPermission) services.dialogs.noPermission(context);
        return;
    }
    // There are two layers: the result says whether picking worked, the optional inside says
    // whether a folder was chosen. The first star opens the result, the second the optional.
    if (chosen.value()) services.sendList.addDirectory(**chosen);
}

void typeText(QWidget* context, PickerServices& services) {
    if (!services.dialogs.messageInput) return;
    // No value means the dialog was left without a message, and nothing is added.
    if (const std::optional<QString> text = services.dialogs.messageInput(context)) services.sendList.addMessage(*text);
}

}  // namespace

// mediaPicker and appPicker are not set here, so select does nothing for the media and app options
// unless the caller fills them in.
PickerDialogs PickerDialogs::desktop() {
    PickerDialogs dialogs;
    dialogs.openFiles = [](QWidget* context) -> Result<QStringList> { return QFileDialog::getOpenFileNames(context); };
    dialogs.pickDirectory = [](QWidget* context) -> Result<std::optional<QString>> {
        const QString folder = QFileDialog::getExistingDirectory(context);
        // Qt returns an empty string when the dialog is cancelled; it becomes an empty optional so
        // that pickFolder can tell it from a path.
        if (folder.isEmpty()) return std::optional<QString>();
        return std::optional<QString>(folder);
    };
    dialogs.clipboardText = [] {
        const QClipboard* clipboard = QGuiApplication::clipboard();
        return clipboard ? clipboard->text() : QString();
    };
    dialogs.messageInput = [](QWidget* context) { return MessageInputDialog::ask(context); };
    dialogs.noPermission = [](QWidget* context) { NoPermissionDialog(context).exec(); };
    dialogs.toast = [](QWidget* context, const QString& text) { showToast(context, text); };
    return dialogs;
}

// The sending device is not used here; the parameter exists for the override, which needs it for
// clipboard messages.
void KvoFilePicker::select(QWidget* context, PickerServices& services, const Device& /*sendingDevice*/) {
    switch (option_) {
        case FilePickerOption::file: pickFiles(context, services); break;
        case FilePickerOption::folder: pickFolder(context, services); break;
        case FilePickerOption::media:
        case FilePickerOption::mediaOfVideo:
            if (services.dialogs.mediaPicker) {
                // Both media options share one picker; the flag is true for the video option.
                services.dialogs.mediaPicker(context, option_ == FilePickerOption::mediaOfVideo);
            }
            break;
        case FilePickerOption::text: typeText(context, services); break;
        case FilePickerOption::app:
            if (services.dialogs.appPicker) services.dialogs.appPicker(context);
            break;
        case FilePickerOption::clipboard: break;  // only the device picker sends the clipboard
    }
}

void KvoDeviceFilePicker::select(QWidget* context, PickerServices& services, const Device& sendingDevice) {
    if (option() == FilePickerOption::clipboard) {
        handleClipboard(context, services, sendingDevice);
    } else {
        KvoFilePicker::select(context, services, sendingDevice);
    }
}

// The checks run in order: the target's did, the clipboard text, the built message, then the
// sender. The first that fails shows its own message and ends the call, so nothing is sent.
void KvoDeviceFilePicker::handleClipboard(QWidget* context, PickerServices& services, const Device& sendingDevice) {
    const PickerDialogs& dialogs = services.dialogs;
    // An absent did and an empty one are treated alike.
    if (!target_.did || target_.did->isEmpty()) {
        toast(dialogs, context, t().clipboardSync.unsupported());
        return;
    }
    const QString text = dialogs.clipboardText ? dialogs.clipboardText() : QString();
    if (text.isEmpty()) {
        toast(dialogs, context, t().fileMenu.clipboardEmpty());
        return;
    }
    // Copies the dialogs and holds the widget by QPointer, because the send callback may run after
    // this function has returned. If the widget is destroyed by then, the pointer reads as null
    // instead of dangling.
    const auto failed = [dialogs, screen = QPointer<QWidget>(context)](const QString& error) {
        kvoFilePickerLog.info(QStringLiteral("剪贴板同步失败！"), error);
        toast(dialogs, screen, t().clipboardSync.failed(error));
    };
    const Result<DirectMessageEntry> message = buildClipboardMessage(target_, sendingDevice, text);
    if (!message) {
        failed(message.error().message);
        return;
    }
    if (!services.directMessages) {
        failed(QStringLiteral("the LAN client is not available"));
        return;
    }
    services.directMessages->sendDirectMessage(
        target_, *message, [dialogs, failed, screen = QPointer<QWidget>(context)](const Status& sent) {
            // Failures reported by the sender go through the same function as the earlier ones, so
            // they are logged and shown alike.
            if (!sent.ok()) {
                failed(sent.error().message);
                return;
            }
            kvoFilePickerLog.info(QStringLiteral("剪贴板同步成功！"));
            toast(dialogs, screen, t().clipboardSync.done());
        });
}

}  // namespace qm
