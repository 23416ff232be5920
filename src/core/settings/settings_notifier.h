#pragma once

#include "core/foundation/notifier.h"
#include "core/foundation/result.h"
#include "core/settings/settings_state.h"

namespace qm {

class PersistenceService;

// Holds the settings record built from the store and replaces it when a setting changes through
// it. Each setter writes the store first; only when that succeeded is the record replaced, with
// just its own field changed. Values written to the store by other parts are not picked up.
class SettingsNotifier : public Notifier<SettingsState> {
public:
    // `defaultAlias` stands in for the alias while the store holds none.
    SettingsNotifier(PersistenceService& persistence, const QString& defaultAlias, QObject* parent = nullptr);

    Status setAlias(const QString& alias);
    Status setTheme(ThemeMode theme);
    Status setColorMode(ColorMode mode);
    Status setLocale(std::optional<AppLocale> locale);
    Status setPort(int port);
    Status setMulticastGroup(const QString& group);
    Status setDestination(const std::optional<QString>& destination);
    Status setSaveToGallery(bool value);
    Status setQuickSave(bool value);
    Status setMinimizeToTray(bool value);
    Status setLaunchAtStartup(bool value);
    Status setAutoStartLaunchMinimized(bool value);
    Status setHttps(bool value);
    Status setSaveWindowPlacement(bool value);
    Status setEnableAnimations(bool value);
    Status setAutoSyncClipboard(bool value);

private:
    // Publishes `change` applied to the current record once `stored` reports success.
    template <typename Change>
    Status publishIfStored(const Status& stored, Change&& change);

    PersistenceService& persistence_;
};

// The settings record exactly as the store holds it now.
SettingsState readSettingsState(const PersistenceService& persistence, const QString& defaultAlias);

}  // namespace qm
