// Reaching a peer by address, and this device's connection code read back by a real QR reader.
#include "ui/dialogs/connect_dialogs.h"

#include "support/contrast.h"
#include "support/event_loop.h"
#include "ui/dialogs/small_dialogs.h"
#include "ui/views/qr_code_view.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qm {
namespace {

// Covers connecting by typed address, showing connection codes, and the notice about disabled
// encryption. FakeConnect takes the place of the network: it records the request and keeps the
// callback, so a test decides when and how the attempt ends. The code tests draw the view into an
// image and let the external program zbarimg read it, comparing what a scanner would get with the
// expected text. Device, server and network states are notifiers, changed during a dialog's life
// to see what follows and what stays put.
Device makeDevice(const QString& ip, qint64 port, const QString& alias) {
    Device device;
    device.ip = ip;
    device.version = QStringLiteral("2.1");
    device.port = port;
    device.alias = alias;
    device.fingerprint = alias + QStringLiteral("-fp");
    return device;
}

Device thisDevice() { return makeDevice(QStringLiteral("192.168.1.23"), 53317, QStringLiteral("Desk")); }
// Differs from this device in address, port, alias and fingerprint, so a dialog that reported the
// wrong one of the two would fail the comparison.
Device peerDevice() { return makeDevice(QStringLiteral("192.168.1.40"), 53318, QStringLiteral("Laptop")); }

QString toastText(const QWidget& widget) {
    // Searches from the top-level window by object name, so any widget inside that window can be
    // passed. An empty result means that no toast is there.
    const auto* toast = widget.window()->findChild<QLabel*>(QStringLiteral("toast"));
    return toast ? toast->text() : QString();
}

// Records each connect call; answers only when told to, as the network would.
struct FakeConnect {
    struct Call {
        bool https;
        QString address;
        int port;
    };
    std::vector<Call> calls;
    // Holds only the latest callback and is empty until the first request. Calling it while empty
    // throws, so a test has to get a connect click accepted first.
    std::function<void(Result<ConnectDto>)> pending;

