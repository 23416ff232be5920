#pragma once

#include "core/foundation/app_thread.h"
#include "core/foundation/result.h"
#include "core/i18n/app_locale.h"
#include "core/foundation/device.h"
#include "core/net/security_context.h"
#include "core/foundation/send_mode.h"
#include "core/foundation/wire_enums.h"
#include "core/settings/appearance.h"
#include "core/settings/preference_store.h"
#include "core/settings/secret_store.h"

#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace qm {

// Hands over the opened secret storage, or the reason it could not be opened.
using SecretStoreOpened = std::function<void(Result<std::unique_ptr<SecretStore>>)>;

// What `PersistenceService::initialize` needs from the rest of the program.
struct PersistenceSetup {
    // The translations: make the locale with this language tag the current one ...
    std::function<void(const QString& languageTag)> setLocaleRaw;
    // ... or follow the device's locale (no language stored).
    std::function<void()> useDeviceLocale;
    // Opens the storage of the secret keys and hands it to its argument, at once or later. Empty:
    // the desktop keyring, or secrets.json beside the preference file when there is no keyring
    // (`openPlatformSecretStore`).
    std::function<void(SecretStoreOpened)> openSecretStore;
};

// The desktop keyring once it has answered, with the secrets that secrets.json kept while there
// was none moved into it; else the owner-only file secrets.json in the application support folder
// (with a log line saying so). Never waits: `opened` hears it on the application thread.
void openPlatformSecretStore(SecretStoreOpened opened);

// The last size and position of the main window, each only when both of its values are stored.
struct WindowDimensions {
    std::optional<QSizeF> size;
    std::optional<QPointF> position;
};

// Typed access to every preference of the program. Opened once at start (`initialize`), owned by
// the application container and handed out by reference. Getters answer from memory; setters
// write the preference file before they return and report a failed write. A getter never writes
// a default back: an absent key reads as its default.
//
// The secret keys (TLS identity, token, drive passwords) arrive when their storage answers, which
// for a locked keyring is when the user unlocks it: the start goes on meanwhile. Until then their
// getters answer as for absent keys, their setters wait for them (a change of the drive password
// map must not drop the stored entries), and `whenSecretsLoaded` tells who needs them.
//
// Application thread only.
class PersistenceService {
public:
    static constexpr int kDefaultPort = 53317;
    static inline const QString kDefaultMulticastGroup = QStringLiteral("224.0.0.167");

    // Opens preferences.json in the application support folder, applies the stored language and
    // seeds the first-run values (version, show token, colour); starts opening the secret storage.
    // Once it has answered, secrets left in the plain file move into it and a TLS identity is
    // made when none is stored. Seeds are written only when their key is absent, so a second call
    // writes nothing.
    static Result<std::unique_ptr<PersistenceService>> initialize(const PersistenceSetup& setup = {});

    PersistenceService(const PersistenceService&) = delete;
    PersistenceService& operator=(const PersistenceService&) = delete;
    ~PersistenceService();

    // The raw preference store: the device id, and the records the layers above keep here.
    PreferenceStore& getSP() { return store(); }
    const PreferenceStore& getSP() const { return store(); }

    // Told the new value once `setAutoSyncClipboard` has stored it (the clipboard layer starts or
    // stops its watcher); may stay unset.
    void setAutoSyncClipboardChanged(std::function<void(bool)> changed) {
        QM_ASSERT_APP_THREAD();
        autoSyncClipboardChanged_ = std::move(changed);
    }

    // Whether the secret keys have arrived from their storage.
    bool secretsLoaded() const {
        QM_ASSERT_APP_THREAD();
        return secretsLoaded_;
    }
    // Runs `fn` once the secrets have arrived (at once when they have), unless `receiver` is gone
    // by then. Changes asked of the secret setters meanwhile are applied first.
    void whenSecretsLoaded(QObject* receiver, std::function<void()> fn);

    // Written with the store; written back by nothing after the start.
    QString getShowToken() const;
    // Empty until the secrets have arrived.
    StoredSecurityContext getSecurityContext() const;
    Status setSecurityContext(const StoredSecurityContext& context);

    ColorMode getColorMode() const;
    Status setColorMode(ColorMode mode);
    ThemeMode getTheme() const;
    Status setTheme(ThemeMode mode);
    std::optional<AppLocale> getLocale() const;
    Status setLocale(std::optional<AppLocale> locale);  // none removes the key

    std::optional<QString> getAlias() const;
    Status setAlias(const QString& alias);
    int getPort() const;
    Status setPort(int port);
    bool isHttps() const;
    Status setHttps(bool https);
    QString getMulticastGroup() const;
    Status setMulticastGroup(const QString& group);
    std::optional<QString> getDestination() const;
    Status setDestination(const std::optional<QString>& destination);  // none removes the key

