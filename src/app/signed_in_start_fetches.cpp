/*
 * Wraps the drive-list and device-list fetches so that each first waits for the stored secrets and
 * then checks the sign-in. Every path has to call `done`, which is how the home shell learns that
 * a step has ended.
 */
#include "app/signed_in_start_fetches.h"

#include "app/app_container.h"
#include "core/account/account_notifier.h"
#include "core/cloud/cloud_device_provider.h"
#include "core/drive/pan_state_notifier.h"
#include "core/settings/persistence_service.h"

namespace qm {
namespace {

// `fetch` once the stored sign-in is known, when it holds a token; the step ends at once otherwise.
AsyncStep whenSignedIn(AppContainer& container, PersistenceService& store, AccountNotifier& account, AsyncStep fetch) {
    // `done` arrives by reference but is used after this call has returned, so the inner closure
    // copies it, and `fetch` with it. The container, store and account are held by reference and
    // must outlive the step.
    return [&container, &store, &account, fetch = std::move(fetch)](const StepDone& done) {
        store.whenSecretsLoaded(&container, [&account, fetch, done] {
            if (!account.isLogined()) return done({});
            fetch(done);
        });
    };
}

}  // namespace

void setSignedInStartFetches(AppContainer& container, ShellLoading& loading) {
    const Result<PersistenceService*> store = container.persistence();
    const Result<AccountNotifier*> account = container.account();
    // Without a store or an account neither step is set.
    if (!store || !account) return;
    if (const Result<PanStateNotifier*> drives = container.panState(); drives) {
        // This step only starts the fetch and ends at once, without waiting for the list.
        loading.fetchPanList = whenSignedIn(container, *store.value(), *account.value(), [drives = drives.value()](const StepDone& done) {
            drives->fetchPanList();
            done({});
        });
    }
    if (const Result<CloudDeviceProvider*> devices = container.cloudDevices(); devices) {
        loading.fetchUserDevices =
            whenSignedIn(container, *store.value(), *account.value(), [&container, provider = devices.value()](const StepDone& done) {
                // Unlike the drive list, this step ends when the fetch does, and `done` receives
                // its outcome.
                provider->fetchUserDevicesNow().then(&container, done);
            });
    }
}

}  // namespace qm
