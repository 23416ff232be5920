/*
 * Builds the main settings screen, a scrolling column of three cards, and carries out what its
 * rows ask for. The constructor subscribes to the settings and the update data and then starts the
 * view; build() makes the widgets from the state at that moment. Switch callbacks write to the
 * settings notifier and leave their own row alone, so a stored change reaches the screen through a
 * rebuild. Work outside the settings store goes through the callbacks in services_, each of which
 * may be empty and is tested before it is called.
 */
#include "ui/settings/settings_tab.h"

#include "core/foundation/file_paths.h"
#include "core/foundation/logger.h"
#include "core/i18n/translations.h"
#include "core/settings/settings_notifier.h"
#include "ui/settings/entry_colors.h"
#include "ui/settings/network_settings_page.h"
#include "ui/settings/settings_widgets.h"
#include "ui/settings/theme_settings_page.h"
#include "ui/views/theme_colors.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qm {
namespace {

const Logger settingsTabLog(QStringLiteral("SettingsTab"));


}  // namespace

// The parameter has been moved from by the time the body runs, so both sources are read from
// services_. start() comes last and is called here rather than by the base class, because a
// virtual call made while the base is being constructed would not reach this class's build().
SettingsTab::SettingsTab(SettingsScreenServices services, QWidget* parent)
    : RebuildingView(parent), services_(std::move(services)) {
    rebuildOn(services_.settings);
    rebuildOn(services_.appUpdate);
    start();
}

