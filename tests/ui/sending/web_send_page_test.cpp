// The web-share screen over a real server on loopback, a real settings store and curl playing the
// browsers.
#include "ui/sending/web_send_page.h"

#include "core/lan/network_state_notifier.h"
#include "core/lan/server_notifier.h"
#include "support/file_secrets.h"
#include "core/settings/persistence_service.h"
#include "core/settings/settings_notifier.h"
#include "sending_test_support.h"
#include "support/temp_home.h"
#include "ui/dialogs/connect_dialogs.h"
#include "ui/shell/shell_navigator.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QTcpServer>
#include <QToolButton>

namespace qm::test {
namespace {

// curl sends this as its user agent, and the session cards are expected to turn it into "Firefox
// (Linux)", so the string and that label have to change together.
const QString kFirefoxLinux = QStringLiteral("Mozilla/5.0 (X11; Linux x86_64; rv:120.0) Gecko/20100101 Firefox/120.0");

// Listening without a port number lets the system choose one. The probe closes when it goes out of
// scope, which frees the number for the server under test to listen on.
int freeLoopbackPort() {
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost));
    return probe.serverPort();
}

// A browser's request for the files, waiting for the user's answer on the screen.
class Visit {
public:
    Visit(const QString& source, const QString& url, bool https) {
        // The -w format prints a line break and the status code after the body, which is what
        // answer() takes apart.
        QStringList args{QStringLiteral("-s"), QStringLiteral("--interface"), source, QStringLiteral("-A"), kFirefoxLinux,
                         QStringLiteral("-w"), QStringLiteral("\n%{http_code}"), QStringLiteral("-X"), QStringLiteral("POST"),
                         url + QStringLiteral("/api/parcelnet/v2/prepare-download")};
        // The server's certificate is self-signed, so curl would refuse the connection without -k.
        if (https) args.prepend(QStringLiteral("-k"));
        process_.start(QStringLiteral("curl"), args);
        process_.waitForStarted();
    }
    // A process that is still starting counts as running too. Once started, it stays that way for
    // as long as the server holds the request open.
    bool running() const { return process_.state() != QProcess::NotRunning; }
    // The status and the body once the answer came.
    std::pair<int, QByteArray> answer() {
        // Runs the event loop instead of blocking on the process, because the screen and the
        // server objects live in this same process and must go on handling events while curl
        // waits.
        processEventsUntil([&] { return !running(); }, 20000);
        const QByteArray out = process_.readAllStandardOutput();
        // Splits at the last line break, so line breaks inside the body do no harm: `{"a":1}`
        // followed by "\n200" splits at 7 and gives 200 and the seven characters before it. With
        // no output at all the split is -1, and the result is 0 with an empty body.
        const qsizetype split = out.lastIndexOf('\n');
        return {out.mid(split + 1).toInt(), out.left(split)};
    }

private:
    QProcess process_;
};

