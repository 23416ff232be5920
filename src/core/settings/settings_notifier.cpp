/*
 * Holds the settings as one `SettingsState` and keeps it in step with the stored preferences. The
 * constructor fills the state through `readSettingsState`; after that each setter stores its value
 * first and hands the outcome to `publishIfStored`, which updates the state only when storing
 * succeeded. The persistence service is used by reference and has to outlive the notifier.
 */
#include "core/settings/settings_notifier.h"

#include "core/settings/persistence_service.h"

namespace qm {

// Builds the whole state from the service's getters, which answer from memory. A new setting needs
// its line here as well as a setter below: without it the state would begin with the default of
// `SettingsState`, whatever is stored.
SettingsState readSettingsState(const PersistenceService& persistence, const QString& defaultAlias) {
    SettingsState state;
    state.showToken = persistence.getShowToken();
    // The default only fills the gap in the state and is not stored, so a later start may pass
    // another one and show that.
    state.alias = persistence.getAlias().value_or(defaultAlias);
    state.theme = persistence.getTheme();
    state.colorMode = persistence.getColorMode();
    state.locale = persistence.getLocale();
    state.port = persistence.getPort();
    state.multicastGroup = persistence.getMulticastGroup();
    state.destination = persistence.getDestination();
    state.saveToGallery = persistence.isSaveToGallery();
    state.saveToHistory = persistence.isSaveToHistory();
    state.quickSave = persistence.isQuickSave();
    state.minimizeToTray = persistence.isMinimizeToTray();
    state.launchAtStartup = persistence.isLaunchAtStartup();
    state.autoStartLaunchMinimized = persistence.isAutoStartLaunchMinimized();
    state.https = persistence.isHttps();
    state.sendMode = persistence.getSendMode();
    state.saveWindowPlacement = persistence.getSaveWindowPlacement();
    state.enableAnimations = persistence.getEnableAnimations();
    state.deviceType = persistence.getDeviceType();
    state.deviceModel = persistence.getDeviceModel();
    state.autoAcceptConnect = persistence.isAutoAcceptConnect();
    state.accountOpen = persistence.isAccountOpen();
    state.autoSyncClipboard = persistence.autoSyncClipboard();
    state.openSystemContextMenus = persistence.isSystemContextMenusOpened();
    return state;
}

// The base class is initialized before the members, so the state must be read through the
// parameter: `persistence_` is not bound yet at that point.
SettingsNotifier::SettingsNotifier(PersistenceService& persistence, const QString& defaultAlias, QObject* parent)
    : Notifier<SettingsState>(readSettingsState(persistence, defaultAlias), parent), persistence_(persistence) {}

// Defined in this source file, so only the setters here can instantiate it. They pass lambdas that
// capture their arguments by reference, so `change` must run before this returns and must not be
// kept for later.
template <typename Change>
Status SettingsNotifier::publishIfStored(const Status& stored, Change&& change) {
    // A refused write leaves the state alone: if storing port 53400 fails while the state holds
    // 53317, the caller gets the error and the state still says 53317.
    if (!stored) return stored;
    // The current state is read-only here; the change is applied through `copyWith`, and its
    // result becomes the new state.
    update([&](const SettingsState& current) { return current.copyWith(change); });
    return {};
}

Status SettingsNotifier::setAlias(const QString& alias) {
    // The storing call is an argument, so it has finished before `publishIfStored` begins: whoever
    // hears of the new alias can already read it from the service.
    return publishIfStored(persistence_.setAlias(alias), [&](SettingsState& s) { s.alias = alias; });
}

Status SettingsNotifier::setTheme(ThemeMode theme) {
    return publishIfStored(persistence_.setTheme(theme), [&](SettingsState& s) { s.theme = theme; });
}

Status SettingsNotifier::setColorMode(ColorMode mode) {
    return publishIfStored(persistence_.setColorMode(mode), [&](SettingsState& s) { s.colorMode = mode; });
}

Status SettingsNotifier::setLocale(std::optional<AppLocale> locale) {
    // None is a valid choice here: it removes the stored key and is published as none, not
    // replaced by some concrete locale.
    return publishIfStored(persistence_.setLocale(locale), [&](SettingsState& s) { s.locale = locale; });
}

Status SettingsNotifier::setPort(int port) {
    return publishIfStored(persistence_.setPort(port), [&](SettingsState& s) { s.port = port; });
}

Status SettingsNotifier::setMulticastGroup(const QString& group) {
    return publishIfStored(persistence_.setMulticastGroup(group), [&](SettingsState& s) { s.multicastGroup = group; });
}

Status SettingsNotifier::setDestination(const std::optional<QString>& destination) {
    // As with the locale, none clears the stored destination and the state then holds none too.
    return publishIfStored(persistence_.setDestination(destination),
                           [&](SettingsState& s) { s.destination = destination; });
}

Status SettingsNotifier::setSaveToGallery(bool value) {
    return publishIfStored(persistence_.setSaveToGallery(value), [&](SettingsState& s) { s.saveToGallery = value; });
}

Status SettingsNotifier::setQuickSave(bool value) {
    return publishIfStored(persistence_.setQuickSave(value), [&](SettingsState& s) { s.quickSave = value; });
}

Status SettingsNotifier::setMinimizeToTray(bool value) {
    return publishIfStored(persistence_.setMinimizeToTray(value), [&](SettingsState& s) { s.minimizeToTray = value; });
}

Status SettingsNotifier::setLaunchAtStartup(bool value) {
    return publishIfStored(persistence_.setLaunchAtStartup(value),
                           [&](SettingsState& s) { s.launchAtStartup = value; });
}

Status SettingsNotifier::setAutoStartLaunchMinimized(bool value) {
    return publishIfStored(persistence_.setAutoStartLaunchMinimized(value),
                           [&](SettingsState& s) { s.autoStartLaunchMinimized = value; });
}

Status SettingsNotifier::setHttps(bool value) {
    return publishIfStored(persistence_.setHttps(value), [&](SettingsState& s) { s.https = value; });
}

Status SettingsNotifier::setSaveWindowPlacement(bool value) {
    return publishIfStored(persistence_.setSaveWindowPlacement(value),
                           [&](SettingsState& s) { s.saveWindowPlacement = value; });
}

Status SettingsNotifier::setEnableAnimations(bool value) {
    return publishIfStored(persistence_.setEnableAnimations(value),
                           [&](SettingsState& s) { s.enableAnimations = value; });
}

Status SettingsNotifier::setAutoSyncClipboard(bool value) {
    // The service tells its clipboard hook while storing, which is before the state changes. The
    // hook therefore has to go by the value it is given, as this state still holds the old flag at
    // that moment.
    return publishIfStored(persistence_.setAutoSyncClipboard(value),
                           [&](SettingsState& s) { s.autoSyncClipboard = value; });
}

}  // namespace qm
