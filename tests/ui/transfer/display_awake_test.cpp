// The progress screen keeps the display awake through a screen saver on a private session bus
// (Debian's dbus-daemon), and goes on quietly, with a log line, where there is none.
#include "transfer_fixture.h"

#include "ui/transfer/progress_file_model.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>

namespace qm::test {
namespace {

// The desktop's screen saver as far as inhibiting goes.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    // Both lists keep the calls in order of arrival; the tests wait on their sizes.
    std::vector<QString> inhibitedBy;
    std::vector<uint> released;

public slots:
    // The cookie is 41 plus the number of calls so far, this one included: 42 for the first, 43
    // for the second. Each call thus gets its own cookie, and a release can be matched to it.
    uint Inhibit(const QString& application, const QString&) {
        inhibitedBy.push_back(application);
        return 41 + static_cast<uint>(inhibitedBy.size());
    }
    void UnInhibit(uint cookie) { released.push_back(cookie); }
};

// A session bus of the test's own, so nothing reaches the desktop's real one. Check running()
// before connecting, as the constructor reports a failed start only through an empty address.
class PrivateBus {
public:
    PrivateBus() {
        // With --nofork the daemon stays the direct child of this QProcess, so the destructor's
        // kill() reaches it. With --print-address it writes its address to standard output, which
        // is read below as the first line.
        daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                      QStringLiteral("--print-address")});
        if (!daemon_.waitForStarted(30000) || !daemon_.waitForReadyRead(30000)) return;
        address_ = QString::fromUtf8(daemon_.readLine().trimmed());
    }
    ~PrivateBus() {
        // Qt keeps connections by name for the whole process. Unless the names are freed here, the
        // next test's connect("program") would get the old connection to a dead daemon. Closing a
        // name that was not opened does nothing.
        QDBusConnection::disconnectFromBus(QStringLiteral("screen-saver"));
        QDBusConnection::disconnectFromBus(QStringLiteral("program"));
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }
    // Use only the two names the destructor closes; a new name needs its own disconnectFromBus
    // there.
    QDBusConnection connect(const QString& name) const { return QDBusConnection::connectToBus(address_, name); }
    bool running() const { return !address_.isEmpty(); }

private:
    QProcess daemon_;
    QString address_;
};

class DisplayAwakeTest : public TransferScreensTest {
protected:
    // Puts a record of one 10-byte file, already in the sending state, straight into the sender,
    // so no real transfer runs. The id is fixed and emplace keeps an existing entry, so a second
    // call in one test would add nothing.
    QString sessionOfOneFile() {
        SendSessionState session;
        session.sessionId = QStringLiteral("local");
        session.status = SessionStatus::sending;
        session.target = peer(port_);
        SendingFile file;
        file.file.id = QStringLiteral("f");
        file.file.fileName = QStringLiteral("f.bin");
        file.file.size = 10;
        session.files.emplace_back(file.file.id, std::make_shared<const SendingFile>(file));
        sender_->update([&](SendSessions sessions) {
            sessions.emplace(session.sessionId, session);
            return sessions;
        });
        return session.sessionId;
    }
};

TEST_F(DisplayAwakeTest, HeldWhileTheScreenIsShownAndReleasedWhenItGoes) {
    PrivateBus bus;
    ASSERT_TRUE(bus.running());
    // The saver and the program get separate connections, so the page's call goes through the
    // daemon as it would between two programs.
    QDBusConnection saverSide = bus.connect(QStringLiteral("screen-saver"));
    ASSERT_TRUE(saverSide.isConnected());
    FakeScreenSaver saver;
    ASSERT_TRUE(saverSide.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    // ExportAllSlots makes Inhibit and UnInhibit callable under the interface named in the class's
    // Q_CLASSINFO.
    ASSERT_TRUE(saverSide.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &saver,
                                         QDBusConnection::ExportAllSlots));
    const QDBusConnection programSide = bus.connect(QStringLiteral("program"));

    const QString id = sessionOfOneFile();
    TransferServices services = senderServices();
    // The page gets its bus from this function, which is how the private one takes the place of
    // the desktop's.
    services.displayBus = [programSide] { return programSide; };
    auto* page = new ProgressPage(services, false, true, id);
    senderWindow_->navigator->push(page, QString(), nullptr, false);
    // Both ends of the call live in this process, so the event loop has to run before the saver
    // can receive it.
    ASSERT_TRUE(processEventsUntil([&] { return saver.inhibitedBy.size() == 1; }, 30000));
    EXPECT_TRUE(saver.released.empty());

    senderWindow_->navigator->pop();
    // Asking for this event type delivers pending deletions at once, without relying on an event
    // loop to do so.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the page is gone
    ASSERT_TRUE(processEventsUntil([&] { return saver.released.size() == 1; }, 30000));
    // The first Inhibit answered 41 + 1, so 42 shows that the page gave back the very cookie it
    // received.
    EXPECT_EQ(saver.released.front(), 42u);
}

TEST_F(DisplayAwakeTest, WithoutAScreenSaverTheFailureIsLoggedAndTheScreenGoesOn) {
    PrivateBus bus;  // a bus on which nobody offers the screen saver
    ASSERT_TRUE(bus.running());
    const QDBusConnection programSide = bus.connect(QStringLiteral("program"));
    // Has to exist before the page is opened, or the record could be written before anything
    // captures it.
    LogCapture logs;
    const QString id = sessionOfOneFile();
    TransferServices services = senderServices();
    services.displayBus = [programSide] { return programSide; };
    auto* page = new ProgressPage(services, false, true, id);
    senderWindow_->navigator->push(page, QString(), nullptr, false);
    ASSERT_TRUE(processEventsUntil([&] { return !logs.records(QStringLiteral("ProgressPage")).empty(); }, 30000));
    // Only the fixed start of the message is compared; the text after it is left open.
    EXPECT_TRUE(logs.records(QStringLiteral("ProgressPage")).front().message.startsWith(QStringLiteral("屏幕唤醒异常：")));
    // The file's row is there, so the page loaded its session in spite of the failed call.
    EXPECT_EQ(page->fileModel()->rowCount(), 1);
}

}  // namespace
}  // namespace qm::test

#include "display_awake_test.moc"