// Builds the objects the screen depends on around a temporary home and starts the server as the
// settings say, so each test begins with an encrypted server already running. Tests then call
// open() to push the screen, wait for a phase or a session while the event loop runs, and compare
// the labels with the server's state.
class WebSendPageTest : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        applyPictureTheme();
        Result<std::unique_ptr<PersistenceService>> store = PersistenceService::initialize(test::fileSecretsAt(homePath() + QStringLiteral("/secrets.json")));
        ASSERT_TRUE(store.ok()) << store.error().message.toStdString();
        // The store must be in its member before the next line, since the settings are built on a
        // reference to it and the security callback reads it later.
        store_ = std::move(store).value();
        settings_ = std::make_unique<SettingsNotifier>(*store_, QStringLiteral("Desk"));
        port_ = freeLoopbackPort();
        ASSERT_TRUE(settings_->setPort(port_).ok());
        ASSERT_TRUE(settings_->setHttps(true).ok());  // the stored choice the screen sets aside

        ReceiveServices services;
        // These callbacks read the members when they are called, not now. The one for localIps
        // uses network_, which is created further down, so nothing may ask for the addresses
        // before that.
        services.settings = [this] { return settings_->state(); };
        services.deviceInfo = [] {
            return DeviceInfoResult{QStringLiteral("sp_self"), DeviceType::desktop, QStringLiteral("Linux"), QStringLiteral("Desk")};
        };
        services.localIps = [this] { return network_->state().localIps; };
        services.securityContext = [this] { return store_->getSecurityContext(); };
        services.randomAlias = [] { return QStringLiteral("Clever Mango"); };
        services.discoveryLog = [](const QString&) {};
        server_ = std::make_unique<ServerNotifier>(services);
        server_->setListenAddress(QStringLiteral("127.0.0.1"));
        // Reads addresses_ afresh on each call, which lets a test swap the list and then call
        // runChangeCheck() to play a change of network.
        network_ = std::make_unique<NetworkStateNotifier>([this] { return InterfaceSnapshot{{}, addresses_, {}}; });
        network_->fetchLocalIp();
        Device self;
        self.alias = QStringLiteral("Desk");
        self_ = std::make_unique<Notifier<Device>>(self);
        // Runs after the port and the encryption choice are stored, because the server takes both
        // from the settings.
        ASSERT_TRUE(server_->startServerFromSettings().ok());

        shared_ = homePath() + QStringLiteral("/notes.txt");
        QFile file(shared_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("shared words\n");
    }
    void TearDown() override {
        // The window goes first, as its page refers to the server, the network state and the
        // settings. The server follows, before the network state, settings and store that its
        // callbacks read. After a failed SetUp some of these are still null, and resetting them
        // does nothing.
        window_.reset();
        server_.reset();
        network_.reset();
        settings_.reset();
        store_.reset();
        TempHome::TearDown();
    }

    // The screen pushed over a root page, as the shell opens it.
    WebSendPage& open() {
        // Replaces a window left from an earlier call and destroys it with its children, so one
        // test can open the screen more than once.
        window_ = std::make_unique<QWidget>();
        window_->resize(760, 620);
        navigator_ = new ShellNavigator(new QWidget, window_.get());
        navigator_->resize(window_->size());
        page_ = new WebSendPage({convertFilePath(shared_).value()}, *server_, *network_, *settings_, *self_);
        navigator_->push(page_, WebSendPage::title());
        window_->show();
        return *page_;
    }
    bool waitForPhase(WebSendPage::Phase phase, int timeoutMs = 30000) {
        // The page may be deleted while the events run, so the pointer is checked each time. A
        // timeout gives false.
        return processEventsUntil([&] { return page_ && page_->phase() == phase; }, timeoutMs);
    }
    QStringList shown(const QString& name) const {
        QStringList texts;
        // Finds hidden labels too, so an empty list means that the labels do not exist, not just
        // that they are out of sight.
        for (const QLabel* label : page_->body()->findChildren<QLabel*>(name)) texts << label->text();
        return texts;
    }
    QString shownOne(const QString& name) const {
        const QStringList texts = shown(name);
        // A count other than one comes back as text, for example "<statusText shown 0 times>", so
        // a failed comparison tells what was found.
        return texts.size() == 1 ? texts.front() : QStringLiteral("<%1 shown %2 times>").arg(name).arg(texts.size());
    }
    QToolButton* sessionButton(const QString& sessionId, const QString& name) const {
        QWidget* card = page_->sessionCard(sessionId);
        // Null when the card is gone or has no such button. Tests use that to check that an
        // answered request offers no more choices.
        return card ? card->findChild<QToolButton*>(name) : nullptr;
    }
    QString origin(const QString& ip, bool https) const {
        return QStringLiteral("%1://%2:%3").arg(https ? QStringLiteral("https") : QStringLiteral("http"), ip).arg(port_);
    }
    // The newest browser session once the screen lists it.
    QString waitForSession(std::size_t count) {
        // Waits for both sides: the server must list the session and the screen must have its
        // card, so a test can press the card's buttons straight away. `count` is a position
        // counted from one, so 2 waits for sessions[1].
        EXPECT_TRUE(processEventsUntil([&] {
            const auto& state = server_->state();
            return state && state->webSendState && state->webSendState->sessions.size() >= count &&
                   page_->sessionCard(state->webSendState->sessions[count - 1].first);
        }, 30000));
        // Reads the state again, since it may have changed or gone while waiting. After a timeout
        // the result is an empty id.
        const auto& state = server_->state();
        return state && state->webSendState && state->webSendState->sessions.size() >= count
                   ? state->webSendState->sessions[count - 1].first
                   : QString();
    }

    std::unique_ptr<PersistenceService> store_;
    std::unique_ptr<SettingsNotifier> settings_;
    std::unique_ptr<ServerNotifier> server_;
    std::unique_ptr<NetworkStateNotifier> network_;
    std::unique_ptr<Notifier<Device>> self_;
    // The addresses the screen is told about. Both are loopback, so curl can use either as its
    // source.
    QStringList addresses_{QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2")};
    int port_ = 0;
    QString shared_;
    std::unique_ptr<QWidget> window_;
    // Owned by window_, so it is valid only as long as that window.
    ShellNavigator* navigator_ = nullptr;
    // Turns null when the page is deleted, which is how the tests notice that the screen has
    // closed.
    QPointer<WebSendPage> page_;
};

