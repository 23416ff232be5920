// The send screen of a real send session against the real receiving server over loopback.
#include "transfer_fixture.h"

#include "core/i18n/locale_settings.h"
#include "support/test_http_server.h"
#include "ui/dialogs/small_dialogs.h"
#include "ui/views/device_views.h"

#include <QPushButton>
#include <QToolButton>

namespace qm::test {
namespace {

class SendPageTest : public TransferScreensTest {
protected:
    // Starts a session of one small file to `port`; the send screen it pushed.
    SendPage* offer(quint16 port) {
        sender_->startSession({chosen(QStringLiteral("note.txt"), "hello")}, peer(port));
        SendPage* page = senderWindow_->top<SendPage>();
        EXPECT_NE(page, nullptr);
        return page;
    }
    static bool shows(const SendPage* page, const QString& text) {
        return page->statusLabel()->isVisibleTo(page) && page->statusLabel()->text() == text;
    }
};

TEST_F(SendPageTest, WaitingThenRefusedOrBusyAndClosedByTheUser) {
    SendPage* first = offer(port_);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->statusLabel()->text(), QStringLiteral("Waiting..."));
    EXPECT_EQ(first->endButton()->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(first->shownOwnDevice()->alias, QStringLiteral("Sender"));
    EXPECT_EQ(first->shownTargetDevice()->alias, QStringLiteral("Peer"));
    EXPECT_EQ(first->findChildren<DeviceListTile*>().size(), 2);
    ASSERT_TRUE(processEventsUntil([&] { return receivePages_ == 1; }, 30000));

    // A second offer while the first waits for the user: the receiver is busy.
    SendPage* second = offer(port_);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return shows(second, QStringLiteral("Receiver busy.")); }, 30000));
    EXPECT_EQ(second->endButton()->text(), QStringLiteral("Close"));
    EXPECT_FALSE(second->errorInfoButton()->isVisibleTo(second));
    EXPECT_EQ(second->statusLabel()->palette().color(QPalette::WindowText), QColor(0xFF, 0x98, 0x00));
    second->endButton()->click();  // gives the busy session up and closes its screen
    EXPECT_EQ(sender_->state().size(), 1u);
    EXPECT_EQ(senderWindow_->top<SendPage>(), first);

    server_->declineFileRequest();
    ASSERT_TRUE(processEventsUntil([&] { return shows(first, QStringLiteral("Receiver rejected.")); }, 30000));
    first->endButton()->click();
    // Both devices stay drawn while the screen closes, though the session is gone.
    EXPECT_TRUE(sender_->state().empty());
    EXPECT_EQ(first->shownOwnDevice()->alias, QStringLiteral("Sender"));
    EXPECT_EQ(first->shownTargetDevice()->alias, QStringLiteral("Peer"));
    EXPECT_FALSE(senderWindow_->navigator->canPop());
}

TEST_F(SendPageTest, AnErrorAnswerShowsItsStatusInWordsInTheDialog) {
    TestHttpServer failing({}, [](const TestHttpServer::Request&) -> std::optional<TestHttpServer::Response> {
        return TestHttpServer::Response{500, "application/json", R"({"message":"disk full"})"};
    });
    SendPage* page = offer(failing.port());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return shows(page, QStringLiteral("Error")); }, 30000));
    ASSERT_TRUE(page->errorInfoButton()->isVisibleTo(page));
    page->errorInfoButton()->click();
    auto* dialog = page->findChild<ErrorDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // The status in the window's language, not the other device's own text.
    EXPECT_EQ(dialog->textLabel()->text(), QStringLiteral("the server ran into an error"));
}

TEST_F(SendPageTest, BackWhileWaitingCancelsAndTellsTheReceiver) {
    SendPage* page = offer(port_);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return receivePages_ == 1; }, 30000));
    ASSERT_TRUE(receiverWindow_->navigator->canPop());

    senderWindow_->navigator->back();
    EXPECT_TRUE(sender_->state().empty());
    EXPECT_FALSE(senderWindow_->navigator->canPop());
    // The receiver hears of it: its session ends as cancelled by the sender and its screen closes.
    ASSERT_TRUE(processEventsUntil([&] {
        return server_->state()->session && server_->state()->session->status == SessionStatus::canceledBySender;
    }, 30000));
    EXPECT_FALSE(receiverWindow_->navigator->canPop());
}

TEST_F(SendPageTest, WithoutItsSessionTheScreenIsBlank) {
    for (const auto& [locale, text] : {std::pair(AppLocale::en, QStringLiteral("send page")),
                                       std::pair(AppLocale::ar, QStringLiteral("صفحة الإرسال"))}) {
        LocaleSettings::instance().setLocale(locale);
        SendPage page(senderServices(), QStringLiteral("no-such-session"));
        page.show();
        const auto labels = page.findChildren<QLabel*>();
        const bool blank = std::any_of(labels.begin(), labels.end(), [&text](const QLabel* label) {
            return label->isVisible() && label->text() == text;
        });
        EXPECT_TRUE(blank) << languageTag(locale).toStdString();
        EXPECT_FALSE(page.endButton()->isVisible());
    }
    LocaleSettings::instance().setLocale(AppLocale::en);
}

}  // namespace
}  // namespace qm::test
