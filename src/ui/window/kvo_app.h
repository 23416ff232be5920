#pragma once

#include "core/settings/appearance.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/theme.h"

#include <QObject>
#include <QPalette>

#include <memory>

class QApplication;

namespace qm {

class SettingsNotifier;
struct DynamicColors;

// The application root: draws the program in the theme the settings choose (colour mode and
// light, dark or the desktop's brightness) and redraws it when they change.
class KVOApp : public QObject {
    Q_OBJECT
public:
    KVOApp(QApplication& application, SettingsNotifier& settings, std::shared_ptr<const DynamicColors> dynamicColors,
           QObject* parent = nullptr);
    ~KVOApp() override;

    const AppTheme& theme() const { return theme_; }

    // Light or dark for a theme mode; `system` follows the desktop's own palette.
    static Brightness brightnessFor(ThemeMode mode, const QPalette& desktopPalette);

signals:
    void themeApplied();

private:
    void applyTheme(ThemeMode mode, ColorMode colorMode);

    QApplication& application_;
    std::shared_ptr<const DynamicColors> dynamicColors_;
    QPalette desktopPalette_;  // the palette before ours replaced it
    AppTheme theme_;
    ThemeMode mode_ = ThemeMode::system;
    ColorMode colorMode_ = ColorMode::blue;
};

}  // namespace qm