TEST_F(WebSendPageTest, StartsWithoutEncryptionAndGivesTheServerBackToTheSettingsOnLeaving) {
    // Makes sure the server starts out encrypted, so that the plain one seen later is the screen's
    // doing.
    ASSERT_TRUE(server_->state()->https);
    WebSendPage& page = open();
    EXPECT_EQ(page.phase(), WebSendPage::Phase::initializing);
    EXPECT_EQ(shownOne(QStringLiteral("statusText")), QStringLiteral("Starting server..."));
    // Taking a picture runs the event loop for about 150 ms and may let the start proceed, so the
    // checks of the first phase come before it.
    saveScreenshot(*window_, QStringLiteral("web-share-starting"));

    ASSERT_TRUE(waitForPhase(WebSendPage::Phase::running));
    ASSERT_TRUE(server_->state().has_value());
    EXPECT_FALSE(server_->state()->https);
    EXPECT_EQ(server_->state()->port, port_);
    EXPECT_EQ(server_->state()->alias, QStringLiteral("Desk"));
    ASSERT_TRUE(server_->state()->webSendState.has_value());
    ASSERT_EQ(server_->state()->webSendState->files.size(), 1u);
    EXPECT_EQ(server_->state()->webSendState->files[0].second.file.fileName, QStringLiteral("notes.txt"));

    EXPECT_EQ(shownOne(QStringLiteral("openLink")), QStringLiteral("Open any link in browser:"));
    // In the ranked order of the addresses: one ending in ".1" comes last.
    EXPECT_EQ(shown(QStringLiteral("address")), (QStringList{origin(QStringLiteral("127.0.0.2"), false), origin(QStringLiteral("127.0.0.1"), false)}));
    EXPECT_EQ(shownOne(QStringLiteral("requests")), QStringLiteral("Requests"));
    EXPECT_EQ(shownOne(QStringLiteral("noRequests")), QStringLiteral("No requests"));
    ASSERT_NE(page.encryptionBox(), nullptr);
    EXPECT_FALSE(page.encryptionBox()->isChecked());
    EXPECT_TRUE(shown(QStringLiteral("encryptionHint")).isEmpty());
    saveScreenshot(*window_, QStringLiteral("web-share-running"));

    // One address: the heading in the singular.
    addresses_ = QStringList{QStringLiteral("127.0.0.1")};
    // The labels are checked right after this with no event loop in between, so the screen has to
    // follow the change at once.
    network_->runChangeCheck();
    EXPECT_EQ(shownOne(QStringLiteral("openLink")), QStringLiteral("Open link in browser:"));
    EXPECT_EQ(shown(QStringLiteral("address")), QStringList{origin(QStringLiteral("127.0.0.1"), false)});

    // Leaving shows the stop for at least half a second, then the server runs as the settings say.
    const QDeadlineTimer halfSecond(500);
    // Popping does not remove the page yet: it stays to show the stop and is deleted later, which
    // the wait below looks for.
    navigator_->pop();
    EXPECT_EQ(page.phase(), WebSendPage::Phase::stopping);
    EXPECT_EQ(shownOne(QStringLiteral("statusText")), QStringLiteral("Stopping server..."));
    saveScreenshot(*window_, QStringLiteral("web-share-stopping"));
    navigator_->pop();  // a second back while stopping changes nothing
    ASSERT_TRUE(processEventsUntil([&] { return page_.isNull(); }));
    EXPECT_TRUE(halfSecond.hasExpired());
    // Just the root page is left, so the second back did not take anything more away.
    EXPECT_FALSE(navigator_->canPop());
    ASSERT_TRUE(server_->state().has_value());
    EXPECT_TRUE(server_->state()->https);
    EXPECT_EQ(server_->state()->port, port_);
    EXPECT_FALSE(server_->state()->webSendState.has_value());
}

