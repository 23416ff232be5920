// Pictures of the send and progress screens in their main states for a person to look at, in
// English and Arabic, at the default and the smallest window. Runs only when QM_SCREENSHOT_DIR
// names the folder to write them to; otherwise skipped.
#include "transfer_fixture.h"

#include "core/i18n/locale_settings.h"
#include "core/i18n/translations.h"
#include "support/test_http_server.h"
#include "ui/theme/theme_style.h"
#include "ui/transfer/cancel_session_dialog.h"
#include "ui/transfer/progress_file_model.h"
#include "ui/window/window_dimensions_controller.h"
#include "ui/window/window_language.h"

#include <QPushButton>
#include <QToolButton>

namespace qm::test {
namespace {

// Drives real screens into each state and writes a PNG of it. The send test uses the loopback
// server for waiting, busy and declined, and a server that answers 500 for the error. The progress
// test writes a made-up session straight into the sender's state, so no bytes move. Both go
// through two languages, use the folder read in SetUp, and return the window to its default size
// after each small picture, because the next step builds on the same window.
class TransferScreenshots : public TransferScreensTest {
protected:
    void SetUp() override {
        TransferScreensTest::SetUp();  // first, so that the fixture's tear-down finds what it undoes
        folder_ = qEnvironmentVariable("QM_SCREENSHOT_DIR");
        if (folder_.isEmpty()) GTEST_SKIP() << "QM_SCREENSHOT_DIR not set";
        // Creates missing parent folders as well; saving a picture would not create them.
        QDir().mkpath(folder_);
        // Any non-empty value selects the dark theme, even 0.
        const bool dark = !qEnvironmentVariable("QM_SCREENSHOT_DARK").isEmpty();
        applyTheme(*qApp, getTheme(ColorMode::system, dark ? Brightness::dark : Brightness::light, nullptr));
    }
    void save(QWidget* widget, const QString& name) {
        // The condition never holds, so this simply runs the event loop for 700 ms.
        processEventsUntil([] { return false; }, 700);  // the fades and slides have run
        // With the folder /tmp/shots, the name send-busy ends up as /tmp/shots/send-busy.png. A
        // failed write is reported but does not stop the later pictures.
        EXPECT_TRUE(widget->grab().save(folder_ + u'/' + name + QStringLiteral(".png"))) << name.toStdString();
    }
    QString folder_;
};

TEST_F(TransferScreenshots, SendScreenStates) {
    LocaleSettings& locales = LocaleSettings::instance();
    const WindowLanguage language(locales);
    for (const AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        locales.setLocale(locale);
        const QString suffix = locale == AppLocale::en ? QString() : u'-' + languageTag(locale);
        // Read after the locale is set, since it is compared with button texts in that language.
        const QString close = t().general.close();
        QWidget* window = senderWindow_->window.get();
        window->resize(kDefaultWindowSize);
        // The counter runs on through both languages, so the wait below compares with its value
        // before this offer.
        const int offered = receivePages_;
        sender_->startSession({chosen(QStringLiteral("note.txt"), "hello")}, peer(port_));
        ASSERT_TRUE(processEventsUntil([&] { return receivePages_ == offered + 1; }, 30000));
        save(window, QStringLiteral("send-waiting") + suffix);
        window->resize(kMinimumWindowSize);
        save(window, QStringLiteral("send-waiting-smallest") + suffix);
        window->resize(kDefaultWindowSize);
        // The first offer still waits for an answer, and that is what makes the receiver report
        // busy. Starting this one before the receiver's page had opened would leave the outcome to
        // timing.
        sender_->startSession({chosen(QStringLiteral("other.txt"), "other")}, peer(port_));
        SendPage* busy = senderWindow_->top<SendPage>();
        ASSERT_TRUE(processEventsUntil([&] { return busy->endButton()->text() == close; }, 30000));
        save(window, QStringLiteral("send-busy") + suffix);
        // Closing the busy screen brings the first session's screen back to the top, where top()
        // finds it below.
        busy->endButton()->click();
        server_->declineFileRequest();
        SendPage* declined = senderWindow_->top<SendPage>();
        ASSERT_TRUE(processEventsUntil([&] { return declined->endButton()->text() == close; }, 30000));
        save(window, QStringLiteral("send-declined") + suffix);
        declined->endButton()->click();

        TestHttpServer failing({}, [](const TestHttpServer::Request&) -> std::optional<TestHttpServer::Response> {
            return TestHttpServer::Response{500, "application/json", R"({"message":"disk full"})"};
        });
        sender_->startSession({chosen(QStringLiteral("third.txt"), "third")}, peer(failing.port()));
        SendPage* failed = senderWindow_->top<SendPage>();
        // The info button belongs to the error state, so its appearance marks the failed request.
        ASSERT_TRUE(processEventsUntil([&] { return failed->errorInfoButton()->isVisibleTo(failed); }, 30000));
        save(window, QStringLiteral("send-error") + suffix);
        window->resize(kMinimumWindowSize);
        save(window, QStringLiteral("send-error-smallest") + suffix);
        window->resize(kDefaultWindowSize);
        failed->errorInfoButton()->click();
        auto* dialog = failed->findChild<QDialog*>();
        ASSERT_NE(dialog, nullptr);
        save(dialog, QStringLiteral("send-error-dialog") + suffix);
        dialog->reject();
        failed->endButton()->click();
    }
    locales.setLocale(AppLocale::en);
}

TEST_F(TransferScreenshots, ProgressScreenStates) {
    LocaleSettings& locales = LocaleSettings::instance();
    const WindowLanguage language(locales);
    for (const AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        locales.setLocale(locale);
        const QString tag = languageTag(locale);
        const QString suffix = locale == AppLocale::en ? QString() : u'-' + tag;
        // The session is added with emplace, which keeps an entry already there, so each language
        // gets an id of its own.
        const QString sessionId = QStringLiteral("local-") + tag;
        ProgressPage* page = openSendingProgress(sessionId);
        ASSERT_NE(page, nullptr);
        senderWindow_->window->resize(kDefaultWindowSize);
        save(senderWindow_->window.get(), QStringLiteral("progress-sending") + suffix);
        senderWindow_->window->resize(kMinimumWindowSize);
        save(senderWindow_->window.get(), QStringLiteral("progress-sending-smallest") + suffix);
        senderWindow_->window->resize(kDefaultWindowSize);
        // While files are still being sent, this button opens the cancel sheet instead of closing
        // the screen.
        page->endButton()->click();
        CancelSessionDialog* sheet = page->findChild<CancelSessionDialog*>();
        ASSERT_NE(sheet, nullptr);
        save(sheet, QStringLiteral("progress-cancel-sheet") + suffix);
        sheet->continueButton()->click();
        page->detailsButton()->click();
        // Has to come before closeSession(), because it looks the session up with at(), which
        // throws for a missing id.
        endWithErrors(sessionId);
        save(senderWindow_->window.get(), QStringLiteral("progress-finished-with-errors") + suffix);
        senderWindow_->window->resize(kMinimumWindowSize);
        save(senderWindow_->window.get(), QStringLiteral("progress-finished-with-errors-smallest") + suffix);
        senderWindow_->window->resize(kDefaultWindowSize);
        // The page stays open without its session, and that state is the last picture.
        sender_->closeSession(sessionId);
        save(senderWindow_->window.get(), QStringLiteral("progress-no-session") + suffix);
    }
    locales.setLocale(AppLocale::en);
}

}  // namespace
}  // namespace qm::test
