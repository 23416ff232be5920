/*
 * Builds the appearance and behaviour page and the language list, and supplies the display names
 * and the language entry that the main settings screen uses too. Both pages subscribe to the
 * settings and are rebuilt from the stored record, so their handlers only store a value and do not
 * update rows. Theme and colour are picked in a dialog that answers with an index into the mode
 * arrays, which also supply its labels. The order of storing and applying differs: a language is
 * stored before it is applied, while launching at startup is set up in the system before it is
 * stored.
 */
#include "ui/settings/theme_settings_page.h"

#include "core/i18n/locale_settings.h"
#include "core/i18n/translations.h"
#include "core/settings/settings_notifier.h"
#include "ui/settings/choice_dialog.h"
#include "ui/settings/entry_colors.h"
#include "ui/settings/settings_widgets.h"
#include "ui/views/responsive.h"
#include "ui/views/setting_tile.h"
#include "ui/views/theme_colors.h"
#include "ui/views/toggle_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <array>

namespace qm {
namespace {

// The order here is the order of the rows in the dialog. The index serves only while choosing and
// the mode itself is what gets stored, so reordering does not change a saved choice.
constexpr std::array kThemeModes{ThemeMode::system, ThemeMode::light, ThemeMode::dark};
// A new colour needs an entry here as well as a case in humanName(). Without the entry it could
// not be picked, and if it were stored, the dialog would open on the first row.
constexpr std::array kColorModes{ColorMode::system, ColorMode::blue,   ColorMode::green, ColorMode::purple,
                                 ColorMode::orange, ColorMode::pink,   ColorMode::red,   ColorMode::teal,
                                 ColorMode::cyan,   ColorMode::indigo, ColorMode::amber, ColorMode::gray};
constexpr int kOverlayRestyleDelayMs = 500;

// Gives the row to preselect, such as 2 for ThemeMode::dark. A mode missing from the array gives
// 0, the system entry in both arrays, so the dialog gets a valid index in any case.
template <typename Mode, size_t N>
int indexOf(const std::array<Mode, N>& modes, Mode mode) {
    for (size_t i = 0; i < N; ++i) {
        if (modes[i] == mode) return static_cast<int>(i);
    }
    return 0;
}

// A row that opens a choice: title, subtitle, the current choice in a chip and a chevron.
SettingTile* choiceTile(const QString& objectName, const QString& title, const QString& subtitle, const QString& value, std::function<void()> onTap, QWidget* parent) {
    auto* trailing = new QWidget;
    auto* row = new QHBoxLayout(trailing);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(makeValueChip(value, trailing));
    row->addWidget(makeChevron(parent));
    // The chip and the chevron must not catch clicks meant for the tile around them.
    trailing->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* tile = new SettingTile(std::nullopt, {}, title, subtitle, trailing, parent);
    tile->setObjectName(objectName);
    tile->setAccessibleName(title);
    // Screen readers get the current choice as the description, not the subtitle, because the chip
    // that shows it is a separate label inside the row.
    tile->setAccessibleDescription(value);
    QObject::connect(tile, &QAbstractButton::clicked, tile, std::move(onTap));
    return tile;
}

// Gives the index of the chosen row, or nothing if no choice was made. A choose callback in the
// services takes the place of the built-in dialog. Labels and spoken names are matched by
// position, so both lists need the same order.
std::optional<int> askChoice(const SettingsScreenServices& services, QWidget* context, const QString& title,
                             const QStringList& labels, const QStringList& spokenNames, int current) {
    if (services.choose) return services.choose(context, title, labels, spokenNames, current);
    return ChoiceDialog::choose(context, title, labels, spokenNames, current);
}

}  // namespace

// There is no default case, so a compiler can warn when a new mode is left out. The empty text
// after the switch is reached only by a value outside the named ones.
QString humanName(ThemeMode mode) {
    switch (mode) {
    case ThemeMode::system: return t().general.system();
    case ThemeMode::light: return t().general.light();
    case ThemeMode::dark: return t().general.dark();
    }
    return {};
}

QString humanName(ColorMode mode) {
    const auto& colors = t().settingsScreens.colors;
    switch (mode) {
    case ColorMode::system: return t().general.system();
    case ColorMode::blue: return colors.blue();
    case ColorMode::green: return colors.green();
    case ColorMode::purple: return colors.purple();
    case ColorMode::orange: return colors.orange();
    case ColorMode::pink: return colors.pink();
    case ColorMode::red: return colors.red();
    case ColorMode::teal: return colors.teal();
    case ColorMode::cyan: return colors.cyan();
    case ColorMode::indigo: return colors.indigo();
    case ColorMode::amber: return colors.amber();
    case ColorMode::gray: return colors.gray();
    }
    return {};
}

// Looks the name up in the translations of the given language instead of t(), which would answer
// in the current one.
QString humanName(AppLocale locale) { return LocaleSettings::instance().translations(locale).locale(); }

ThemeSettingsPage::ThemeSettingsPage(SettingsScreenServices services, QWidget* parent)
    : RebuildingView(parent), services_(std::move(services)) {
    rebuildOn(services_.settings);
    start();
}

// The tap handler keeps its own copy of the services, because the reference passed in need not
// outlive this call. With no language stored, the subtitle is the text for following the system.
SettingTile* makeLanguageTile(const SettingsScreenServices& services, QWidget* parent) {
    const Strings& strings = t();
    const std::optional<AppLocale> chosen = services.settings->state().locale;
    SettingTile* language = makeNavigationTile(
        QStringLiteral("language"), IconKind::web, themeColors(parent).primary, strings.general.language(),
        chosen ? humanName(*chosen) : strings.settingsTab.general.languageOptions.system(),
        [services] {
            if (services.push) services.push(new LanguagePage(services), [] { return t().general.language(); });
        },
        parent);
    language->setAccessibleName(strings.general.language());
    return language;
}

// Which rows appear depends on the platform, on callbacks that are asked during the build and, for
// one row, on another setting.
QWidget* ThemeSettingsPage::build(QWidget* parent) {
    const Strings& strings = t();
    const auto& theme = strings.settingsScreens.theme;
    const SettingsState& settings = services_.settings->state();
    SettingsNotifier* notifier = services_.settings;
    setAccessibleName(strings.general.themeSettings());
    QVBoxLayout* column = nullptr;
    QWidget* page = makeSettingsScroll(parent, column);
    QWidget* body = column->parentWidget();
    column->addWidget(makeLeadLine(theme.lead(), body));

    auto* looks = new SettingsSection(IconKind::image, theme.appearance(), body);
    looks->addTile(choiceTile(QStringLiteral("theme"), strings.settingsScreens.brightness(),
                              theme.brightnessHint(), humanName(settings.theme), [this] { chooseTheme(); }, looks));
    looks->addTile(choiceTile(QStringLiteral("color"), strings.settingsScreens.color(),
                              theme.colorHint(), humanName(settings.colorMode), [this] { chooseColor(); }, looks));
    looks->addTile(makeLanguageTile(services_, looks));
    column->addWidget(looks);

    auto* behaviour = new SettingsSection(IconKind::settings, theme.behaviour(), body);
    const Platform platform = services_.platform;
    // Captures the locals by reference, which works because it is called only within this build.
    // The onChanged functions passed to it live on in the tiles and therefore capture only the
    // notifier or this.
    const auto addSwitch = [&](const QString& name, const QString& title, const QString& subtitle,
                               bool value, std::function<void(bool)> onChanged) {
        SettingTile* tile = makeSwitchTile(name, title, subtitle, value, std::move(onChanged), behaviour);
        switchOf(tile)->setAccessibleName(title);
        behaviour->addTile(tile);
    };
    // Wayland does not let an application place its own windows, so a saved position could not be
    // restored there. Without the callback the desktop is taken not to be Wayland, and the row is
    // shown.
    if (checkPlatformIsDesktop(platform) && (!services_.notWaylandDesktop || services_.notWaylandDesktop())) {
        addSwitch(QStringLiteral("saveWindowPlacement"), strings.settingsScreens.saveWindowPlacement(),
                  theme.windowPlacementHint(), settings.saveWindowPlacement,
                  [notifier](bool on) { (void)notifier->setSaveWindowPlacement(on); });
    }
    if (checkPlatformHasTray(platform)) {
        addSwitch(QStringLiteral("minimizeToTray"), theme.minimizeToTray(),
                  theme.minimizeToTrayHint(), settings.minimizeToTray,
                  [notifier](bool on) { (void)notifier->setMinimizeToTray(on); });
        // addSwitch() returns nothing, so the row is looked up by its object name among the
        // section's children. The name here must stay equal to the one passed above, and the
        // lookup must follow the adding.
        if (services_.trayAvailable && !services_.trayAvailable())
            disableSwitchTile(behaviour->findChild<SettingTile*>(QStringLiteral("minimizeToTray")),
                              strings.settingsTab.general.noTray());
    }
    // This switch goes through changeLaunchAtStartup() instead of straight to the notifier,
    // because the system has to accept the change before it is stored.
    if (checkPlatform({Platform::Windows, Platform::Linux}, platform)) {
        addSwitch(QStringLiteral("launchAtStartup"), strings.settingsScreens.launchAtStartup(),
                  theme.launchAtStartupHint(), settings.launchAtStartup,
                  [this](bool on) { changeLaunchAtStartup(on); });
        // Starting minimized matters only together with launching at startup. Turning that on
        // stores it, the store rebuilds the page, and this row appears; if the system refuses,
        // nothing is stored and the row stays away.
        if (settings.launchAtStartup) {
            addSwitch(QStringLiteral("autoStartLaunchMinimized"), strings.settingsScreens.launchMinimized(), theme.launchMinimizedHint(),
                      settings.autoStartLaunchMinimized, [notifier](bool on) { (void)notifier->setAutoStartLaunchMinimized(on); });
        }
    }
    addSwitch(QStringLiteral("enableAnimations"), strings.settingsScreens.animations(),
              theme.animationsHint(), settings.enableAnimations,
              [notifier](bool on) { (void)notifier->setEnableAnimations(on); });
    column->addWidget(behaviour);
    column->addStretch(1);
    return page;
}

// The labels are made in the order of kThemeModes, so the index that comes back picks the mode
// directly: the third row gives 2, which is ThemeMode::dark. The labels are plain words and serve
// as the spoken names too.
void ThemeSettingsPage::chooseTheme() {
    QStringList labels;
    for (const ThemeMode mode : kThemeModes) labels << humanName(mode);
    const std::optional<int> chosen = askChoice(services_, this, t().settingsScreens.theme.chooseTheme(), labels, labels,
                                                indexOf(kThemeModes, services_.settings->state().theme));
    // Without a choice nothing is stored and no restyling is scheduled.
    if (!chosen) return;
    (void)services_.settings->setTheme(kThemeModes.at(static_cast<size_t>(*chosen)));
    // The timer is tied to this page, so if the page is destroyed within the 500 ms the call is
    // dropped and the lambda does not touch a dead object. The callback is tested only when the
    // timer fires.
    QTimer::singleShot(kOverlayRestyleDelayMs, this, [this] {
        if (services_.updateSystemOverlayStyle) services_.updateSystemOverlayStyle();
    });
}

// Works like chooseTheme(), but with kColorModes and without the delayed restyling. A choice of 0
// stores ColorMode::system; at() throws for an index beyond the array instead of reading past it.
void ThemeSettingsPage::chooseColor() {
    QStringList labels;
    for (const ColorMode mode : kColorModes) labels << humanName(mode);
    const std::optional<int> chosen = askChoice(services_, this, t().settingsScreens.theme.chooseColor(), labels, labels,
                                                indexOf(kColorModes, services_.settings->state().colorMode));
    if (chosen) (void)services_.settings->setColorMode(kColorModes.at(static_cast<size_t>(*chosen)));
}

// Asks the system first and stores only on success, so the record does not claim a start-up entry
// that was refused. A missing initAutoStart callback is treated like a refusal: the message is
// shown and the switch keeps its stored position.
void ThemeSettingsPage::changeLaunchAtStartup(bool on) {
    if (services_.initAutoStart && services_.initAutoStart(on)) {
        (void)services_.settings->setLaunchAtStartup(on);
        return;
    }
    if (services_.toast) services_.toast(this, t().general.autoStartSettingFailed());
}

LanguagePage::LanguagePage(SettingsScreenServices services, QWidget* parent)
    : RebuildingView(parent), services_(std::move(services)) {
    rebuildOn(services_.settings);
    start();
}

// Lists the device's language first and then each supported one. No value stands for following the
// device throughout this page, in the stored setting as well as in the rows.
QWidget* LanguagePage::build(QWidget* parent) {
    setAccessibleName(t().general.language());
    auto* list = new ResponsiveListView(550, QMargins(15, 20, 15, 20), QMargins(), parent);
    list->setListName(t().general.language());
    const std::optional<AppLocale> stored = services_.settings->state().locale;
    const auto addRow = [&](const QString& name, std::optional<AppLocale> locale) {
        QLabel* mark = nullptr;
        // Two empty optionals compare equal, so with no language stored it is the system row that
        // gets the mark. Any other row is marked only if its language is the stored one.
        if (locale == stored) {
            mark = new QLabel;
            mark->setObjectName(QStringLiteral("selectedMark"));
            mark->setPixmap(iconPixmap(IconKind::checkCircle, kEntryGreen, 20, list->devicePixelRatioF()));
        }
        auto* row = new SettingTile(std::nullopt, {}, name, QString(), mark, list);
        // The rows have no subtitle, and hiding the empty label keeps it from taking up height.
        row->subtitleLabel()->hide();
        row->setObjectName(locale ? languageTag(*locale) : QStringLiteral("system"));
        // The chosen row reads as checked to screen readers.
        row->setCheckable(true);
        // Has to follow setCheckable(), because a button that is not checkable ignores
        // setChecked().
        row->setChecked(locale == stored);
        // The locale is captured by value, since it is a parameter of addRow() and gone long
        // before a click.
        QObject::connect(row, &QAbstractButton::clicked, row, [this, locale] { choose(locale); });
        list->addWidget(row);
    };
    addRow(t().general.system(), std::nullopt);
    for (const AppLocale locale : AppLocaleUtils::locales) addRow(humanName(locale), locale);
    return list;
}

// If the store fails, the language in use stays, so screens and record do not drift apart. An
// empty locale is passed on as well, to go back to the device's language.
void LanguagePage::choose(std::optional<AppLocale> locale) {
    if (!services_.settings->setLocale(locale).ok()) return;
    if (services_.applyLocale) services_.applyLocale(locale);
}

}  // namespace qm
