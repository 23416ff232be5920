#pragma once

// A screen that stays open through a change of language says what one opened in that language
// says: every text, tip, accessible name and tab.

#include "core/i18n/locale_settings.h"
#include "core/i18n/translation_provider.h"
#include "support/shown_texts.h"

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

}  // namespace qm::test
