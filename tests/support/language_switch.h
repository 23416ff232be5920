#pragma once

// A screen that stays open through a change of language says what one opened in that language
// says: every text, tip, accessible name and tab.

#include "core/i18n/locale_settings.h"
#include "core/i18n/translation_provider.h"
#include "support/shown_texts.h"
#include "support/theme_language_shots.h"

#include <QImage>
#include <QTabBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace qm::test {

// shownTexts plus the tabs of the screen's tab bars.
inline QStringList shownTextsWithTabs(QWidget* root) {
    QStringList texts = shownTexts(root);
    for (const QTabBar* bar : root->findChildren<QTabBar*>()) {
        for (int i = 0; i < bar->count(); ++i) texts << QStringLiteral("tab: ") + bar->tabText(i);
    }
    return texts;
}

inline void expectFollowsLanguageSwitch(const std::function<std::unique_ptr<QWidget>()>& open) {
    LocaleSettings& locales = LocaleSettings::instance();
    locales.setLocale(AppLocale::en);
    const TranslationProvider provider(locales);
    const std::unique_ptr<QWidget> kept = open();
    for (const AppLocale locale : {AppLocale::zhCn, AppLocale::ar, AppLocale::en}) {
        locales.setLocale(locale);
        const std::unique_ptr<QWidget> fresh = open();
        EXPECT_EQ(shownTextsWithTabs(kept.get()), shownTextsWithTabs(fresh.get())) << languageTag(locale).toStdString();
    }
    locales.setLocale(AppLocale::en);
}

// How many pixels of two pictures of one size differ; all of them when the sizes differ.
inline qsizetype differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return qsizetype(a.width()) * a.height();
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    qsizetype differing = 0;
    for (int y = 0; y < left.height(); ++y) {
        const auto* l = reinterpret_cast<const QRgb*>(left.constScanLine(y));
        const auto* r = reinterpret_cast<const QRgb*>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) differing += l[x] != r[x];
    }
    return differing;
}

// The window `shown` as it looks when it is the active one.
inline QImage activePicture(QWidget& shown) {
    shown.activateWindow();
    processEventsUntil([&shown] { return shown.isActiveWindow(); }, 2000);
    settleForPicture();
    return shown.grab().toImage();
}

// The screenshot form of the above, in the light and the dark theme: the screen `open` makes is
// opened in English and switched to Arabic and back while shown; each time its texts and its
// picture equal those of one opened in the new language, so no word of the old language is left
// and the mirroring follows. The pictures are named `stem`-switched-to-LANGUAGE-THEME.
inline void expectSwitchedScreenLooksFresh(const QString& stem, const std::function<std::unique_ptr<QWidget>()>& open) {
    const ShotSession session;
    LocaleSettings& locales = LocaleSettings::instance();
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        applyBrightness(brightness);
        locales.setLocale(AppLocale::en);
        const std::unique_ptr<QWidget> kept = open();
        kept->show();
        for (const AppLocale locale : {AppLocale::ar, AppLocale::en}) {
            const ThemeLanguage shot{brightness, locale};
            SCOPED_TRACE(shot.tag().toStdString());
            locales.setLocale(locale);
            const QImage switched = activePicture(*kept);
            const QString name = stem + QStringLiteral("-switched-to-") + shot.tag();
            keepPicture(switched, name);
            const std::unique_ptr<QWidget> fresh = open();
            fresh->show();
            const QImage opened = activePicture(*fresh);
            EXPECT_EQ(shownTextsWithTabs(kept.get()), shownTextsWithTabs(fresh.get()));
            const qsizetype differing = differingPixels(switched, opened);
            EXPECT_EQ(differing, 0) << "pixels unlike a screen opened in the new language";
            if (differing != 0) keepPicture(opened, name + QStringLiteral("-opened-fresh"));
        }
    }
}

}  // namespace qm::test
