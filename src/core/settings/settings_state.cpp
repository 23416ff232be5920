/*
 * Turns a settings record into one line of text. A set of `text` overloads writes one value each,
 * picked by the field's type at compile time, and `toString` labels the results and joins them.
 * Strings go in as they are, without quotes or escapes, so a comma inside an alias looks like a
 * separator between fields.
 */
#include "core/settings/settings_state.h"

#include <QStringList>

namespace qm {
namespace {

QString text(const QString& value) { return value; }
// Being an exact match for bool, this keeps flags from printing as 1 or 0 through the int
// overload.
QString text(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
QString text(int value) { return QString::number(value); }
QString text(ThemeMode value) { return QStringLiteral("ThemeMode.") + enumName(value); }
QString text(ColorMode value) { return QStringLiteral("ColorMode.") + enumName(value); }
QString text(SendMode value) { return QStringLiteral("SendMode.") + enumName(value); }
QString text(DeviceType value) { return QStringLiteral("DeviceType.") + enumName(value); }
QString text(AppLocale value) { return QStringLiteral("AppLocale.") + languageTag(value); }

// Has to follow the plain overloads: for a QString, `text(*value)` finds only what is declared
// above this point. An unset locale gives "locale: null".
template <typename T>
QString text(const std::optional<T>& value) {
    return value ? text(*value) : QStringLiteral("null");
}

}  // namespace

QString SettingsState::toString() const {
    // Kept by hand: a new field joins the defaulted comparison by itself, but appears in the text
    // only once it is added here.
    const QStringList fields{
        QStringLiteral("showToken: ") + text(showToken),
        QStringLiteral("alias: ") + text(alias),
        QStringLiteral("theme: ") + text(theme),
        QStringLiteral("colorMode: ") + text(colorMode),
        QStringLiteral("locale: ") + text(locale),
        QStringLiteral("port: ") + text(port),
        QStringLiteral("multicastGroup: ") + text(multicastGroup),
        QStringLiteral("destination: ") + text(destination),
        QStringLiteral("saveToGallery: ") + text(saveToGallery),
        QStringLiteral("saveToHistory: ") + text(saveToHistory),
        QStringLiteral("quickSave: ") + text(quickSave),
        QStringLiteral("minimizeToTray: ") + text(minimizeToTray),
        QStringLiteral("launchAtStartup: ") + text(launchAtStartup),
        QStringLiteral("autoStartLaunchMinimized: ") + text(autoStartLaunchMinimized),
        QStringLiteral("https: ") + text(https),
        QStringLiteral("sendMode: ") + text(sendMode),
        QStringLiteral("saveWindowPlacement: ") + text(saveWindowPlacement),
        QStringLiteral("enableAnimations: ") + text(enableAnimations),
        QStringLiteral("deviceType: ") + text(deviceType),
        QStringLiteral("deviceModel: ") + text(deviceModel),
        QStringLiteral("autoAcceptConnect: ") + text(autoAcceptConnect),
        QStringLiteral("accountOpen: ") + text(accountOpen),
        QStringLiteral("autoSyncClipboard: ") + text(autoSyncClipboard),
        QStringLiteral("openSystemContextMenus: ") + text(openSystemContextMenus),
    };
    return QStringLiteral("SettingsState(") + fields.join(QStringLiteral(", ")) + QStringLiteral(")");
}

}  // namespace qm