TEST_F(WebSendPageTest, TheKeyboardComesBackToTheQrButtonWhenTheQrDialogCloses) {
    WebSendPage& page = open();
    ASSERT_TRUE(waitForPhase(WebSendPage::Phase::running));
    window_->activateWindow();
    // A widget has the keyboard focus only in an active window, so the checks below depend on
    // this.
    ASSERT_TRUE(processEventsUntil([&] { return window_->isActiveWindow(); }));
    const QList<QToolButton*> qrButtons = page.body()->findChildren<QToolButton*>(QStringLiteral("showQr"));
    ASSERT_GE(qrButtons.size(), 2);
    // The keyboard was elsewhere; a click does not move it to the button.
    QToolButton* copy = page.body()->findChildren<QToolButton*>(QStringLiteral("copyAddress")).value(0);
    ASSERT_NE(copy, nullptr);
    copy->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(processEventsUntil([&] { return copy->hasFocus(); }));
    // press() uses click(), which leaves the focus on the copy button. If the QR button has it
    // afterwards, the closing of the dialog put it there.
    press(qrButtons.value(1));
    ASSERT_NE(page.qrDialog(), nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return page.qrDialog()->isVisible(); }));
    page.qrDialog()->reject();
    // The window's focus, once it is active again.
    EXPECT_TRUE(processEventsUntil([&] { return window_->focusWidget() == qrButtons.value(1); }))
        << (window_->focusWidget() ? window_->focusWidget()->objectName().toStdString() : "nothing");
}