    ConnectOperation operation() {
        // The returned operation refers to this object, which must outlive every call made through
        // it.
        return [this](bool https, const QString& address, int port, std::function<void(Result<ConnectDto>)> done) {
            calls.push_back({https, address, port});
            pending = std::move(done);
        };
    }
};

TEST(InputConnectDialogTest, FillsTheNetworkPartAndThePortOnceFromThisDevice) {
    const struct Case {
        QString ip;
        QString expectedField;
    } cases[] = {
        {QStringLiteral("192.168.1.23"), QStringLiteral("192.168.1.")},
        {QStringLiteral("10.0.0.5"), QStringLiteral("10.0.0.")},
        {QStringLiteral("-"), QString()},
    };
    for (const Case& c : cases) {
        Device self = thisDevice();
        self.ip = c.ip;
        Notifier<Device> device(self);
        FakeConnect fake;
        InputConnectDialog dialog(device, fake.operation());
        EXPECT_EQ(dialog.ipField()->text(), c.expectedField) << c.ip.toStdString();
        EXPECT_EQ(dialog.portField()->text(), QStringLiteral("53317"));
        EXPECT_FALSE(dialog.encryptedSwitch()->isChecked());

        Device moved = self;
        moved.ip = QStringLiteral("172.16.0.9");
        moved.port = 60000;
        // The device changes after the dialog was filled. The fields must keep their first values,
        // or an update would overwrite what the user is typing.
        device.setState(moved);
        EXPECT_EQ(dialog.ipField()->text(), c.expectedField);
        EXPECT_EQ(dialog.portField()->text(), QStringLiteral("53317"));
    }
}

TEST(InputConnectDialogTest, RefusesBadAddressesAndPortsBeforeSendingAnything) {
    // The port limits are tried on both sides: 1023 and 65536 are refused, 1024 and 65535 are
    // accepted. Text that is no number gets a different message from a number out of range.
    const struct Case {
        QString ip;
        QString port;
        QString toast;  // empty: accepted and sent
    } cases[] = {
        {QString(), QStringLiteral("53317"), QStringLiteral("Not a valid IP address")},
        {QStringLiteral("192.168.1."), QStringLiteral("53317"), QStringLiteral("Not a valid IP address")},
        {QStringLiteral("laptop.local"), QStringLiteral("53317"), QStringLiteral("Not a valid IP address")},
        {QStringLiteral("192.168.1.5x"), QStringLiteral("53317"), QString()},  // found inside the text
        {QStringLiteral("192.168.1.40"), QStringLiteral("abc"), QStringLiteral("Not a valid positive whole number")},
        {QStringLiteral("192.168.1.40"), QString(), QStringLiteral("Not a valid positive whole number")},
        {QStringLiteral("192.168.1.40"), QStringLiteral("1023"), QStringLiteral("The port must be between 1024 and 65535")},
        {QStringLiteral("192.168.1.40"), QStringLiteral("65536"), QStringLiteral("The port must be between 1024 and 65535")},
        {QStringLiteral("192.168.1.40"), QStringLiteral("1024"), QString()},
        {QStringLiteral("192.168.1.40"), QStringLiteral("65535"), QString()},
        {QStringLiteral("bad"), QStringLiteral("1"), QStringLiteral("Not a valid IP address")},  // the address is checked first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.ip + QStringLiteral(" ") + c.port).toStdString());
        Notifier<Device> device(thisDevice());
        FakeConnect fake;
        InputConnectDialog dialog(device, fake.operation());
        dialog.open();
        dialog.ipField()->setText(c.ip);
        dialog.portField()->setText(c.port);
        dialog.connectButton()->click();
        // The dialog stays open in both outcomes: a refused input can be corrected, and an
        // accepted one is still waiting for its answer.
        EXPECT_TRUE(dialog.isVisible());
        if (c.toast.isEmpty()) {
            ASSERT_EQ(fake.calls.size(), 1u);
            EXPECT_EQ(fake.calls[0].address, c.ip);  // used as typed
            EXPECT_EQ(fake.calls[0].port, c.port.toInt());
            // The connecting label stays on from the click until the answer, which FakeConnect
            // holds back here.
            EXPECT_TRUE(dialog.connectingLabel()->isVisibleTo(&dialog));
        } else {
            // A refused input must not reach the network at all; the toast alone tells the reason.
            EXPECT_TRUE(fake.calls.empty());
            EXPECT_EQ(toastText(dialog), c.toast);
            EXPECT_FALSE(dialog.connectingLabel()->isVisibleTo(&dialog));
        }
    }
}

TEST(InputConnectDialogTest, ClosesWithThePeerOnSuccessAndStaysOpenOnFailure) {
    const struct Case {
        bool encrypted;
        Result<ConnectDto> answer;
        bool closes;
        QString toast;
    } cases[] = {
        {false, ConnectDto{peerDevice(), ConnectionType::input}, true, QStringLiteral("Connected to Laptop")},
        {true, ConnectDto{peerDevice(), ConnectionType::input}, true, QStringLiteral("Connected to Laptop")},
        // Why it failed reads by the error's kind, whatever its words.
        {false, Error{QStringLiteral("Connexion refusée"), ErrorKind::unreachable}, false,
         QStringLiteral("Connection error: the server could not be reached")},
        {true, Error{QStringLiteral("timeout"), ErrorKind::timeout}, false, QStringLiteral("Connection error: the server did not answer in time")},
        {false, Error{QStringLiteral("Recv failure: Connection reset by peer"), ErrorKind::connectionCut}, false,
         QStringLiteral("Connection error: the connection to the server broke off")},
        {true, Error{QStringLiteral("SSL certificate problem: self-signed certificate"), ErrorKind::certificate}, false,
         QStringLiteral("Connection error: the server's certificate was not accepted, so no secure connection was made")},
        {false, Error{QStringLiteral("the server answered with status 500"), ErrorKind::httpStatus, 500}, false,
         QStringLiteral("Connection error: the server ran into an error")},
        // An answer that is no device record keeps its own words.
        {false, Error{QStringLiteral("ConnectDto: \"device\" is missing"), ErrorKind::malformedAnswer}, false,
         QStringLiteral("Connection error: ConnectDto: \"device\" is missing")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toast.toStdString());
        QWidget host;
        Notifier<Device> device(thisDevice());
        FakeConnect fake;
        // Declared after its parent, so the dialog is destroyed first and the host does not try to
        // delete an object on the stack.
        InputConnectDialog dialog(device, fake.operation(), &host);
        dialog.open();
        dialog.ipField()->setText(QStringLiteral("192.168.1.40"));
        dialog.portField()->setText(QStringLiteral("53318"));
        dialog.encryptedSwitch()->setChecked(c.encrypted);
        dialog.connectButton()->click();
        ASSERT_EQ(fake.calls.size(), 1u);
        EXPECT_EQ(fake.calls[0].https, c.encrypted);
        EXPECT_EQ(fake.calls[0].port, 53318);

        // Plays the network's answer by calling the stored callback directly; the checks below see
        // its effect without running the event loop.
        fake.pending(c.answer);
        EXPECT_FALSE(dialog.connectingLabel()->isVisibleTo(&dialog));
        EXPECT_EQ(dialog.isVisible(), !c.closes);
        if (c.closes) {
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(dialog.connectedDevice(), peerDevice());
            // On success the dialog closes, so the message has to appear on the host window. On
            // failure it appears on the dialog, which is still open.
            EXPECT_EQ(toastText(host), c.toast);
        } else {
            // After a failure the optional stays empty and the typed address and the switch keep
            // their values, so the user can try again without filling them in anew.
            EXPECT_FALSE(dialog.connectedDevice().has_value());
            EXPECT_EQ(toastText(dialog), c.toast);
            EXPECT_EQ(dialog.ipField()->text(), QStringLiteral("192.168.1.40"));
            EXPECT_EQ(dialog.encryptedSwitch()->isChecked(), c.encrypted);
        }
    }
}

TEST(InputConnectDialogTest, CancelClosesWithoutConnectingAndALateAnswerIsHarmless) {
    Notifier<Device> device(thisDevice());
    FakeConnect fake;
    // Held by pointer so that the test can destroy the dialog while the request is still
    // unanswered.
    auto dialog = std::make_unique<InputConnectDialog>(device, fake.operation());
    dialog->open();
    dialog->ipField()->setText(QStringLiteral("192.168.1.40"));
    // The port field is not touched: it already holds 53317 from this device, which lets the input
    // pass the checks and leaves a request pending.
    dialog->connectButton()->click();
    dialog->cancelButton()->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    dialog.reset();
    // FakeConnect still owns the callback, so it can be called after the dialog's end. The test
    // passes if that call does not touch the destroyed dialog.
    fake.pending(ConnectDto{peerDevice(), ConnectionType::input});  // the dialog is gone
}

// Reads every QR code in the image with zbarimg and returns the decoded text.
QString decodeWithZbar(const QImage& image) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("code.png"));
    // Failures come back as text in angle brackets, which matches no expected code, so the reason
    // shows up in the failed comparison.
    if (!image.save(path)) return QStringLiteral("<not saved>");
    QProcess zbar;
    // With --raw only the content is printed, without the name of the code type, and -q leaves out
    // the summary. The line break at the end is trimmed below.
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), path});
    // Waits up to 15 seconds. The result is also false when the program could not be started.
    if (!zbar.waitForFinished(15000)) return QStringLiteral("<zbarimg did not finish>");
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

