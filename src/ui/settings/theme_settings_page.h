#pragma once

#include "core/i18n/app_locale.h"
#include "core/settings/appearance.h"
#include "ui/settings/settings_services.h"

#include "ui/views/rebuilding_view.h"

namespace qm {

// The display names of the brightness modes, the colour schemes and the languages.
QString humanName(ThemeMode mode);
QString humanName(ColorMode mode);
// The language's own name for itself, whatever the current language.
QString humanName(AppLocale locale);

class SettingTile;

// The entry leading to the language screen, naming the language chosen or the device's.
SettingTile* makeLanguageTile(const SettingsScreenServices& services, QWidget* parent);

// Brightness, colour and language, and the window and start-up behaviour with the animation
// switch. Holds no state: shows the settings record as it is now.
class ThemeSettingsPage : public RebuildingView {
    Q_OBJECT
public:
    explicit ThemeSettingsPage(SettingsScreenServices services, QWidget* parent = nullptr);

    void chooseTheme();
    void chooseColor();
    void changeLaunchAtStartup(bool on);

protected:
    QWidget* build(QWidget* parent) override;

private:
    SettingsScreenServices services_;
};

// The language of the screens: one of the eight, or the device's.
class LanguagePage : public RebuildingView {
    Q_OBJECT
public:
    explicit LanguagePage(SettingsScreenServices services, QWidget* parent = nullptr);

    void choose(std::optional<AppLocale> locale);

protected:
    QWidget* build(QWidget* parent) override;

private:
    SettingsScreenServices services_;
};

}  // namespace qm