TEST_F(WebSendPageTest, BrowserRequestsAreLetInOrTurnedAwayOneByOne) {
    WebSendPage& page = open();
    ASSERT_TRUE(waitForPhase(WebSendPage::Phase::running));
    press(page.body()->findChildren<QToolButton*>(QStringLiteral("showQr")).value(1));
    ASSERT_NE(page.qrDialog(), nullptr);
    EXPECT_EQ(page.qrDialog()->textLabel()->text(), origin(QStringLiteral("127.0.0.1"), false));
    EXPECT_FALSE(page.qrDialog()->pendingLabel()->isVisible());

    Visit first(QStringLiteral("127.0.0.1"), origin(QStringLiteral("127.0.0.1"), false), false);
    // The first request has to be listed before the second starts, or the two ids could be
    // swapped.
    const QString firstId = waitForSession(1);
    Visit second(QStringLiteral("127.0.0.2"), origin(QStringLiteral("127.0.0.1"), false), false);
    const QString secondId = waitForSession(2);
    ASSERT_FALSE(firstId.isEmpty());
    ASSERT_FALSE(secondId.isEmpty());
    EXPECT_TRUE(shown(QStringLiteral("noRequests")).isEmpty());
    for (const auto& [id, ip] : {std::pair{firstId, QStringLiteral("127.0.0.1")}, std::pair{secondId, QStringLiteral("127.0.0.2")}}) {
        QWidget* card = page.sessionCard(id);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("sessionInfo"))->text(), QStringLiteral("Firefox (Linux)"));
        EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("sessionIp"))->text(), ip);
        EXPECT_NE(sessionButton(id, QStringLiteral("acceptRequest")), nullptr);
        EXPECT_NE(sessionButton(id, QStringLiteral("declineRequest")), nullptr);
    }
    EXPECT_EQ(page.qrDialog()->pendingLabel()->text(), QStringLiteral("Pending: 2"));
    EXPECT_TRUE(page.qrDialog()->pendingLabel()->isVisible());
    saveScreenshot(*page.qrDialog(), QStringLiteral("web-share-qr"));
    // Closed before the next picture and the answers, which concern the cards in the window behind
    // it.
    page.qrDialog()->close();
    saveScreenshot(*window_, QStringLiteral("web-share-two-requests"));

    // Accepting one lets that browser in and leaves the other waiting.
    press(sessionButton(firstId, QStringLiteral("acceptRequest")));
    const auto [status, body] = first.answer();
    EXPECT_EQ(status, 200);
    EXPECT_TRUE(body.contains("notes.txt")) << body.toStdString();
    EXPECT_EQ(page.sessionCard(firstId)->findChild<QLabel*>(QStringLiteral("acceptedLabel"))->text(), QStringLiteral("Accepted"));
    EXPECT_EQ(sessionButton(firstId, QStringLiteral("acceptRequest")), nullptr);
    // Its request is still held open, so accepting the first did not answer the second.
    EXPECT_TRUE(second.running());
    EXPECT_NE(sessionButton(secondId, QStringLiteral("acceptRequest")), nullptr);
    saveScreenshot(*window_, QStringLiteral("web-share-accepted"));

    // Declining removes the card and the browser hears the refusal.
    press(sessionButton(secondId, QStringLiteral("declineRequest")));
    const auto [declined, refusal] = second.answer();
    EXPECT_EQ(declined, 403);
    EXPECT_TRUE(refusal.contains("File transfer rejected.")) << refusal.toStdString();
    EXPECT_EQ(page.sessionCard(secondId), nullptr);
    EXPECT_NE(page.sessionCard(firstId), nullptr);
}

TEST_F(WebSendPageTest, TheEncryptionSwitchRestartsTheServerWithHttps) {
    WebSendPage& page = open();
    ASSERT_TRUE(waitForPhase(WebSendPage::Phase::running));
    // Left unanswered on purpose, so that the restart happens with a browser still waiting.
    Visit before(QStringLiteral("127.0.0.1"), origin(QStringLiteral("127.0.0.1"), false), false);
    const QString oldId = waitForSession(1);

    press(page.encryptionBox());
    EXPECT_EQ(page.phase(), WebSendPage::Phase::initializing);
    EXPECT_TRUE(page.encrypted());
    ASSERT_TRUE(waitForPhase(WebSendPage::Phase::running));
    // A connection dropped without a reply gives status 0 and a refusal gives an error code;
    // either one passes here.
    EXPECT_NE(before.answer().first, 200);  // the old server went away without letting it in
    ASSERT_TRUE(server_->state().has_value());
    EXPECT_TRUE(server_->state()->https);
    EXPECT_TRUE(server_->state()->webSendState->sessions.empty());
    EXPECT_EQ(page.sessionCard(oldId), nullptr);
    EXPECT_EQ(shown(QStringLiteral("address")).value(1), origin(QStringLiteral("127.0.0.1"), true));
    EXPECT_EQ(shownOne(QStringLiteral("encryptionHint")), QStringLiteral("Self-signed certificate. Accept in browser."));
    EXPECT_TRUE(page.encryptionBox()->isChecked());

    // A browser that accepts the certificate reaches the new server.
    Visit after(QStringLiteral("127.0.0.1"), origin(QStringLiteral("127.0.0.1"), true), true);
    // The new server starts with no sessions, so the count begins at one again.
    const QString newId = waitForSession(1);
    saveScreenshot(*window_, QStringLiteral("web-share-encrypted"));
    press(sessionButton(newId, QStringLiteral("acceptRequest")));
    EXPECT_EQ(after.answer().first, 200);

    // Copying an address puts it on the clipboard and says so.
    press(page.body()->findChildren<QToolButton*>(QStringLiteral("copyAddress")).value(1));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), origin(QStringLiteral("127.0.0.1"), true));
    // Looked up from the window, not from the page's body, where the other labels are found.
    const auto* snackBar = window_->findChild<QLabel*>(QStringLiteral("qm_snack_bar"));
    ASSERT_NE(snackBar, nullptr);
    EXPECT_EQ(snackBar->text(), QStringLiteral("Copied to clipboard"));
}