QImage shownCode(QrCodeView* view) {
    // A fixed size gives the reader enough pixels per module. grab draws the widget even if its
    // dialog was never shown.
    view->resize(400, 400);
    return view->grab().toImage();
}

ServerState runningServer(int port, bool https) {
    ServerState server;
    server.port = port;
    server.https = https;
    return server;
}

TEST(DeviceQRDialogTest, AReaderGetsTheCurrentConnectionTextBack) {
    // Checked first, so that a missing reader gives one clear message instead of a mismatch at
    // every step.
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty()) << "zbar-tools is not installed";
    Notifier<Device> device(thisDevice());
    // The optional is empty while no server is running, a case the end of this test uses.
    Notifier<std::optional<ServerState>> server(runningServer(53317, false));
    NetworkState addresses;
    addresses.localIps = {QStringLiteral("192.168.1.23"), QStringLiteral("10.0.0.5")};
    Notifier<NetworkState> network(addresses);
    DeviceQRDialog dialog(device, server, network);

    // The steps run in order on one dialog and build on each other: port 60001 and https stay in
    // force in the last one. The device's own port remains 53317 throughout, so the code's port
    // has to come from the server state.
    const struct Step {
        const char* name;
        std::function<void()> change;
        QString text;
    } steps[] = {
        {"as opened", [] {},
         QStringLiteral(R"({"source":"kvo","type":"qr-connect","ip":"192.168.1.23","port":53317,"https":false,"version":"2.1","ips":["192.168.1.23","10.0.0.5"]})")},
        {"restarted on another port", [&] { server.setState(runningServer(60001, false)); },
         QStringLiteral(R"({"source":"kvo","type":"qr-connect","ip":"192.168.1.23","port":60001,"https":false,"version":"2.1","ips":["192.168.1.23","10.0.0.5"]})")},
        {"restarted with https", [&] { server.setState(runningServer(60001, true)); },
         QStringLiteral(R"({"source":"kvo","type":"qr-connect","ip":"192.168.1.23","port":60001,"https":true,"version":"2.1","ips":["192.168.1.23","10.0.0.5"]})")},
        {"addresses changed",
         [&] {
             // The text names the address twice, as "ip" and within "ips". Both notifiers are
             // therefore changed before the text is compared, so the brief state between the two
             // updates is not checked.
             NetworkState next;
             next.localIps = {QStringLiteral("172.16.0.9")};
             network.setState(next);
             Device moved = thisDevice();
             moved.ip = QStringLiteral("172.16.0.9");
             device.setState(moved);
         },
         QStringLiteral(R"({"source":"kvo","type":"qr-connect","ip":"172.16.0.9","port":60001,"https":true,"version":"2.1","ips":["172.16.0.9"]})")},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        // The text held by the view and the text read from its picture are checked separately, so
        // a picture that was not redrawn after a change is noticed.
        EXPECT_EQ(dialog.codeView()->text(), step.text);
        EXPECT_EQ(decodeWithZbar(shownCode(dialog.codeView())), step.text);
        // Its text alternative for screen readers follows too.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(dialog.codeView())->text(QAccessible::Description), step.text);
    }

    server.setState(std::nullopt);
    // Asks for visibility relative to the dialog, because this dialog was never shown and
    // isVisible would be false in any case. Without a server there is no address to offer, so the
    // code is hidden.
    EXPECT_FALSE(dialog.codeView()->isVisibleTo(&dialog));
    dialog.closeButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(QrDialogTest, ShowsTheTextAsCodeAndWordsAndCountsWaitingRequests) {
    const QString url = QStringLiteral("http://192.168.1.23:53317/");
    QrDialog dialog(url);
    dialog.open();
    EXPECT_EQ(dialog.textLabel()->text(), url);
    EXPECT_EQ(decodeWithZbar(shownCode(dialog.codeView())), url);
    // A screen reader hears a picture of the address it encodes.
    QAccessibleInterface* code = QAccessible::queryAccessibleInterface(dialog.codeView());
    EXPECT_EQ(code->role(), QAccessible::Graphic);
    EXPECT_EQ(code->text(QAccessible::Description), url);

    // Runs 0, 2, 0 on the same dialog: the line appears with the first waiting request and must
    // vanish again when none is left.
    const struct Case {
        int count;
        bool shown;
        QString line;
    } cases[] = {{0, false, {}}, {2, true, QStringLiteral("Pending: 2")}, {0, false, {}}};
    EXPECT_FALSE(dialog.pendingLabel()->isVisible());
    for (const Case& c : cases) {
        dialog.setPendingRequests(c.count);
        EXPECT_EQ(dialog.pendingLabel()->isVisible(), c.shown);
        if (c.shown) {
            EXPECT_EQ(dialog.pendingLabel()->text(), c.line);
        }
    }
    dialog.closeButton()->click();
    EXPECT_FALSE(dialog.isVisible());
}