    bool isSaveToGallery() const;
    Status setSaveToGallery(bool value);
    bool isSaveToHistory() const;
    bool isQuickSave() const;
    Status setQuickSave(bool value);
    bool isMinimizeToTray() const;
    Status setMinimizeToTray(bool value);
    bool isLaunchAtStartup() const;
    Status setLaunchAtStartup(bool value);
    bool isAutoStartLaunchMinimized() const;
    Status setAutoStartLaunchMinimized(bool value);
    SendMode getSendMode() const;
    // Always false in a Wayland session on Linux, where a window cannot place itself.
    bool getSaveWindowPlacement() const;
    Status setSaveWindowPlacement(bool value);
    bool getEnableAnimations() const;
    Status setEnableAnimations(bool value);
    std::optional<DeviceType> getDeviceType() const;
    std::optional<QString> getDeviceModel() const;
    bool isAutoAcceptConnect() const;
    bool isAccountOpen() const;
    bool autoSyncClipboard() const;
    // Stores the flag, then tells `setAutoSyncClipboardChanged`'s hook.
    Status setAutoSyncClipboard(bool value);
    bool isSystemContextMenusOpened() const;

    std::optional<bool> isAgreement() const;
    Status setAgreement();
    bool isCameraPermissionAgreed() const;
    Status setCameraPermissionAgreed();

    WindowDimensions getWindowLastDimensions() const;
    Status setWindowOffsetX(double value);
    Status setWindowOffsetY(double value);
    Status setWindowWidth(double value);
    Status setWindowHeight(double value);

    // Devices connected to before, oldest first: the kMaxStoredDevices seen last. `setDevice`
    // replaces the stored device with the same did (or, failing that, the same fingerprint) and
    // puts the new one last, dropping the oldest beyond the limit. Both change the list in memory
    // at once; the file gets the changes of one second in one write.
    static constexpr qsizetype kMaxStoredDevices = 300;
    static constexpr int kDeviceHistoryWriteMs = 1000;
    std::vector<Device> getDevices() const;
    Status setDevice(const Device& device);
    Status removeDevice(const Device& device);

    // Writes what is changed in memory only (the device history) now; used on exit.
    Status flush();
    // The send and receive histories kept by older versions, each text the JSON of one entry, in
    // stored order; nothing writes them any more.
    QStringList getSendHistory() const;
    QStringList getReceiveHistory() const;

    // The secret keys (`keys::secretKeys`) as text, for the stores of the layers above. The secret
    // setters (these, the TLS identity's, the drive passwords') hand the value to the secret
    // storage and the getters see it at once. A refusal that the storage gives at once is
    // returned; one that comes later (a keyring that answers once unlocked) is logged and the
    // previous value is back. Another key is refused: it would not be read back at the next start.
    std::optional<QString> secret(const QString& key) const;
    Status setSecret(const QString& key, const QString& value);
    Status removeSecret(const QString& key);
    // Stores what `change` makes of the stored value (none when absent), for a secret holding many
    // entries: the stored value is known only once the secrets have arrived, so before that the
    // change waits for them and the stored entries are kept.
    Status rewriteSecret(const QString& key, std::function<QString(const std::optional<QString>& stored)> change);

private:
    explicit PersistenceService(PreferenceStore store);

    Status seed();
    // Reads the secret keys from the storage, then `secretsArrived`.
    void loadSecrets(Result<std::unique_ptr<SecretStore>> opened);
    void secretsArrived();
    void seedSecurityContext();
    void moveLegacySecret(const QString& key);

    // The preference file, for the application thread alone: a call from another thread stops
    // the program naming `caller`'s function.
    PreferenceStore& store(const std::source_location& caller = std::source_location::current()) {
        QM_ASSERT_APP_THREAD_AT(caller);
        return store_;
    }
    const PreferenceStore& store(const std::source_location& caller = std::source_location::current()) const {
        QM_ASSERT_APP_THREAD_AT(caller);
        return store_;
    }
    bool boolOr(const QString& key, bool fallback,
                const std::source_location& caller = std::source_location::current()) const;
    // The device history as stored (texts) and decoded, oldest first; read once.
    struct DeviceHistory {
        std::vector<Device> devices;
        QStringList texts;
    };
    DeviceHistory& deviceHistory() const;
    // Hands the history to the store and makes sure the file gets it within a second.
    void stageDeviceHistory();
    // Writes (a value) or removes (none) a secret key; see the secret setters.
    Status changeSecret(const QString& key, const std::optional<QString>& value);
    // Runs a change of the secret `key` now, or once the secrets have arrived (a refusal then is
    // logged).
    Status afterSecretsLoaded(const QString& key, std::function<Status()> change);

    PreferenceStore store_;
    std::unique_ptr<SecretStore> secrets_;  // none until the storage has opened
    std::map<QString, QString> secretValues_;  // what the secret storage holds, in memory
    std::set<QString> unreadSecrets_;          // keys whose stored value could not be read
    std::map<QString, quint64> secretChanges_;  // per key, how many changes were asked
    bool secretsLoaded_ = false;
    std::vector<std::function<void()>> changesBeforeLoad_;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> secretWaiters_;
    // Answers of the secret storage that come after the service is gone find this expired.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
    std::function<void(bool)> autoSyncClipboardChanged_;
    mutable std::optional<DeviceHistory> deviceHistory_;
    QTimer deviceHistoryWrite_;
};

}  // namespace qm