// The references to the strings and the settings serve only this call. The tile callbacks run
// later, so they capture the notifier pointer or this instead, and look up page titles afresh
// through t().
QWidget* SettingsTab::build(QWidget* parent) {
    const Strings& strings = t();
    const auto& main = strings.settingsScreens.main;
    const SettingsState& settings = services_.settings->state();
    SettingsNotifier* notifier = services_.settings;
    QVBoxLayout* column = nullptr;
    QWidget* page = makeSettingsScroll(parent, column);
    // makeSettingsScroll() returns the scroll area and hands out only the column. The widget the
    // column lies in is the right parent for the sections, and it is reached through the layout.
    QWidget* body = column->parentWidget();
    setAccessibleName(strings.general.settings());
    column->addWidget(makeLeadLine(main.lead(), body));

    auto* common = new SettingsSection(IconKind::settings, strings.general.commonSettings(), body);
    // The result of the store is dropped on purpose: the switch does not move by itself, so after
    // a failed write it still shows the stored value.
    common->addTile(makeSwitchTile(QStringLiteral("quickSave"), strings.settingsTab.receive.quickSave(),
                                   main.quickSaveHint(), settings.quickSave,
                                   [notifier](bool on) { (void)notifier->setQuickSave(on); }, common));
    if (checkPlatformWithFileSystem(services_.platform)) {
        // The folder received files really go to, named in full.
        const Result<QString> fallback = getDefaultDestinationDirectory();
        // A custom folder wins, then the system's default folder, then the plain translated word
        // if the default cannot be found. The default is looked up even when a custom folder is
        // set, since value_or() takes its argument already evaluated.
        const QString subtitle =
            settings.destination.value_or(fallback ? *fallback : strings.settingsTab.receive.downloads());
        common->addTile(makeNavigationTile(QStringLiteral("destination"), IconKind::folder, themeColors(body).primary,
                                           strings.settingsTab.receive.destination(), subtitle,
                                           [this] { handleDestination(); }, common));
    }
    if (checkPlatformIsMobile(services_.platform)) {
        common->addTile(makeSwitchTile(QStringLiteral("saveToGallery"), strings.general.autoSaveToGallery(),
                                       main.saveToGalleryHint(), settings.saveToGallery,
                                       [notifier](bool on) { (void)notifier->setSaveToGallery(on); }, common));
    }
    if (checkPlatformHasTray(services_.platform)) {
        SettingTile* tray = makeSwitchTile(QStringLiteral("minimizeToTray"), strings.settingsTab.general.minimizeToTray(),
                                           strings.settingsScreens.theme.minimizeToTrayHint(), settings.minimizeToTray,
                                           [notifier](bool on) { (void)notifier->setMinimizeToTray(on); }, common);
        // A platform that has a tray in general may lack one in this session, so the row stays but
        // is switched off with the reason. If no trayAvailable callback is given, the tray counts
        // as present.
        if (services_.trayAvailable && !services_.trayAvailable())
            disableSwitchTile(tray, strings.settingsTab.general.noTray());
        common->addTile(tray);
    }
    common->addTile(makeSwitchTile(QStringLiteral("autoSyncClipboard"), strings.general.allowAutoSyncClipboard(),
                                   main.autoSyncClipboardHint(), settings.autoSyncClipboard,
                                   [this, notifier](bool on) {
                                       // Stored first, applied second: if the write fails the
                                       // watcher is left as it was, and so keeps matching the
                                       // stored value.
                                       if (!notifier->setAutoSyncClipboard(on).ok()) return;
                                       if (services_.setClipboardWatching) services_.setClipboardWatching(on);
                                   },
                                   common));
    common->addTile(makeLanguageTile(services_, common));
    column->addWidget(common);

    auto* advanced = new SettingsSection(IconKind::settings, main.advanced(), body);
    advanced->addTile(makeNavigationTile(QStringLiteral("networkSettings"), IconKind::wifi, kEntryBlue,
                                         strings.general.networkSettings(), strings.settingsScreens.network.lead(),
                                         [this] {
                                             // The entries are registered first; the page opens whatever that gives.
                                             if (services_.registerContextMenus && !services_.registerContextMenus()) {
                                                 settingsTabLog.warning(QStringLiteral("the context menu entries were not registered"));
                                             }
                                             // The page is created only once push is known to be
                                             // set, so no page is left without an owner. The title
                                             // is passed as a function, which gives the text in
                                             // the language current when it is called.
                                             if (services_.push) services_.push(new NetworkSettingsPage(services_), [] { return t().general.networkSettings(); });
                                         },
                                         advanced));
    advanced->addTile(makeNavigationTile(QStringLiteral("themeSettings"), IconKind::image, kEntryPurple,
                                         strings.general.themeSettings(), strings.settingsScreens.theme.lead(),
                                         [this] {
                                             if (services_.push) services_.push(new ThemeSettingsPage(services_), [] { return t().general.themeSettings(); });
                                         },
                                         advanced));
    column->addWidget(advanced);

    auto* about = new SettingsSection(IconKind::info, strings.general.about(), body);
    // Missing update data and an empty update state both count as no new version. The row then
    // shows its ordinary hint, and the empty badge text makes makeNavigationTile() leave the badge
    // out.
    const bool newVersion = services_.appUpdate && services_.appUpdate->state().has_value();
    about->addTile(makeNavigationTile(QStringLiteral("about"), IconKind::info, kEntryOrange, strings.general.about(),
                                      newVersion ? main.newVersionAvailable() : main.aboutHint(),
                                      [this] {
                                          if (services_.openAboutSettings) services_.openAboutSettings();
                                      },
                                      about, newVersion ? main.newVersionBadge() : QString()));
    column->addWidget(about);
    // The stretch takes up spare height, which keeps the cards at the top when the window is
    // taller than they are.
    column->addStretch(1);
    return page;
}

// Going from one custom folder to another takes two taps: the first clears the stored folder and
// returns, the second finds none stored and opens the picker.
void SettingsTab::handleDestination() {
    // Desktop systems need no storage permission; this build runs only on them.
    if (services_.settings->state().destination) {
        (void)services_.settings->setDestination(std::nullopt);
        return;
    }
    if (!services_.pickDirectory) return;
    // There are three outcomes: an error, which is logged; success without a folder, which changes
    // nothing; and success with a folder, which is stored. That is why the value is unwrapped
    // twice below.
    const Result<std::optional<QString>> picked = services_.pickDirectory(this);
    if (!picked) {
        settingsTabLog.warning(QStringLiteral("cannot pick a folder"), picked.error().message);
        return;
    }
    if (*picked) (void)services_.settings->setDestination(**picked);
}

}  // namespace qm