// In either theme, also after a change while it is open: the code reads as dark modules on a light
// square, the words stand out, and the dialog has an edge against a window of its own colour.
TEST(QrDialogTest, ReadableWithAnEdgeInEveryTheme) {
    const QString url = QStringLiteral("http://192.168.1.23:53317/");
    test::inEveryTheme(
        [&url] {
            auto dialog = std::make_unique<QrDialog>(url);
            // Makes the pending line visible, so that its contrast is checked along with the other
            // texts.
            dialog->setPendingRequests(2);
            return std::unique_ptr<QWidget>(std::move(dialog));
        },
        [&url](QWidget& screen, const QString& theme) {
            // The cast holds because the factory above creates nothing but a QrDialog.
            auto& dialog = static_cast<QrDialog&>(screen);
            EXPECT_EQ(test::faintControls(dialog), QStringList()) << theme.toStdString();
            QrCodeView* view = dialog.codeView();
            const QImage code = view->grab().toImage();
            // The code is a square as wide as the shorter side of the view and centred in it.
            const int side = qMin(view->width(), view->height());
            // Picks a point just inside the square's left edge, halfway down. In a view of 400 by
            // 300 the side is 300, so x is 50 + 15 = 65 and y is 150.
            const QPoint quietZone((view->width() - side) / 2 + side / 20, view->height() / 2);
            // The grabbed image is measured in device pixels, so the point is scaled: at a ratio
            // of 2, (65, 150) becomes (130, 300).
            const QColor around = code.pixelColor(quietZone * code.devicePixelRatio());
            // The light margin has to be opaque, otherwise a dark window behind it would show
            // through and a scanner could lose the code's border.
            EXPECT_EQ(around.alpha(), 255) << theme.toStdString();
            EXPECT_GT(around.lightness(), 200) << theme.toStdString();
            EXPECT_EQ(decodeWithZbar(code), url) << theme.toStdString();

            const QImage shown = dialog.grab().toImage();
            // Compares the outermost pixel column with one 6 pixels further in, at the same
            // height, to see whether an outline sets the dialog apart.
            const QColor edge = shown.pixelColor(QPoint(0, dialog.height() / 2) * shown.devicePixelRatio());
            const QColor inside = shown.pixelColor(QPoint(6, dialog.height() / 2) * shown.devicePixelRatio());
            EXPECT_GE(test::contrastRatio(edge, inside), 1.5) << theme.toStdString();
        });
}

