#pragma once

// Screenshot tests that check what they show: each case is a theme and a language, applied to the
// whole application (palette, style sheet, texts, mirroring) for the time of the case. The pictures
// go to the folder QM_SCREENSHOT_DIR names, for a person to look at; without it they are only checked.
#include "core/i18n/app_locale.h"
#include "core/i18n/locale_settings.h"
#include "core/i18n/translation_provider.h"
#include "support/event_loop.h"
#include "ui/theme/theme_style.h"
#include "ui/window/window_language.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QPalette>

#include <functional>

#include <gtest/gtest.h>

namespace qm::test {

struct ThemeLanguage {
    Brightness brightness;
    AppLocale locale;

    bool dark() const { return brightness == Brightness::dark; }
    // "en-light", "ar-dark": what pictures and failure messages are named by.
    QString tag() const { return languageTag(locale) + (dark() ? QStringLiteral("-dark") : QStringLiteral("-light")); }
};

inline constexpr ThemeLanguage kThemeLanguages[] = {
    {Brightness::light, AppLocale::en},
    {Brightness::light, AppLocale::ar},
    {Brightness::dark, AppLocale::en},
    {Brightness::dark, AppLocale::ar},
};

inline void applyBrightness(Brightness brightness) { applyTheme(*qApp, getTheme(ColorMode::system, brightness, nullptr)); }

// For the time it lives: the published texts and the window's direction follow the locale, and a
// text caret stays lit, so two pictures of one screen never differ by its blink. The application's
// palette, style sheet, caret and language are put back when it ends.
class ShotSession {
public:
    ShotSession() : provider_(LocaleSettings::instance()), language_(LocaleSettings::instance()) {
        QApplication::setCursorFlashTime(0);
    }
    ~ShotSession() {
        LocaleSettings::instance().setLocale(AppLocale::en);
        QApplication::setPalette(palette_);
        qApp->setStyleSheet(sheet_);
        QApplication::setCursorFlashTime(flashTime_);
    }
    ShotSession(const ShotSession&) = delete;
    ShotSession& operator=(const ShotSession&) = delete;

private:
    const QPalette palette_ = QApplication::palette();
    const QString sheet_ = qApp->styleSheet();
    const int flashTime_ = QApplication::cursorFlashTime();
    const TranslationProvider provider_;
    const WindowLanguage language_;
};

// Runs `shoot` once per case with its theme and language in force.
inline void inEveryThemeAndLanguage(const std::function<void(const ThemeLanguage&)>& shoot) {
    const ShotSession session;
    for (const ThemeLanguage& shot : kThemeLanguages) {
        applyBrightness(shot.brightness);
        LocaleSettings::instance().setLocale(shot.locale);
        SCOPED_TRACE(shot.tag().toStdString());
        shoot(shot);
    }
}

// Lets the fades, slides and queued relayouts run before a picture is taken.
inline void settleForPicture() {
    const QDeadlineTimer deadline(300);
    processEventsUntil([&] { return deadline.hasExpired(); }, 400);
}

// Writes `picture` as `name`.png into QM_SCREENSHOT_DIR when it names a folder.
inline void keepPicture(const QImage& picture, const QString& name) {
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    EXPECT_TRUE(picture.save(folder + u'/' + name + QStringLiteral(".png"))) << name.toStdString();
}

}  // namespace qm::test
