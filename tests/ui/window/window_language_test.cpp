// The window speaks the current locale: its layout direction and the toolkit's own texts follow
// each change of locale.
#include "ui/window/window_language.h"

#include "core/i18n/locale_settings.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(WindowLanguage, DirectionAndToolkitTextsFollowTheLocale) {
    LocaleSettings locales;
    locales.setLocale(AppLocale::en);
    struct Case {
        AppLocale locale;
        Qt::LayoutDirection direction;
        QString cancel;
    };
    const Case cases[] = {
        {AppLocale::zhCn, Qt::LeftToRight, QStringLiteral("取消")},
        {AppLocale::ar, Qt::RightToLeft, QStringLiteral("ألغِ")},
        {AppLocale::ruRu, Qt::LeftToRight, QStringLiteral("Отмена")},
        {AppLocale::zhHk, Qt::LeftToRight, QStringLiteral("取消")},
        {AppLocale::en, Qt::LeftToRight, QStringLiteral("Cancel")},
    };
    {
        const WindowLanguage language(locales);
        EXPECT_EQ(QApplication::layoutDirection(), Qt::LeftToRight);
        for (const Case& c : cases) {
            SCOPED_TRACE(languageTag(c.locale).toStdString());
            locales.setLocale(c.locale);
            EXPECT_EQ(QApplication::layoutDirection(), c.direction);
            // A button box made now, as the file and message dialogs make theirs.
            const QDialogButtonBox buttons(QDialogButtonBox::Cancel);
            EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text().remove(u'&'), c.cancel);
        }
        locales.setLocale(AppLocale::ar);
    }
    // Gone with its owner: left to right and the toolkit's English again.
    EXPECT_EQ(QApplication::layoutDirection(), Qt::LeftToRight);
    const QDialogButtonBox buttons(QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
}

}  // namespace
}  // namespace qm