TEST_F(WebSendPageTest, AFailedStartShowsTheErrorAndLeavingStillClosesTheScreen) {
    // Leaving tries to start the server from the settings again. With the port freed that works
    // and encryption is back; with the port still taken no server runs and a message must say so.
    const struct {
        const char* name;
        bool portFreeOnLeaving;
    } cases[] = {{"port freed before leaving", true}, {"port still taken on leaving", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The test's own server holds the port, on the second pass because the first one brought
        // it back, so it has to stop before the blocker can listen there.
        server_->stopServer();
        auto blocker = std::make_unique<QTcpServer>();
        ASSERT_TRUE(blocker->listen(QHostAddress(QStringLiteral("127.0.0.1")), static_cast<quint16>(port_)));
        open();
        ASSERT_TRUE(waitForPhase(WebSendPage::Phase::error));
        EXPECT_EQ(shownOne(QStringLiteral("errorTitle")), QStringLiteral("Server start failed"));
        EXPECT_FALSE(shownOne(QStringLiteral("errorMessage")).isEmpty());
        EXPECT_EQ(page_->encryptionBox(), nullptr);
        EXPECT_FALSE(server_->state().has_value());
        if (c.portFreeOnLeaving) saveScreenshot(*window_, QStringLiteral("web-share-error"));

        // Must come before the pop, which is what sets off the new start.
        if (c.portFreeOnLeaving) blocker.reset();
        navigator_->pop();
        ASSERT_TRUE(processEventsUntil([&] { return page_.isNull(); }));
        EXPECT_EQ(server_->state().has_value(), c.portFreeOnLeaving);
        if (server_->state()) {
            EXPECT_TRUE(server_->state()->https);
        }
        if (!c.portFreeOnLeaving) {
            const auto* snackBar = window_->findChild<QLabel*>(QStringLiteral("qm_snack_bar"));
            ASSERT_NE(snackBar, nullptr);
            EXPECT_FALSE(snackBar->text().isEmpty());
        }
    }
}

TEST_F(WebSendPageTest, AScreenClosedDuringItsStartLeavesTheServerAlone) {
    open();
    ASSERT_EQ(page_->phase(), WebSendPage::Phase::initializing);
    // Deletes the page directly instead of popping it, so the stopping phase is never entered.
    delete page_.data();  // gone before its set-up ran
    // The condition is never true, so this runs events for the full 800 ms and gives a leftover
    // start the time to show itself.
    processEventsUntil([] { return false; }, 800);
    ASSERT_TRUE(server_->state().has_value());
    EXPECT_TRUE(server_->state()->https);
    EXPECT_FALSE(server_->state()->webSendState.has_value());
}

}  // namespace
}  // namespace qm::test
