// Pictures of the clipboard history, its full-text dialog and the pairing question for a person to
// look at, in English and Arabic, light or dark (QM_SCREENSHOT_DARK). Runs only when QM_SCREENSHOT_DIR names the folder to write them
// to; otherwise skipped.
#include "core/clipboard/clipboard_history_notifier.h"
#include "core/db/clipboard_dao.h"
#include "core/db/db_test_support.h"
#include "core/i18n/app_locale.h"
#include "core/i18n/locale_settings.h"
#include "core/i18n/translation_provider.h"
#include "core/i18n/translations.h"
#include "ui/clipboard/clipboard_tab.h"
#include "ui/dialogs/confirm_dialog.h"
#include "ui/theme/theme.h"
#include "ui/theme/theme_style.h"
#include "ui/window/window_language.h"

#include <QApplication>
#include <QDir>
#include <QDialog>
#include <QPushButton>

#include <gtest/gtest.h>

namespace qm::test {
namespace {

// Fills a database with sample records, then shows the real widgets in each language and writes a
// picture of each state. One history serves both languages, while the tab, its dialog and the
// question are built anew after the language is set. The pictures themselves are not compared with
// anything; the checks cover finding the widgets and writing the files.
void save(QWidget& widget, const QString& folder, const QString& name) {
    // The condition never holds, so the event loop runs for the whole time and pending layout and
    // painting are done before the grab.
    processEventsUntil([] { return false; }, 300);
    EXPECT_TRUE(widget.grab().save(folder + u'/' + name + QStringLiteral(".png"))) << name.toStdString();
}

class ClipboardScreenshots : public DatabaseTest {};

TEST_F(ClipboardScreenshots, HistoryDialogsAndPairingQuestion) {
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "QM_SCREENSHOT_DIR not set";
    QDir().mkpath(folder);
    LocaleSettings& locales = LocaleSettings::instance();
    TranslationProvider provider(locales);
    const WindowLanguage language(locales);
    const bool dark = !qEnvironmentVariable("QM_SCREENSHOT_DARK").isEmpty();
    applyTheme(*qApp, getTheme(ColorMode::system, dark ? Brightness::dark : Brightness::light, nullptr));
    const ClipboardDao dao(database());
    const QString texts[] = {QStringLiteral("https://example.org/a/very/long/address/that/wraps?query=1"),
                             QStringLiteral("你好，这是从手机同步过来的剪贴板文字。"),
                             QStringLiteral("A long note. ").repeated(45), QStringLiteral("مرحبا، هذا نص من الحاسوب المحمول")};
    // 34 records are more than one page of thirty. The four texts take turns and the two senders
    // alternate, 97 seconds apart: the last, i = 33, is texts[1] from "Pixel 8" at 08:53:21.
    for (int i = 0; i < 34; ++i) {
        await(dao.addRecord({.content = texts[i % 4],
                             .createTime = QDateTime(QDate(2026, 12, 15), QTime(8, 0)).addSecs(i * 97),
                             .sender = i % 2 ? QStringLiteral("Pixel 8") : QStringLiteral("MacBook"),
                             .base64Encoded = false}));
    }
    ClipboardHistoryNotifier history(database());
    for (const AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        locales.setLocale(locale);
        const QString tag = locale == AppLocale::en ? QStringLiteral("en") : QStringLiteral("ar");
        ClipboardTabServices services;
        services.history = &history;
        services.copy = [](const QString&) { return true; };
        ClipboardTab tab(services);
        for (const QSize size : {QSize(400, 500), QSize(720, 640)}) {
            tab.resize(size);
            tab.show();
            // Records arrive through the event loop, so a grab before this could show an unfilled
            // list.
            processEventsUntil([&] { return history.records().size() == 34; });
            save(tab, folder, QStringLiteral("clipboard-tab-%1-%2x%3").arg(tag).arg(size.width()).arg(size.height()));
        }
        auto* viewAll = tab.findChild<QPushButton*>(QStringLiteral("viewAll"));
        ASSERT_NE(viewAll, nullptr);
        viewAll->click();
        auto* dialog = tab.findChild<QDialog*>();
        ASSERT_NE(dialog, nullptr);
        save(*dialog, folder, QStringLiteral("clipboard-all-content-%1").arg(tag));
        dialog->close();
        // Title and message are fixed texts, the same in both languages. Only the buttons are
        // translated, read from t() after the language was set.
        ConfirmDialog question(QStringLiteral("Pixel 8 请求剪贴板自动同步"), QStringLiteral("允许后，这两个剪贴板将会自动同步"),
                               false, nullptr, {t().general.notAllow(), t().general.allow()});
        question.show();
        save(question, folder, QStringLiteral("clipboard-permission-%1").arg(tag));
    }
    // The locale settings are one shared instance, so English is put back for whatever runs next
    // in this process.
    locales.setLocale(AppLocale::en);
}

}  // namespace
}  // namespace qm::test
