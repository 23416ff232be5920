#pragma once

// Pictures of conversation entries for a person to look at, written to the folder
// QM_SCREENSHOT_DIR names: a column of entries in the light theme, English and Arabic, in the
// page area of the smallest and of the default window.
#include "core/i18n/locale_settings.h"
#include "support/event_loop.h"
#include "ui/theme/theme_style.h"
#include "ui/window/window_language.h"

#include <QApplication>
#include <QDir>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>

#include <gtest/gtest.h>

namespace qm::test {

// `fill` puts the entries into the column of a page `width` wide; the pictures are named
// `stem`-LANGUAGE-WIDTHxHEIGHT.png.
inline void shootConversationCards(const QString& folder, const QString& stem,
                                   const std::function<void(QVBoxLayout& column, QWidget& page, int width)>& fill) {
    QDir().mkpath(folder);
    const QPalette palette = QApplication::palette();
    const QString sheet = qApp->styleSheet();
    applyTheme(*qApp, getTheme(ColorMode::system, Brightness::light, nullptr));
    LocaleSettings& locales = LocaleSettings::instance();
    const WindowLanguage language(locales);
    for (const AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        locales.setLocale(locale);
        for (const QSize size : {QSize(320, 500), QSize(800, 600)}) {
            QWidget page;
            auto* column = new QVBoxLayout(&page);
            fill(*column, page, size.width());
            column->addStretch();
            page.resize(size);
            page.show();
            processEventsUntil([] { return false; }, 300);
            const QString name =
                QStringLiteral("%1-%2-%3x%4.png").arg(stem, languageTag(locale)).arg(size.width()).arg(size.height());
            EXPECT_TRUE(page.grab().save(folder + u'/' + name)) << name.toStdString();
        }
    }
    locales.setLocale(AppLocale::en);
    QApplication::setPalette(palette);
    qApp->setStyleSheet(sheet);
}

}  // namespace qm::test
