/*
 * Turns the theme settings into an application-wide theme, once at construction and again when the
 * theme or colour mode changes. The chosen mode is first resolved to light or dark, then combined
 * with the colour mode, and `themeApplied` is emitted after the application has the new look.
 */
#include "ui/window/kvo_app.h"

#include "core/settings/settings_notifier.h"
#include "ui/theme/theme_style.h"
#include "ui/window/application_accessible.h"

#include <QApplication>

namespace qm {

Brightness KVOApp::brightnessFor(ThemeMode mode, const QPalette& desktopPalette) {
    switch (mode) {
        case ThemeMode::light: return Brightness::light;
        case ThemeMode::dark: return Brightness::dark;
        case ThemeMode::system: break;
    }
    // A window background darker than its text means a dark desktop: lightness 40 against 230
    // gives dark, and equal values give light.
    return desktopPalette.color(QPalette::Window).lightness() < desktopPalette.color(QPalette::WindowText).lightness()
               ? Brightness::dark
               : Brightness::light;
}

KVOApp::KVOApp(QApplication& application, SettingsNotifier& settings,
               std::shared_ptr<const DynamicColors> dynamicColors, QObject* parent)
    : QObject(parent), application_(application), dynamicColors_(std::move(dynamicColors)),
      desktopPalette_(QApplication::palette()) {
    useFusionStyle();
    installApplicationAccessibility();
    const SettingsState& state = settings.state();
    applyTheme(state.theme, state.colorMode);
    settings.watch(this, [this](const SettingsState& changed) {
        // Changes to other settings arrive here too and must not restyle the program.
        if (changed.theme != mode_ || changed.colorMode != colorMode_) applyTheme(changed.theme, changed.colorMode);
    });
}

KVOApp::~KVOApp() = default;

void KVOApp::applyTheme(ThemeMode mode, ColorMode colorMode) {
    mode_ = mode;
    colorMode_ = colorMode;
    theme_ = getTheme(colorMode, brightnessFor(mode, desktopPalette_), dynamicColors_.get());
    qm::applyTheme(application_, theme_);
    emit themeApplied();
}

}  // namespace qm
