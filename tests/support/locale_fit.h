#pragma once

// A table of screens checked in every locale: none cuts a text off.
#include "core/i18n/locale_settings.h"
#include "support/event_loop.h"
#include "support/window_fit.h"
#include "ui/window/window_dimensions_controller.h"
#include "ui/window/window_language.h"

#include <QSize>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qm::test {

// Shows a screen, lets its layout settle and checks that each of its texts has its room.
using FitCheck = std::function<void(QWidget& screen)>;

// One row of a table: `show` makes the screen in the current locale, sized to `window` (a dialog
// keeps its own size), and hands `check` each of its states worth a look.
struct LocaleFitCase {
    const char* screen;
    std::function<void(QSize window, const FitCheck& check)> show;
};

using MakeScreen = std::function<std::unique_ptr<QWidget>()>;

// A screen that fills the window.
inline LocaleFitCase windowCase(const char* screen, MakeScreen make) {
    return {screen, [make = std::move(make)](QSize window, const FitCheck& check) {
                const std::unique_ptr<QWidget> shown = make();
                shown->resize(window);
                check(*shown);
            }};
}

// A dialog or sheet at the size it asks for, whatever the window.
inline LocaleFitCase dialogCase(const char* screen, MakeScreen make) {
    return {screen, [make = std::move(make)](QSize, const FitCheck& check) {
                const std::unique_ptr<QWidget> shown = make();
                shown->adjustSize();
                check(*shown);
            }};
}

// Every case in each of the eight locales (Arabic mirrored) at each window size.
inline void expectTextsFitInEveryLocale(const std::vector<LocaleFitCase>& cases,
                                        std::initializer_list<QSize> windows = {kDefaultWindowSize}) {
    LocaleSettings& locales = LocaleSettings::instance();
    const WindowLanguage language(locales);
    const FitCheck check = [](QWidget& screen) {
        screen.show();
        processEventsUntil([] { return false; }, 20);
        expectTextsFit(screen);
    };
    for (const AppLocale locale : AppLocaleUtils::locales) {
        SCOPED_TRACE(languageTag(locale).toStdString());
        locales.setLocale(locale);
        for (const QSize window : windows) {
            SCOPED_TRACE(std::to_string(window.width()) + "x" + std::to_string(window.height()));
            for (const LocaleFitCase& c : cases) {
                SCOPED_TRACE(c.screen);
                c.show(window, check);
            }
        }
    }
    locales.setLocale(AppLocale::en);
}

}  // namespace qm::test
