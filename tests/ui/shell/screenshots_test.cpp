// Pictures of the desktop shell for a person to look at: every tab, the drop panel, both window
// sizes and every locale. Runs only when QM_SCREENSHOT_DIR names the folder to write them to
// (scripts/shell-screenshots.sh runs it under Xvfb); otherwise skipped.
#include "core/i18n/app_locale.h"
#include "core/i18n/locale_settings.h"
#include "core/i18n/translation_provider.h"
#include "support/event_loop.h"
#include "ui/shell/pc_home_page.h"
#include "ui/shell/pc_ui_state.h"
#include "ui/theme/theme_style.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPixmap>
#include <QUrl>

#include <gtest/gtest.h>

namespace qm {
namespace {

void settle() {
    QDeadlineTimer deadline(350);
    test::processEventsUntil([&] { return deadline.hasExpired(); }, 400);
}

void save(QWidget& widget, const QString& folder, const QString& name) {
    settle();
    EXPECT_TRUE(widget.grab().save(folder + u'/' + name + QStringLiteral(".png"))) << name.toStdString();
}

TEST(ShellScreenshots, EveryTabLocaleAndSize) {
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "QM_SCREENSHOT_DIR not set";
    QDir().mkpath(folder);
    LocaleSettings& locales = LocaleSettings::instance();
    TranslationProvider provider(locales);
    applyTheme(*qApp, getTheme(ColorMode::system, qEnvironmentVariable("QM_SCREENSHOT_DARK").isEmpty() ? Brightness::light : Brightness::dark,
                               nullptr));

    for (const AppLocale locale : AppLocaleUtils::locales) {
        locales.setLocale(locale);
        QApplication::setLayoutDirection(locale == AppLocale::ar ? Qt::RightToLeft : Qt::LeftToRight);
        HomeTabNotifier homeTab;
        PCUIStateNotifier pcUIState;
        PCHomePage shell(homeTab, pcUIState, DesktopShellServices{});
        shell.resize(900, 600);
        shell.show();
        const QString tag = languageTag(locale);
        const bool english = locale == AppLocale::en;
        for (int page = 0; page < (english ? 3 : 1); ++page) {
            shell.goToPage(page);
            save(shell, folder, QStringLiteral("shell-%1-tab%2").arg(tag).arg(page));
        }
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(QDir::tempPath())});
        QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&shell, &enter);
        save(shell, folder, QStringLiteral("shell-%1-drop").arg(tag));
        QDragLeaveEvent leave;
        QApplication::sendEvent(&shell, &leave);
        if (english) {
            shell.resize(1920, 1050);
            save(shell, folder, QStringLiteral("shell-%1-maximised").arg(tag));
        }
    }
    locales.setLocale(AppLocale::en);
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

}  // namespace
}  // namespace qm
