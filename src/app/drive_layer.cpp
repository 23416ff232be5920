/*
 * Makes the drive list, its backend, the folder selection and the loading notifier on first
 * request and keeps them for the life of the layer. Control also comes in from the account layer,
 * through two hooks: fetching makes the list if need be, while clearing touches only a list that
 * exists. A finished transfer leads from the list to the folder selection.
 */
#include "app/drive_layer.h"

#include "app/account_layer.h"
#include "app/settings_layer.h"
#include "app/start_values.h"
#include "core/drive/drive_backend.h"
#include "core/drive/drive_password_store.h"
#include "core/drive/kvo_drive_backend.h"
#include "core/drive/pan_loading_notifier.h"
#include "core/drive/pan_select_notifier.h"
#include "core/drive/pan_state_notifier.h"
#include "core/foundation/logger.h"
#include "core/foundation/path_folder.h"
#include "core/settings/persistence_service.h"

namespace qm {

DriveLayer::DriveLayer(StartValues& start, SettingsLayer& settings, AccountLayer& account)
    : start_(start), settings_(settings), account_(account) {
    AccountDriveHooks hooks;
    hooks.fetchPanList = [this] {
        if (const Result<PanStateNotifier*> drives = panState(); drives) drives.value()->fetchPanList();
    };
    hooks.clearPans = [this] {
        if (panState_) panState_->clear();
    };
    account_.setDriveHooks(std::move(hooks));
}

// The hooks hold this object's address, so empty ones take their place before the members go.
DriveLayer::~DriveLayer() { account_.setDriveHooks({}); }

Result<PanStateNotifier*> DriveLayer::panState() {
    if (!panState_) {
        // A failing store returns before anything is made, so the next call starts afresh.
        const Result<PersistenceService*> store = start_.persistence();
        if (!store) return store.error();
        if (!driveBackend_) {
            if (const Result<KvoApi*> api = account_.kvoApi(); api) {
                // The password callback keeps this bare pointer, so the store has to outlive the
                // backend.
                PersistenceService* passwords = store.value();
                driveBackend_ = std::make_unique<KvoDriveBackend>(
                    PanApi(*api.value(), [passwords](const QString& uuid, const QString& encryptedPassword) {
                        return ready(DrivePasswordStore(*passwords).setEncryptPanPass(uuid, encryptedPassword));
                    }));
            } else {
                containerLog().warning(QStringLiteral("drives cannot reach the backend: ") + api.error().message);
                // Without the account API the list is still made, over a backend of its own kind;
                // this choice is kept for later calls.
                driveBackend_ = std::make_unique<UnavailableDriveBackend>();
            }
        }
        panState_ = std::make_unique<PanStateNotifier>(*driveBackend_, *store.value(), start_.database());
        panState_->setSaveDir([this] { return settings_.userFileSaveDir(); });
        // A finished transfer lists its remote folder again when its drive shows that folder.
        panState_->setTransferDone([this](const PanIsolateData& task) {
            // The login comes from the task itself, the engine and schemes from the list. A task
            // without a remote path hands extractParentDir an empty string.
            const WebDavClient client({task.clientId, task.url, task.user, task.password},
                                      panState_->connections().engine, panState_->connections().schemes);
            panSelect().selectCurrent(client, PathFolder::extractParentDir(task.entity.panPath.value_or(QString())));
        });
    }
    return panState_.get();
}

PanLoadingNotifier& DriveLayer::panLoading() {
    if (!panLoading_) panLoading_ = std::make_unique<PanLoadingNotifier>();
    return *panLoading_;
}

PanSelectNotifier& DriveLayer::panSelect() {
    if (!panSelect_) panSelect_ = std::make_unique<PanSelectNotifier>(start_.database(), panLoading());
    return *panSelect_;
}

}  // namespace qm
