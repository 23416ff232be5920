#pragma once

#include "core/settings/appearance.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/theme.h"

#include <QObject>
#include <QPalette>

#include <memory>

class QApplication;
class QTranslator;

namespace qm {

class SettingsNotifier;
struct DynamicColors;

// The application root: draws the program in the theme the settings choose (colour mode and
// light, dark or the desktop's brightness) and redraws it when they change; fixes the toolkit's
// own texts (standard buttons, dialogs, tooltips) to simplified Chinese.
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
    std::unique_ptr<QTranslator> toolkitTexts_;
    AppTheme theme_;
    ThemeMode mode_ = ThemeMode::system;
    ColorMode colorMode_ = ColorMode::blue;
};

// Loads the toolkit's simplified-Chinese texts; false when Qt's translations are not installed.
bool installToolkitTranslations(QApplication& application, QTranslator& translator);

}  // namespace qm
