/*
 * Keeps the settings in preferences.json and the secrets in a separate storage, and gives typed
 * access to both. initialize opens and seeds the preference file, then asks for the secret
 * storage, which may answer after it has returned. loadSecrets copies the secrets into
 * secretValues_, from which they are read from then on; changes asked before that wait in a queue
 * and are replayed in order. A changed secret shows in memory first and is taken back if the
 * storage refuses it. The device history is cached and written after a delay, so its last changes
 * reach the disk through the timer, flush or the destructor.
 */
#include "core/settings/persistence_service.h"

#include "core/foundation/app_paths.h"
#include "core/foundation/logger.h"
#include "core/foundation/platform.h"
#include "core/settings/file_secret_store.h"
#include "core/settings/keychain_secret_store.h"
#include "core/settings/persistence_keys.h"
#include "core/settings/stored_record.h"

#include <QFile>
#include <QUuid>

#include <algorithm>
#include <iterator>
#include <utility>

namespace qm {
namespace {

using namespace std::chrono_literals;

const Logger persistenceServiceLog(QStringLiteral("PersistenceService"));

// Written by seed only into a file that has no version, so raising it does not touch files that
// already have one.
constexpr int kStoreVersion = 1;

// Text that is not JSON and JSON that is not a security context both give none, so callers handle
// damage in one way.
std::optional<StoredSecurityContext> decodeSecurityContext(const QString& text) {
    const std::optional<nlohmann::ordered_json> json = parseStoredJson(text);
    if (!json) return std::nullopt;
    Result<StoredSecurityContext> context = securityContextFromJson(*json);
    if (!context) return std::nullopt;
    return std::move(context).value();
}

// The locale whose language tag is exactly `tag`, in the locales' order.
std::optional<AppLocale> localeWithTag(const QString& tag) {
    for (const AppLocale locale : AppLocaleUtils::locales) {
        if (languageTag(locale) == tag) return locale;
    }
    // A tag of no known locale ends here, and getLocale then answers as if none were set.
    return std::nullopt;
}

// Only these are read back from the secret storage at start; another key kept there would be lost.
bool isSecretKey(const QString& key) {
    return std::find(std::begin(keys::secretKeys), std::end(keys::secretKeys), key) != std::end(keys::secretKeys);
}

Error notASecretKey(const QString& key) {
    return Error{QStringLiteral("%1 is not a secret key; it was not kept").arg(key)};
}

// Used both for keeping secrets without a keyring and for moving them out later; the two must
// agree on the path or the move finds nothing.
QString secretsFilePath() { return appSupportDir() + QStringLiteral("/secrets.json"); }

// Secrets kept in the file while no keyring answered move into the keyring once one does, so
// that the TLS identity and the sign-in outlive the switch. A value the keyring already holds is
// the current one; the file's copy is dropped. What cannot be moved stays in the file. `moved`
// runs once every key is settled.
void moveFileSecretsInto(SecretStore& keyring, std::function<void()> moved) {
    if (!QFile::exists(secretsFilePath())) return moved();
    Result<PreferenceStore> opened = PreferenceStore::open(secretsFilePath(), ownerOnlyFile());
    // The keyring is still usable without the old file, so this is logged and the start goes on.
    if (!opened) {
        persistenceServiceLog.warning(QStringLiteral("Could not read the secrets left in %1").arg(secretsFilePath()), opened.error().message);
        return moved();
    }
    // Shared by the callbacks of all keys being moved. `pending` counts the keys not settled yet;
    // `keptAny` records that the file still holds something and must not be deleted.
    struct Move {
        PreferenceStore file;
        int pending = 0;
        bool keptAny = false;
        std::function<void()> moved;

        // `done` means the keyring has a value for the key, and only then is the file's copy
        // removed. With two keys of which one fails, `pending` goes 2, 1, 0 and `keptAny` is true,
        // so the file stays with the failed key in it.
        void settle(const QString& key, bool done, const QString& into) {
            if (done && file.remove(key).ok()) {
                // nothing left of it in the file
            } else {
                keptAny = true;
                persistenceServiceLog.warning(QStringLiteral("Could not move %1 from %2 into %3").arg(key, secretsFilePath(), into));
            }
            if (--pending > 0) return;
            if (!keptAny) QFile::remove(secretsFilePath());
            moved();
        }
    };
    auto move = std::make_shared<Move>(Move{std::move(opened).value(), 0, false, std::move(moved)});
    QStringList keys;
    // Only keys with a value in the file take part; the rest need no question to the keyring.
    for (const QString& key : keys::secretKeys) {
        if (move->file.getString(key)) keys.append(key);
    }
    if (keys.isEmpty()) return move->moved();
    // Set before the first read: a store that answers within the call would otherwise bring the
    // count to zero while keys are still to come.
    move->pending = int(keys.size());
    const QString into = keyring.name();
    for (const QString& key : keys) {
        const QString value = *move->file.getString(key);
        // The reference to the keyring stays valid because each callback holds `move`, whose
        // `moved` function holds the store.
        keyring.read(key, [&keyring, move, key, value, into](const Result<std::optional<QString>>& current) {
            // A failed read does not show that the entry is empty, so nothing is written over it
            // and the file keeps its copy.
            if (!current) return move->settle(key, false, into);
            if (current.value()) return move->settle(key, true, into);
            keyring.write(key, value, [move, key, into](const Status& written) { move->settle(key, written.ok(), into); });
        });
    }
}

}  // namespace

// Prefers the keyring and falls back to the file. `opened` gets an error only when there is no
// keyring and the file cannot be opened either, and it may run within this call or later.
void openPlatformSecretStore(SecretStoreOpened opened) {
    KeychainSecretStore::connect([opened = std::move(opened)](std::unique_ptr<KeychainSecretStore> keyring) {
        if (keyring) {
            // Kept here until the file's secrets are in it; the answers go with the store.
            auto held = std::make_shared<std::unique_ptr<SecretStore>>(std::move(keyring));
            // std::function needs captures that can be copied, so the unique_ptr sits inside a
            // shared one and is moved out when the last key is settled.
            moveFileSecretsInto(**held, [held, opened] { opened(std::move(*held)); });
            return;
        }
        const QString path = secretsFilePath();
        persistenceServiceLog.info(QStringLiteral("No keyring answered; secrets are kept in %1, readable only by this user").arg(path));
        Result<std::unique_ptr<FileSecretStore>> file = FileSecretStore::open(path);
        if (!file) return opened(file.error());
        opened(std::unique_ptr<SecretStore>(std::move(file).value()));
    });
}

// Fails only over the preference file. A secret storage that cannot be opened leaves a working
// service, and a caller that needs the secrets has to wait through whenSecretsLoaded.
Result<std::unique_ptr<PersistenceService>> PersistenceService::initialize(const PersistenceSetup& setup) {
    Result<PreferenceStore> store =
        PreferenceStore::open(appSupportDir() + QStringLiteral("/preferences.json"), ownerOnlyFile());
    if (!store) return store.error();

    // The tag is passed on as stored, even when it belongs to no known locale. The device's locale
    // is used only when there is no entry at all.
    if (const std::optional<QString> tag = store->getString(keys::locale)) {
        if (setup.setLocaleRaw) setup.setLocaleRaw(*tag);
    } else if (setup.useDeviceLocale) {
        setup.useDeviceLocale();
    }

    std::unique_ptr<PersistenceService> service(new PersistenceService(std::move(store).value()));
    if (const Status seeded = service->seed(); !seeded) return seeded.error();

    // The storage may answer after the service is gone. The weak pointer expires with the service,
    // so `opening` is followed only while it is valid; handing the unique_ptr to the caller does
    // not change that address.
    const std::weak_ptr<char> alive = service->alive_;
    PersistenceService* const opening = service.get();
    const SecretStoreOpened load = [alive, opening](Result<std::unique_ptr<SecretStore>> secrets) {
        if (alive.lock()) opening->loadSecrets(std::move(secrets));
    };
    // A given opener replaces the platform's storage altogether. It may call `load` at once, in
    // which case the secrets are loaded before initialize returns.
    if (setup.openSecretStore) setup.openSecretStore(load);
    else openPlatformSecretStore(load);
    return service;
}

// The timer gathers a burst of device changes into one write of the file. It fires once for each
// start, and stageDeviceHistory starts it.
PersistenceService::PersistenceService(PreferenceStore store) : store_(std::move(store)) {
    deviceHistoryWrite_.setSingleShot(true);
    deviceHistoryWrite_.setInterval(kDeviceHistoryWriteMs);
    deviceHistoryWrite_.callOnTimeout([this] {
        if (const Status written = store_.flush(); !written)
            persistenceServiceLog.warning(QStringLiteral("Could not store the device history"), written.error().message);
    });
}

// Writes what the timer has not written yet; without it, devices registered within the last
// interval would be lost.
PersistenceService::~PersistenceService() {
    if (const Status written = flush(); !written)
        persistenceServiceLog.warning(QStringLiteral("Could not store the device history"), written.error().message);
}

void PersistenceService::loadSecrets(Result<std::unique_ptr<SecretStore>> opened) {
    if (!opened) {
        persistenceServiceLog.warning(QStringLiteral("The secret storage could not be opened; secrets are neither read nor kept"),
                    opened.error().message);
        // Marking each key as unread keeps the later steps from taking the secrets for absent. A
        // plain copy is then used but not dropped, and a TLS identity made now is not stored.
        for (const QString& key : keys::secretKeys) unreadSecrets_.insert(key);
        return secretsArrived();
    }
    secrets_ = std::move(opened).value();
    // Starts at the full number of keys, three at present, and not at the number asked so far. The
    // file store answers inside read, and a count built up in the loop would reach zero after the
    // first key.
    auto pending = std::make_shared<int>(int(std::size(keys::secretKeys)));
    const std::weak_ptr<char> alive = alive_;
    for (const QString& key : keys::secretKeys) {
        secrets_->read(key, [this, alive, pending, key](const Result<std::optional<QString>>& value) {
            if (!alive.lock()) return;
            if (!value) {
                persistenceServiceLog.warning(QStringLiteral("The secret %1 could not be read").arg(key), value.error().message);
                // Kept apart from a key that has no entry: an absent secret may be filled in, an
                // unread one must not be overwritten by the start.
                unreadSecrets_.insert(key);
            } else if (value.value()) {
                secretValues_.emplace(key, **value);
            }
            if (--*pending == 0) secretsArrived();
        });
    }
}

// The order matters. The flag comes first because a queued rewriteSecret checks it and would queue
// itself again. Old plain copies move before the identity is seeded, or a new identity would take
// the place of one still in the preference file. Queued changes then apply on top, and the waiters
// run last so that they see the result.
void PersistenceService::secretsArrived() {
    secretsLoaded_ = true;
    for (const QString& key : keys::secretKeys) moveLegacySecret(key);
    seedSecurityContext();
    // Taken out of the member first, so the list being walked cannot change under the loop.
    for (const std::function<void()>& change : std::exchange(changesBeforeLoad_, {})) change();
    for (const auto& [receiver, fn] : std::exchange(secretWaiters_, {})) {
        if (receiver) fn();
    }
}

// Runs `fn` at once, within the call, when the secrets are there; otherwise it waits. A waiting
// `fn` is skipped if its receiver is null by then, so pass a live object.
void PersistenceService::whenSecretsLoaded(QObject* receiver, std::function<void()> fn) {
    QM_ASSERT_APP_THREAD();
    if (secretsLoaded_) return fn();
    secretWaiters_.emplace_back(receiver, std::move(fn));
}

// A queued change reports success because its outcome is not known yet; if it fails later, that is
// only logged. Once the secrets are loaded the caller gets the status of the change itself.
Status PersistenceService::afterSecretsLoaded(const QString& key, std::function<Status()> change) {
    if (secretsLoaded_) return change();
    changesBeforeLoad_.push_back([key, change = std::move(change)] {
        if (const Status changed = change(); !changed) {
            persistenceServiceLog.warning(QStringLiteral("Could not keep %1").arg(key), changed.error().message);
        }
    });
    return {};
}

// A secret an older version kept in the plain file moves into the secret storage; when the
// storage already holds one, that is the current value and the plain copy is dropped.
void PersistenceService::moveLegacySecret(const QString& key) {
    if (!store_.contains(key)) return;
    const std::optional<QString> legacy = store_.getString(key);
    if (unreadSecrets_.count(key) != 0) {
        // Without the stored value it is unknown which one is current: both stay, and this run
        // goes on with the plain one.
        if (legacy) secretValues_.emplace(key, *legacy);
        return;
    }
    if (legacy && secretValues_.count(key) == 0) {
        // Readable at once; the plain copy goes once the storage has it, and stays where it is
        // when the storage refuses it (its next write moves it then).
        secretValues_.emplace(key, *legacy);
        // The old text was put into secretValues_ just above, so changeSecret takes it as the
        // previous value and restores it on a refusal. On success changeSecret also removes the
        // plain copy. `secrets_` is set here, since without a storage each secret key is marked
        // unread and the function has already returned.
        if (const Status moved = changeSecret(key, *legacy); !moved) {
            persistenceServiceLog.warning(QStringLiteral("Could not move %1 into %2").arg(key, secrets_->name()), moved.error().message);
        }
        return;
    }
    // Reached when the storage has its own value or when the plain entry does not read as a
    // string.
    if (const Status removed = store_.remove(key); !removed) {
        persistenceServiceLog.warning(QStringLiteral("Could not remove %1 from the preference file").arg(key), removed.error().message);
    }
}

// Makes sure there is a usable TLS identity for this run: one that decodes is left alone, a
// missing or damaged one is replaced.
void PersistenceService::seedSecurityContext() {
    const std::optional<QString> stored = secret(keys::securityContext);
    if (stored && decodeSecurityContext(*stored)) return;
    Result<StoredSecurityContext> context = generateSecurityContext();
    if (!context) {
        persistenceServiceLog.severe(QStringLiteral("Could not make a TLS identity"), context.error().message);
        // The run goes on without an identity, and getSecurityContext then gives a
        // default-constructed context.
        return;
    }
    const QString text = storedJsonText(toJson(*context));
    if (unreadSecrets_.count(keys::securityContext) != 0) {
        // The stored one may come back with the storage: this one is not written over it.
        persistenceServiceLog.warning(QStringLiteral("Using a TLS identity of this run only"));
        secretValues_[keys::securityContext] = text;
        return;
    }
    if (stored) persistenceServiceLog.warning(QStringLiteral("The stored TLS identity is damaged; making a new one"));
    // Kept for this run even when the storage refuses it.
    secretValues_[keys::securityContext] = text;
    // Since the new text is already in place, a refusal restores that text and not the damaged
    // one.
    if (const Status written = changeSecret(keys::securityContext, text); !written) {
        persistenceServiceLog.warning(QStringLiteral("Could not store the TLS identity"), written.error().message);
    }
}

// Runs at each start and fills in only what is missing: a file that has just a colour gets a
// version and a token and keeps its colour. The first write that fails ends it and makes
// initialize fail.
Status PersistenceService::seed() {
    if (!store_.contains(keys::version)) {
        if (Status s = store_.setInt(keys::version, kStoreVersion); !s) return s;
    }
    if (!store_.contains(keys::showToken)) {
        if (Status s = store_.setString(keys::showToken, QUuid::createUuid().toString(QUuid::WithoutBraces)); !s) {
            return s;
        }
    }
    // The same colour getColorMode falls back to, so the file and the getter agree from the first
    // start.
    if (!store_.contains(keys::color)) {
        if (Status s = store_.setString(keys::color, enumName(ColorMode::blue)); !s) return s;
    }
    return {};
}

// The fallback is not written to the file, so a changed default reaches everyone who never set the
// value. `caller` is handed on to store() in place of this function's own location.
bool PersistenceService::boolOr(const QString& key, bool fallback, const std::source_location& caller) const {
    return store(caller).getBool(key).value_or(fallback);
}

// Answers from memory and never asks the storage. None can mean that the secrets are not loaded
// yet, that there is no entry, or that it could not be read.
std::optional<QString> PersistenceService::secret(const QString& key) const {
    QM_ASSERT_APP_THREAD();
    const auto it = secretValues_.find(key);
    if (it == secretValues_.end()) return std::nullopt;
    return it->second;
}

// Success means the change was accepted, not that it is stored: it may still be queued, or the
// storage may answer later. While it is queued, secret() does not show the new value.
Status PersistenceService::setSecret(const QString& key, const QString& value) {
    QM_ASSERT_APP_THREAD();
    if (!isSecretKey(key)) return notASecretKey(key);
    return afterSecretsLoaded(key, [this, key, value] { return changeSecret(key, value); });
}

Status PersistenceService::removeSecret(const QString& key) {
    QM_ASSERT_APP_THREAD();
    if (!isSecretKey(key)) return notASecretKey(key);
    return afterSecretsLoaded(key, [this, key] { return changeSecret(key, std::nullopt); });
}

// `change` gets the value as it is when it runs, not when it was asked for. Of two rewrites queued
// before the load, the second therefore builds on the result of the first.
Status PersistenceService::rewriteSecret(const QString& key,
                                         std::function<QString(const std::optional<QString>& stored)> change) {
    QM_ASSERT_APP_THREAD();
    if (!isSecretKey(key)) return notASecretKey(key);
    if (!secretsLoaded_) {
        // By the time the queue is replayed the secrets are loaded, so the repeated call takes the
        // direct path below.
        return afterSecretsLoaded(key, [this, key, change = std::move(change)] { return rewriteSecret(key, change); });
    }
    return setSecret(key, change(secret(key)));
}

// Puts the value in memory before asking the storage, so secret() gives it right away. No value
// means removal. A refusal brings the previous state back unless a newer change to the same key
// has been made since.
Status PersistenceService::changeSecret(const QString& key, const std::optional<QString>& value) {
    if (!secrets_) return Error{QStringLiteral("The secret storage is not open; %1 was not kept").arg(key)};
    const std::optional<QString> previous = secret(key);
    // Numbers the changes of each key so that an old refusal cannot undo a newer value. If B is
    // change 1 and C is change 2, a refusal of B arrives while the counter is at 2, does not
    // match, and C stays.
    const quint64 change = ++secretChanges_[key];
    if (value) secretValues_[key] = *value;
    else secretValues_.erase(key);
    // From here on the value in memory is the current one, whatever could not be read at the
    // start.
    unreadSecrets_.erase(key);

    // Filled by the answer; `late` tells an answer given at once from one that came later.
    auto answer = std::make_shared<std::optional<Status>>();
    auto late = std::make_shared<bool>(false);
    const std::weak_ptr<char> alive = alive_;
    // `alive` is checked before any member is used, because a slow storage can answer after the
    // service is gone.
    const SecretStore::WriteDone done = [this, alive, key, previous, change, answer, late](Status outcome) {
        if (!alive.lock()) return;
        // A copy an older version left in the plain file goes with the first change.
        if (outcome) outcome = store_.remove(key);
        else if (secretChanges_[key] == change) {
            if (previous) secretValues_[key] = *previous;
            else secretValues_.erase(key);
        }
        // Only a late failure is logged here; one that came at once is returned to the caller
        // instead.
        if (*late && !outcome) persistenceServiceLog.warning(QStringLiteral("Could not keep %1 in %2").arg(key, secrets_->name()), outcome.error().message);
        *answer = std::move(outcome);
    };
    if (value) secrets_->write(key, *value, done);
    else secrets_->remove(key, done);
    // The file store has answered by now, so its real outcome is returned. The keyring answers
    // later: the caller gets success, and a failure shows up in the log and in the restored value.
    if (*answer) return **answer;
    *late = true;
    return {};
}

QString PersistenceService::getShowToken() const { return store().getString(keys::showToken).value_or(QString()); }

// Gives a default-constructed context while the secrets are not loaded, and also when the stored
// one is missing or damaged. Code that needs the real identity should wait through
// whenSecretsLoaded.
StoredSecurityContext PersistenceService::getSecurityContext() const {
    QM_ASSERT_APP_THREAD();
    const std::optional<QString> text = secret(keys::securityContext);
    return text ? decodeSecurityContext(*text).value_or(StoredSecurityContext{}) : StoredSecurityContext{};
}

Status PersistenceService::setSecurityContext(const StoredSecurityContext& context) {
    QM_ASSERT_APP_THREAD();
    return setSecret(keys::securityContext, storedJsonText(toJson(context)));
}

ColorMode PersistenceService::getColorMode() const {
    // Two cases end in blue: no entry, and a name that is not in the table, such as "magenta".
    return parseColorMode(store().getString(keys::color).value_or(QString())).value_or(ColorMode::blue);
}

Status PersistenceService::setColorMode(ColorMode mode) { return store().setString(keys::color, enumName(mode)); }

ThemeMode PersistenceService::getTheme() const {
    return parseThemeMode(store().getString(keys::theme).value_or(QString())).value_or(ThemeMode::system);
}

Status PersistenceService::setTheme(ThemeMode mode) { return store().setString(keys::theme, enumName(mode)); }

// No entry and an unknown tag look the same to the caller.
std::optional<AppLocale> PersistenceService::getLocale() const {
    const std::optional<QString> tag = store().getString(keys::locale);
    return tag ? localeWithTag(*tag) : std::nullopt;
}

Status PersistenceService::setLocale(std::optional<AppLocale> locale) {
    // Removing the entry, rather than storing a value for it, is what makes the next initialize
    // use the device's locale.
    if (!locale) return store().remove(keys::locale);
    return store().setString(keys::locale, languageTag(*locale));
}

std::optional<QString> PersistenceService::getAlias() const { return store().getString(keys::alias); }
Status PersistenceService::setAlias(const QString& alias) { return store().setString(keys::alias, alias); }

int PersistenceService::getPort() const {
    return static_cast<int>(store().getInt(keys::port).value_or(kDefaultPort));
}

Status PersistenceService::setPort(int port) { return store().setInt(keys::port, port); }

bool PersistenceService::isHttps() const { return boolOr(keys::https, false); }
Status PersistenceService::setHttps(bool https) { return store().setBool(keys::https, https); }

QString PersistenceService::getMulticastGroup() const {
    return store().getString(keys::multicastGroup).value_or(kDefaultMulticastGroup);
}

Status PersistenceService::setMulticastGroup(const QString& group) {
    return store().setString(keys::multicastGroup, group);
}

std::optional<QString> PersistenceService::getDestination() const { return store().getString(keys::destination); }

Status PersistenceService::setDestination(const std::optional<QString>& destination) {
    // No destination is stored as no entry, which getDestination gives back as none.
    if (!destination) return store().remove(keys::destination);
    return store().setString(keys::destination, *destination);
}

bool PersistenceService::isSaveToGallery() const { return boolOr(keys::saveToGallery, false); }
Status PersistenceService::setSaveToGallery(bool value) { return store().setBool(keys::saveToGallery, value); }
bool PersistenceService::isSaveToHistory() const { return boolOr(keys::saveToHistory, true); }
bool PersistenceService::isQuickSave() const { return boolOr(keys::quickSave, false); }
Status PersistenceService::setQuickSave(bool value) { return store().setBool(keys::quickSave, value); }
bool PersistenceService::isMinimizeToTray() const { return boolOr(keys::minimizeToTray, true); }
Status PersistenceService::setMinimizeToTray(bool value) { return store().setBool(keys::minimizeToTray, value); }
bool PersistenceService::isLaunchAtStartup() const { return boolOr(keys::launchAtStartup, false); }
Status PersistenceService::setLaunchAtStartup(bool value) { return store().setBool(keys::launchAtStartup, value); }

bool PersistenceService::isAutoStartLaunchMinimized() const {
    return boolOr(keys::autoStartLaunchMinimized, false);
}

Status PersistenceService::setAutoStartLaunchMinimized(bool value) {
    return store().setBool(keys::autoStartLaunchMinimized, value);
}

SendMode PersistenceService::getSendMode() const {
    return parseSendMode(store().getString(keys::sendMode).value_or(QString())).value_or(SendMode::single);
}

bool PersistenceService::getSaveWindowPlacement() const {
    // When this check fails the answer is false whatever is stored. The setter still stores the
    // choice, so it counts again in a session where the check passes.
    if (!checkPlatformIsNotWaylandDesktop()) return false;
    return boolOr(keys::saveWindowPlacement, true);
}

Status PersistenceService::setSaveWindowPlacement(bool value) {
    return store().setBool(keys::saveWindowPlacement, value);
}

bool PersistenceService::getEnableAnimations() const { return boolOr(keys::enableAnimations, true); }
Status PersistenceService::setEnableAnimations(bool value) { return store().setBool(keys::enableAnimations, value); }

std::optional<DeviceType> PersistenceService::getDeviceType() const {
    const std::optional<QString> name = store().getString(keys::deviceType);
    return name ? parseDeviceType(*name) : std::nullopt;
}

std::optional<QString> PersistenceService::getDeviceModel() const { return store().getString(keys::deviceModel); }
bool PersistenceService::isAutoAcceptConnect() const { return boolOr(keys::autoAcceptConnect, false); }
bool PersistenceService::isAccountOpen() const { return boolOr(keys::accountOpen, true); }
bool PersistenceService::autoSyncClipboard() const { return boolOr(keys::autoSyncClipboard, false); }

Status PersistenceService::setAutoSyncClipboard(bool value) {
    // The listener hears of the value only after it has been stored, so a failed write is not
    // announced. It is also called when the value is the same as before.
    if (Status stored = store().setBool(keys::autoSyncClipboard, value); !stored) return stored;
    if (autoSyncClipboardChanged_) autoSyncClipboardChanged_(value);
    return {};
}

bool PersistenceService::isSystemContextMenusOpened() const { return boolOr(keys::openSystemContextMenus, true); }

// Has three states: none means no answer was ever stored, which callers can tell from false.
std::optional<bool> PersistenceService::isAgreement() const { return store().getBool(keys::agreement); }
Status PersistenceService::setAgreement() { return store().setBool(keys::agreement, true); }
bool PersistenceService::isCameraPermissionAgreed() const { return boolOr(keys::cameraPermissionAgreed, false); }
Status PersistenceService::setCameraPermissionAgreed() { return store().setBool(keys::cameraPermissionAgreed, true); }

// Size and position are each set only when both halves are stored. A width of 800 without a height
// leaves the size unset, while the position can still be given.
WindowDimensions PersistenceService::getWindowLastDimensions() const {
    WindowDimensions dimensions;
    const std::optional<double> width = store().getDouble(keys::windowWidth);
    const std::optional<double> height = store().getDouble(keys::windowHeight);
    if (width && height) dimensions.size = QSizeF(*width, *height);
    const std::optional<double> x = store().getDouble(keys::windowOffsetX);
    const std::optional<double> y = store().getDouble(keys::windowOffsetY);
    if (x && y) dimensions.position = QPointF(*x, *y);
    return dimensions;
}

Status PersistenceService::setWindowOffsetX(double value) { return store().setDouble(keys::windowOffsetX, value); }
Status PersistenceService::setWindowOffsetY(double value) { return store().setDouble(keys::windowOffsetY, value); }
Status PersistenceService::setWindowWidth(double value) { return store().setDouble(keys::windowWidth, value); }
Status PersistenceService::setWindowHeight(double value) { return store().setDouble(keys::windowHeight, value); }

// Decodes the list on first use and keeps it for the life of the service. `devices` and `texts`
// run in parallel, the same index meaning the same device, so a change to one must be made to the
// other.
PersistenceService::DeviceHistory& PersistenceService::deviceHistory() const {
    if (deviceHistory_) return *deviceHistory_;
    DeviceHistory history;
    // A list written before it was bounded: only its newest part is read, so a start stays quick.
    const QStringList stored = store_.getStringList(keys::deviceHistory).value_or(QStringList());
    // The newest entries are at the end. With a limit of 50 and 60 stored, 60 - 50 = 10 skips the
    // ten oldest; a shorter list gives a negative number, which becomes 0 and skips nothing.
    for (const QString& text : stored.mid(std::max<qsizetype>(0, stored.size() - kMaxStoredDevices))) {
        const std::optional<Device> device = decodeStoredRecord<Device>(text, keys::deviceHistory);
        // Skipped in both lists so that their indexes still match. The entry disappears from the
        // file with the next change to the history.
        if (!device) continue;
        history.devices.push_back(*device);
        history.texts.append(text);
    }
    return deviceHistory_.emplace(std::move(history));
}

std::vector<Device> PersistenceService::getDevices() const {
    QM_ASSERT_APP_THREAD();
    return deviceHistory().devices;
}

// Hands the whole list to the store's memory without writing the file. A timer already running is
// not restarted, so steady changes cannot put the write off again and again.
void PersistenceService::stageDeviceHistory() {
    store_.setStringListUnwritten(keys::deviceHistory, deviceHistory().texts);
    if (!deviceHistoryWrite_.isActive()) deviceHistoryWrite_.start();
}

// The timer is stopped because this write already covers what it was waiting to write.
Status PersistenceService::flush() {
    deviceHistoryWrite_.stop();
    return store().flush();
}

// Puts the device at the end of the list, as the newest, replacing an entry for the same device.
// Success means the change is in memory; the file follows by the timer.
Status PersistenceService::setDevice(const Device& device) {
    QM_ASSERT_APP_THREAD();
    DeviceHistory& history = deviceHistory();
    const QString text = storedJsonText(device.toJson());
    const auto stored = std::find_if(history.devices.begin(), history.devices.end(),
                                     [&](const Device& candidate) { return candidate.isSameDevice(device); });
    // Worked out before the erase below, which makes the iterator invalid; `texts` still needs the
    // position afterwards.
    const auto index = stored - history.devices.begin();
    // Discovery registers the same peers over and over; an unchanged list is not written again.
    if (stored != history.devices.end() && index + 1 == qsizetype(history.devices.size()) && history.texts[index] == text)
        return {};
    // Removing and appending moves a known device to the end: B seen again in A, B, C gives A, C,
    // B.
    if (stored != history.devices.end()) {
        history.devices.erase(stored);
        history.texts.removeAt(index);
    }
    history.devices.push_back(device);
    history.texts.append(text);
    // At most one entry was added to a list within the limit, so dropping the single oldest is
    // enough.
    if (qsizetype(history.devices.size()) > kMaxStoredDevices) {
        history.devices.erase(history.devices.begin());
        history.texts.removeFirst();
    }
    stageDeviceHistory();
    return {};
}

Status PersistenceService::removeDevice(const Device& device) {
    QM_ASSERT_APP_THREAD();
    DeviceHistory& history = deviceHistory();
    const auto stored = std::find_if(history.devices.begin(), history.devices.end(),
                                     [&](const Device& candidate) { return candidate.isSameDevice(device); });
    // An unknown device is not an error, and nothing is scheduled for writing.
    if (stored == history.devices.end()) return {};
    // The text goes first because its index is taken from `stored`, which the next line makes
    // invalid.
    history.texts.removeAt(stored - history.devices.begin());
    history.devices.erase(stored);
    stageDeviceHistory();
    return {};
}

// The entries are returned as stored, without decoding, so a damaged one reaches the caller; the
// same holds for the receive history.
QStringList PersistenceService::getSendHistory() const {
    return store().getStringList(keys::sendHistory).value_or(QStringList());
}

QStringList PersistenceService::getReceiveHistory() const {
    return store().getStringList(keys::receiveHistory).value_or(QStringList());
}

}  // namespace qm
