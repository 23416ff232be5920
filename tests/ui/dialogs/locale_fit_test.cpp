// No text of a dialog is cut off in any of the eight locales: each dialog at the size it asks for.
#include "core/i18n/translations.h"
#include "support/locale_fit.h"
#include "ui/dialogs/app_update_dialog.h"
#include "ui/dialogs/confirm_dialog.h"
#include "ui/dialogs/connect_dialogs.h"
#include "ui/dialogs/delete_msg_alert_dialog.h"
#include "ui/dialogs/small_dialogs.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// Builds each dialog with sample data and hands the whole set to expectTextsFitInEveryLocale. The
// cases are factories, not finished dialogs, so the t() calls inside them run when a dialog is
// made and not when the list is written. deskDevice and newerVersion supply the data, and the
// notifiers built from it stay in the test's scope for as long as the factories can run.
Device deskDevice() {
    Device device;
    device.ip = QStringLiteral("192.168.1.23");
    device.version = QStringLiteral("2.1");
    device.port = 53317;
    device.alias = QStringLiteral("Desk");
    device.fingerprint = QStringLiteral("desk-fp");
    return device;
}

// Fills in a Linux download address to match the Platform::Linux that the update dialog is built
// with below, and a description of a full sentence so that the text has something to wrap.
AppUpdateData newerVersion() {
    AppUpdateData data;
    data.versionName = QStringLiteral("2.4.0");
    data.versionCode = 240;
    data.description = QStringLiteral("Faster transfers and a new file manager with previews of pictures and videos");
    data.dlUrlLinux = QStringLiteral("https://dl.example/linux.deb");
    return data;
}

TEST(DialogsLocaleFit, EveryLocalesTextsFitTheirRoom) {
    const Notifier<Device> self(deskDevice());
    ServerState running;
    running.port = 53317;
    // The optional holds a state, so the device code dialog is measured as it looks with a server
    // on port 53317; an empty optional would stand for no server.
    const Notifier<std::optional<ServerState>> server(running);
    NetworkState addresses;
    // Two addresses, so the dialog is given more than one to deal with.
    addresses.localIps = {QStringLiteral("192.168.1.23"), QStringLiteral("10.0.0.5")};
    const Notifier<NetworkState> network(addresses);
    // Drops the callback without calling it, so a connection attempt would neither succeed nor
    // fail and no network is needed.
    const ConnectOperation neverAnswers = [](bool, const QString&, int, std::function<void(Result<ConnectDto>)>) {};
    using test::dialogCase;
    test::expectTextsFitInEveryLocale({
        dialogCase("message input", [] { return std::make_unique<MessageInputDialog>(std::nullopt); }),
        dialogCase("confirm", [] { return std::make_unique<ConfirmDialog>(t().general.confirmDeleteChat(), t().general.deleteChatNote(), true); }),
        dialogCase("delete message", [] { return std::make_unique<DeleteMsgAlertDialog>(t().general.confirmDeleteChat(), true); }),
        dialogCase("cannot open", [] { return std::make_unique<CannotOpenFileDialog>(QStringLiteral("/home/user/Downloads/report 2026.pdf")); }),
        dialogCase("encryption disabled", [] { return std::make_unique<EncryptionDisabledNotice>(); }),
        dialogCase("not available", [] {
            // The element type is deduced from the two enumerators, giving a
            // std::vector<TargetPlatform>.
            return std::make_unique<NotAvailableOnPlatformDialog>(std::vector{TargetPlatform::Windows, TargetPlatform::Android});
        }),
        dialogCase("no permission", [] { return std::make_unique<NoPermissionDialog>(); }),
        dialogCase("error", [] { return std::make_unique<ErrorDialog>(QStringLiteral("[500] disk full")); }),
        dialogCase("no files", [] { return std::make_unique<NoFilesDialog>([] {}); }),
        dialogCase("app update", [] { return std::make_unique<AppUpdateDialog>(newerVersion(), Platform::Linux); }),
        dialogCase("connect by address", [&] { return std::make_unique<InputConnectDialog>(self, neverAnswers); }),
        dialogCase("this device's code", [&] { return std::make_unique<DeviceQRDialog>(self, server, network); }),
        dialogCase("code of a text", [] { return std::make_unique<QrDialog>(QStringLiteral("http://192.168.1.23:53317/")); }),
    });
}

}  // namespace
}  // namespace qm
