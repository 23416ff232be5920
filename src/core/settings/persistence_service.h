#pragma once

#include "core/account/account.h"
#include "core/account/token.h"
#include "core/cloud/direct_message_entry.h"
#include "core/foundation/result.h"
#include "core/i18n/app_locale.h"
#include "core/lan/device.h"
#include "core/lan/security_context.h"
#include "core/lan/send_mode.h"
#include "core/lan/wire_enums.h"
#include "core/settings/appearance.h"
#include "core/settings/preference_store.h"
#include "core/settings/secret_store.h"

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace qm {

class ClipboardWatcher;

// What `PersistenceService::initialize` needs from the rest of the program.
struct PersistenceSetup {
    // The translations: make the locale with this language tag the current one ...
    std::function<void(const QString& languageTag)> setLocaleRaw;
    // ... or follow the device's locale (no language stored).
    std::function<void()> useDeviceLocale;
    // Where the secret keys live. Empty: the desktop keyring, or secrets.json beside the
    // preference file when no keyring answers (`openPlatformSecretStore`).
    std::function<Result<std::unique_ptr<SecretStore>>()> openSecretStore;
};

// The desktop keyring when one answers within a short wait, else the owner-only file
// secrets.json in the application support folder (with a log line saying so).
Result<std::unique_ptr<SecretStore>> openPlatformSecretStore();

// The last size and position of the main window, each only when both of its values are stored.
struct WindowDimensions {
    std::optional<QSizeF> size;
    std::optional<QPointF> position;
};

// Typed access to every preference of the program. Opened once at start (`initialize`), owned by
// the application container and handed out by reference. Getters answer from memory; setters
// write the preference file (or the secret storage) before they return and report a failed write.
// A getter never writes a default back: an absent key reads as its default.
//
// Application thread only.
class PersistenceService {
public:
    static constexpr int kDefaultPort = 53317;
    static inline const QString kDefaultMulticastGroup = QStringLiteral("224.0.0.167");

    // Opens preferences.json in the application support folder and the secret storage, applies
    // the stored language, moves secrets left in the plain file into the secret storage and
    // seeds the first-run values (version, show token, TLS identity, colour). Seeds are written
    // only when their key is absent, so a second call writes nothing.
    static Result<std::unique_ptr<PersistenceService>> initialize(const PersistenceSetup& setup = {});

    PersistenceService(const PersistenceService&) = delete;
    PersistenceService& operator=(const PersistenceService&) = delete;
    ~PersistenceService();

    // The raw preference store (used for the device id).
    PreferenceStore& getSP() { return store_; }

    // The clipboard watcher that `setAutoSyncClipboard` starts and stops; may stay unset.
    void setClipboardWatcher(ClipboardWatcher* watcher) { clipboardWatcher_ = watcher; }

    // Written with the store; written back by nothing after the start.
    QString getShowToken() const;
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
    // Stores the flag, then starts (true) or stops (false) the clipboard watcher.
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
    // Direct messages kept by older versions, in stored order; nothing writes them any more.
    std::vector<DirectMessageEntry> getDirectMessageHistory() const;
    // The send and receive histories kept by older versions, each text the JSON of one entry, in
    // stored order; nothing writes them any more.
    QStringList getSendHistory() const;
    QStringList getReceiveHistory() const;

    std::optional<Account> getAccount() const;
    Status setAccount(const std::optional<Account>& account);  // none removes the key
    std::optional<Token> getToken() const;
    Status setToken(const std::optional<Token>& token);  // none removes the key

    // Drive passwords by drive identifier, kept encrypted with the deployment's drive-password key.
    // A stored password that does not decrypt is an error.
    Result<std::optional<QString>> getPanPass(const QString& driveId) const;
    Status setPanPass(const QString& driveId, const QString& password);
    // For passwords that arrive already encrypted (the backend's drive list).
    Status setEncryptPanPass(const QString& driveId, const QString& encryptedPassword);

private:
    PersistenceService(PreferenceStore store, std::unique_ptr<SecretStore> secrets,
                       std::map<QString, QString> secretValues);

    Status seed();
    void moveLegacySecret(const QString& key);

    bool boolOr(const QString& key, bool fallback) const;
    // The records of a list key in stored order; an element that does not decode is skipped.
    template <typename Record>
    std::vector<Record> recordList(const QString& key) const;
    // The device history as stored (texts) and decoded, oldest first; read once.
    struct DeviceHistory {
        std::vector<Device> devices;
        QStringList texts;
    };
    DeviceHistory& deviceHistory() const;
    // Hands the history to the store and makes sure the file gets it within a second.
    void stageDeviceHistory();
    std::optional<QString> secret(const QString& key) const;
    Status setSecret(const QString& key, const QString& value);
    Status removeSecret(const QString& key);

    PreferenceStore store_;
    std::unique_ptr<SecretStore> secrets_;
    std::map<QString, QString> secretValues_;  // what the secret storage holds, read at start
    ClipboardWatcher* clipboardWatcher_ = nullptr;
    mutable std::optional<DeviceHistory> deviceHistory_;
    QTimer deviceHistoryWrite_;
};

}  // namespace qm
