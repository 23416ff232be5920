/*
 * Takes the desktop picker dialogs and adds an app picker that opens as a page on the shell's
 * navigator and queues the chosen app for sending.
 */
#include "app/picker_setup.h"

#include "app/app_container.h"
#include "core/foundation/logger.h"
#include "core/i18n/translations.h"
#include "core/lan/selected_sending_files_notifier.h"
#include "ui/picker/apk_picker_page.h"
#include "ui/shell/shell_navigator.h"

namespace qm {
namespace {

const Logger pickerSetupLog(QStringLiteral("Pickers"));

}  // namespace

PickerDialogs pickerDialogs(AppContainer& container, std::function<ShellNavigator*()> navigator) {
    PickerDialogs dialogs = PickerDialogs::desktop();
    // Without a navigator function there is nowhere to push a page, so the desktop dialogs are
    // returned unchanged.
    if (!navigator) return dialogs;
    dialogs.appPicker = [&container, navigator = std::move(navigator)](QWidget* /*context*/) {
        ShellNavigator* shown = navigator();
        if (!shown) return;
        ApkPickerServices services;
        services.apps = &container.installedApps();
        SelectedSendingFilesNotifier* pending = &container.selectedSendingFiles();
        // Wraps the single app in a list, as addFiles takes several. A failure is only logged; the
        // page is not told.
        services.addApp = [pending](const InstalledApp& app) {
            pending->addFiles(std::vector<InstalledApp>{app}, SelectedSendingFilesNotifier::Conversion<InstalledApp>(convertApplication))
                .then(pending, [](Status added) {
                    if (!added) pickerSetupLog.warning(QStringLiteral("Could not add the app"), added.error().message);
                });
        };
        // Asks for the navigator again instead of keeping the pointer from opening, since the
        // shell may be gone by then.
        services.close = [navigator] {
            if (ShellNavigator* current = navigator()) current->pop();
        };
        shown->push(new ApkPickerPage(std::move(services)), t().apkPickerPage.title());
    };
    return dialogs;
}

}  // namespace qm