TEST(QrDialogTest, TakesTheKeyboardWhenItOpensAndClosesOnEscape) {
    QrDialog dialog(QStringLiteral("http://192.168.1.23:53317/"));
    dialog.open();
    dialog.activateWindow();
    // A widget gets the keyboard focus only in an active window, and activation arrives through
    // the event loop, so the focus cannot be checked before this.
    ASSERT_TRUE(test::processEventsUntil([&dialog] { return dialog.isActiveWindow(); }));
    // An ASSERT, because the next lines send a key to the focused widget and need one to exist.
    ASSERT_EQ(QApplication::focusWidget(), dialog.closeButton());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key goes to the button, which has no use for Escape, and passes on to the dialog. That
    // ends as Rejected.
    QApplication::sendEvent(QApplication::focusWidget(), &escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST(QrCodeRendering, TextTooLongForAnyCodeGivesNoImage) {
    // Lower-case letters need the byte mode of a QR code, which holds fewer than 3000 characters
    // even at the largest size, so 4000 cannot fit. The null image is how callers learn of it.
    EXPECT_TRUE(renderQrCode(QString(4000, u'x'), 400, Qt::black).isNull());
    EXPECT_FALSE(renderQrCode(QStringLiteral("x"), 400, Qt::black).isNull());
}

TEST(EncryptionDisabledNoticeTest, OpensAsADialogOnDesktopAndTellsOfClosing) {
    QWidget host;
    QDialog* dialog = EncryptionDisabledNotice::open(&host);
    // open returns a plain QDialog pointer; the cast gives null if it opened some other kind of
    // dialog.
    auto* notice = qobject_cast<EncryptionDisabledNotice*>(dialog);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->titleLabel()->text(), QStringLiteral("Encryption OFF"));
    EXPECT_EQ(notice->textLabel()->text(), QStringLiteral("Using unsecured HTTP. Enable encryption for HTTPS."));
    EXPECT_EQ(notice->closeButton()->text(), QStringLiteral("Close"));
    bool closed = false;
    // Connected before the click, since finished is sent while the dialog closes and a later
    // connection would miss it.
    QObject::connect(dialog, &QDialog::finished, [&] { closed = true; });
    notice->closeButton()->click();
    EXPECT_TRUE(closed);
}

}  // namespace
}  // namespace qm
