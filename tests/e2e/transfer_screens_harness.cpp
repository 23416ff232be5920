// One device of the transfer-screens test: the real LAN core with the real send, receive and
// progress screens on a navigator in a window, driven in-process by a small script.
//
//   transfer_screens_harness --role receiver --alias B --address IP --dest DIR --shots DIR
//                            --plan accept-edited,decline,hold,accept --ms 90000
//   transfer_screens_harness --role sender --alias A --address IP --target IP --shots DIR
//                            --scenario files|decline|busy|cancel --files PATH,PATH,... [--file-list FILE]
//                            [--ms 30000]
//
// --file-list adds the paths of FILE, one a line (more than a command line holds); --ms bounds how
// long the files scenario waits for the send to end.
// It prints what a person would read on the screens as "SHOWN <what> <text>" lines and saves a
// picture of each screen state in the shots folder. Runs only inside lan-sandbox hosts, on a display.
#include "harness_output.h"

#include "core/db/app_database.h"
#include "core/db/message_entity_dao.h"
#include "core/foundation/device_info.h"
#include "core/lan/cross_file.h"
#include "core/lan/nearby_devices_notifier.h"
#include "core/lan/progress_notifier.h"
#include "core/lan/receive_history_notifier.h"
#include "core/lan/receive_screens.h"
#include "core/net/security_context.h"
#include "core/lan/selected_receiving_files_notifier.h"
#include "core/lan/send_notifier.h"
#include "core/lan/server_notifier.h"
#include "core/net/dio_collection.h"
#include "support/file_secrets.h"
#include "core/settings/persistence_service.h"
#include "ui/shell/shell_navigator.h"
#include "ui/theme/theme.h"
#include "ui/theme/theme_style.h"
#include "ui/transfer/cancel_session_dialog.h"
#include "ui/transfer/file_name_input_dialog.h"
#include "ui/transfer/progress_file_model.h"
#include "ui/transfer/progress_page.h"
#include "ui/transfer/receive_file_list.h"
#include "ui/transfer/receive_options_page.h"
#include "ui/transfer/receive_page.h"
#include "ui/transfer/send_page.h"
#include "ui/transfer/transfer_screens.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <deque>

namespace qm {
namespace {

using harness::argument;
using harness::print;

// Runs the event loop until `done` holds or `ms` pass. The condition is checked after every event,
// not on a poll, so a figure taken with the harness measures the program and not the wait.
bool waitFor(const std::function<bool()>& done, int ms) {
    // Zero ms is expired from the start, so the loop is skipped and the condition is asked once; a
    // negative value never expires. Callers pass the remaining time of a deadline, which is 0 once
    // that deadline has passed.
    QDeadlineTimer deadline(ms);
    QTimer wake;  // lets the loop notice the deadline when no other event comes
    wake.start(10);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Asked again after the loop, so a condition that came true in the last round of events counts
    // even when the deadline passed in it. Conditions that assign a pointer also leave it fresh
    // for the caller here.
    return done();
}

// The condition never holds, so the full time passes with the event loop running. A plain sleep
// would hold up the timers, sockets and animations the screens depend on.
void pause(int ms) { waitFor([] { return false; }, ms); }

// A left-button tap at `at` in `target`, as the mouse gives it.
void tap(QWidget* target, QPoint at) {
    const QPointF local(at);
    const QPointF global = target->mapToGlobal(local);
    // The last button argument is the state after the event: left is down after the press and
    // nothing is down after the release. sendEvent delivers at once, so the events can live on the
    // stack and their handlers have run when tap returns.
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// The window state given to the receiving server: up, focused and not minimized, whatever the
// display does. showFromTray changes nothing and returns a default Status.
struct AlwaysShownWindow : WindowControl {
    bool isMinimized() const override { return false; }
    bool isVisible() const override { return true; }
    bool isFocused() const override { return true; }
    Status showFromTray() override { return {}; }
};

// The window with the navigator every screen is pushed onto.
class DeviceScreen {
public:
    explicit DeviceScreen(const QString& shots) : shots_(shots) {
        auto* layout = new QVBoxLayout(&window_);
        layout->setContentsMargins(0, 0, 0, 0);
        // The label is the bottom page. The scenarios take "canPop() is false" to mean that every
        // transfer screen has closed and only this label is left.
        navigator_ = new ShellNavigator(new QLabel(QStringLiteral("home")), &window_);
        layout->addWidget(navigator_);
        window_.resize(800, 640);
        window_.show();
    }
    ShellNavigator* navigator() const { return navigator_; }
    template <typename Page>
    Page* top() const {
        // Only the last widget of the navigator is searched, and only below it, since findChild
        // does not look at the widget itself. A covered page is therefore not found: while the
        // options page lies over the receive page, top<ReceivePage>() is null.
        return navigator_->canPop() ? navigator_->widget(navigator_->count() - 1)->findChild<Page*>() : nullptr;
    }
    // `settleMs` lets the fades and slides run first.
    void shot(const QString& name, QWidget* what = nullptr, int settleMs = 600) {
        pause(settleMs);
        // A dialog is a top-level window of its own and would be absent from a picture of the main
        // window, so it is passed in `what`.
        QWidget* source = what ? what : &window_;
        // A picture that can't be saved is only reported; the scenario goes on and its exit code
        // stays the same.
        if (!source->grab().save(shots_ + u'/' + name + QStringLiteral(".png"))) print(QStringLiteral("ERROR shot ") + name);
    }

private:
    QString shots_;
    QWidget window_;
    // Owned by window_ as a Qt child, so it is never deleted here.
    ShellNavigator* navigator_;
};

template <typename DialogType>
DialogType* openDialog() {
    // Does not wait: it gives the first visible dialog of the type, or null. Hidden ones are
    // passed over because a closed dialog can stay in the list until it is deleted.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<DialogType*>(widget); dialog && dialog->isVisible()) return dialog;
    return nullptr;
}

// What both roles need, filled in main. `nearby` is built from *persistence and declared after it,
// so it is destroyed first.
struct Core {
    std::unique_ptr<PersistenceService> persistence;
    StoredSecurityContext identity;
    SettingsState settings;
    DeviceInfoResult info;
    DioCollection dio;
    std::unique_ptr<NearbyDevicesNotifier> nearby;
    ProgressNotifier progress;
};

// Serves one offer for each step of the plan, pressing the buttons a person would. Returns 0 when
// the plan is used up, 2 when the server does not start, 3 when the options page or the rename
// dialog does not open, 4 when no progress page follows an accept within 5 seconds, and 5 when
// time runs out with steps left.
int runReceiver(const QStringList& args, Core& core, DeviceScreen& device) {
    std::deque<QString> plan;
    // "accept-edited,decline,hold,accept" gives four steps, for offers 1 to 4. An empty plan skips
    // the loop below and returns 0.
    for (const QString& step : argument(args, QStringLiteral("--plan")).split(u',', Qt::SkipEmptyParts)) plan.push_back(step);
    core.settings.destination = argument(args, QStringLiteral("--dest"));
    SelectedReceivingFilesNotifier selection;
    AlwaysShownWindow window;
    AppDatabase database;
    ReceiveHistoryNotifier history([] { return true; }, MessageEntityDao(database));
    // The server and the screens need each other, so both pointers start empty and the callbacks
    // below capture them by reference. They look the server up when called, which must not be
    // before it is created further down.
    std::unique_ptr<ServerNotifier> server;
    std::unique_ptr<TransferScreens> screens;

    TransferServices services;
    services.progress = &core.progress;
    services.navigator = device.navigator();
    services.openPath = [](const QString&) {};
    screens = std::make_unique<TransferScreens>(
        [&] {
            // A fresh copy for each call, so it carries the server of that moment; `services`
            // itself is filled while the server is still null.
            TransferServices current = services;
            current.server = server.get();
            return current;
        },
        [&]() -> QWidget* {
            auto pageServices = ReceivePageServices::desktop(*server, selection, *device.navigator(),
                                                             [&](const QString& id) { screens->openProgressPage(id); });
            return new ReceivePage(pageServices);
        });

    ReceiveServices receive;
    receive.settings = [&] { return core.settings; };
    receive.deviceInfo = [&] { return core.info; };
    receive.localIps = [&] { return QStringList{argument(args, QStringLiteral("--address"))}; };
    receive.securityContext = [&] { return core.identity; };
    receive.randomAlias = [&] { return core.settings.alias; };
    receive.discoveryLog = [](const QString&) {};
    receive.notifySenderCancel = [](const Device&, const QString&) {};
    receive.cancelSendSessionByReceiver = [](const QString&, const QString&) { return false; };
    receive.progress = &core.progress;
    receive.receiveHistory = &history;
    receive.nearbyDevices = core.nearby.get();
    receive.screens = screens.get();
    receive.window = &window;
    server = std::make_unique<ServerNotifier>(receive);
    server->setListenAddress(argument(args, QStringLiteral("--address")));
    // The last argument turns https on; the receiver serves plain HTTP here.
    if (const auto started = server->startServer(core.settings.alias, 53317, false); !started) {
        print(QStringLiteral("ERROR server: ") + started.error().message);
        return 2;
    }
    // Printed once the server has started, so a script that waits for this line can start the
    // sender without racing it.
    print(QStringLiteral("READY"));

    int offers = 0;
    // One deadline for the whole plan. The waits given end.remainingTime() share it: with 90000 ms
    // and 20 seconds spent on the first offer, about 70 seconds are left for the rest.
    QDeadlineTimer end(argument(args, QStringLiteral("--ms"), QStringLiteral("90000")).toInt());
    while (!end.hasExpired() && !plan.empty()) {
        ReceivePage* page = nullptr;
        if (!waitFor([&] { return (page = device.top<ReceivePage>()) != nullptr; }, static_cast<int>(end.remainingTime()))) break;
        // Taken off only when an offer is on the screen, so a step that no offer came for stays in
        // the plan and makes the result 5.
        const QString step = plan.front();
        plan.pop_front();
        ++offers;
        device.shot(QStringLiteral("receive-offer-%1").arg(offers));
        print(QStringLiteral("OFFER %1 %2").arg(offers).arg(step));
        if (step == u"decline") {
            page->findChild<QPushButton*>(QStringLiteral("declineButton"))->click();
        } else if (step == u"hold") {
            // Left waiting: the sender gives up, which closes the screen.
            waitFor([&] { return device.top<ReceivePage>() != page; }, static_cast<int>(end.remainingTime()));
            print(QStringLiteral("SHOWN offer-closed"));
        } else {
            // Any step other than "decline" and "hold" ends in an accept; "accept-edited" only
            // adds the work on the options page before it.
            if (step == u"accept-edited") {
                page->findChild<QPushButton*>(QStringLiteral("optionsButton"))->click();
                // Asked for straight after the click, without a wait, so the button has to push
                // the page before click() returns.
                ReceiveOptionsPage* options = device.top<ReceiveOptionsPage>();
                if (!options) return 3;
                // The second file's checkbox taken off and back on, the first file's edit button.
                ReceiveFileList* list = options->fileList();
                // Gives the row in viewport coordinates, which is why the taps go to the viewport
                // and not to the list. Row 1 is used below, so this step needs an offer of at
                // least two files.
                const auto row = [list](int at) { return list->visualRect(list->model()->index(at, 0)); };
                tap(list->viewport(), ReceiveFileDelegate::checkRect(row(1)).center());
                pause(100);
                device.shot(QStringLiteral("receive-options-unchecked"));
                tap(list->viewport(), ReceiveFileDelegate::checkRect(row(1)).center());
                tap(list->viewport(), ReceiveFileDelegate::editRect(row(0)).center());
                auto* rename = openDialog<FileNameInputDialog>();
                if (!rename) return 3;
                rename->field()->setText(QStringLiteral("renamed-first.txt"));
                device.shot(QStringLiteral("receive-rename-dialog"), rename);
                rename->confirmButton()->click();
                device.shot(QStringLiteral("receive-options-renamed"));
                device.navigator()->back();
                waitFor([&] { return device.top<ReceivePage>() == page; }, 3000);
            }
            page->findChild<QPushButton*>(QStringLiteral("acceptButton"))->click();
            ProgressPage* progress = nullptr;
            if (!waitFor([&] { return (progress = device.top<ProgressPage>()) != nullptr; }, 5000)) return 4;
            device.shot(QStringLiteral("receive-progress-%1").arg(offers), nullptr, 0);  // small files are in at once
            // Until the session ends: closed when all arrived, or kept with the sender's cancel.
            waitFor([&] {
                // Read anew on each check, as the state and the session in it can both be absent;
                // each is tested before the status is read.
                const auto& state = server->state();
                return !device.top<ProgressPage>() ||
                       (state && state->session && state->session->status == SessionStatus::canceledBySender);
            }, static_cast<int>(end.remainingTime()));
            // A page still open is the case of the sender's cancel: its label is printed, and its
            // end button is pressed so that the page does not cover the next offer.
            if (ProgressPage* still = device.top<ProgressPage>()) {
                pause(200);
                print(QStringLiteral("SHOWN progress-label ") + still->sessionLabel()->text());
                device.shot(QStringLiteral("receive-progress-canceled"));
                still->endButton()->click();
            } else {
                print(QStringLiteral("SHOWN progress-closed"));
            }
        }
    }
    pause(300);
    return plan.empty() ? 0 : 5;
}

// The text of the send screen's state once it is not "Waiting..." any more.
QString settledSendStatus(SendPage* page) {
    // The text must match the label's wording exactly. After 15 seconds without a change,
    // "Waiting..." itself is returned and printed, so the script sees that no answer came.
    waitFor([&] { return page->statusLabel()->text() != QStringLiteral("Waiting..."); }, 15000);
    return page->statusLabel()->text();
}

// Plays one scenario against a receiver at --target. Returns 0 when it ran through, 2 for an
// unreadable file list, a path that can't be converted or an unknown scenario, and 3 when a screen
// or the end of the session did not come in time.
int runSender(const QStringList& args, Core& core, DeviceScreen& device) {
    SendServices sendServices;
    // One device record for both sides: the screens get a pointer to it and the send notifier
    // reads it through a callback.
    Notifier<Device> own;
    Device self;
    self.did = core.info.deviceId;
    self.ip = argument(args, QStringLiteral("--address"));
    self.version = QStringLiteral("2.0");
    self.port = 53317;
    self.fingerprint = core.identity.certificateHash;
    self.alias = core.settings.alias;
    self.deviceModel = QStringLiteral("Linux");
    self.deviceType = DeviceType::desktop;
    own.setState(self);
    std::unique_ptr<SendNotifier> sender;
    TransferServices services;
    services.progress = &core.progress;
    services.ownDevice = &own;
    services.navigator = device.navigator();
    TransferScreens screens(
        [&] {
            // As in the receiver, the sender is looked up at call time, because it is created only
            // after the screens it is given.
            TransferServices current = services;
            current.sender = sender.get();
            return current;
        },
        nullptr);
    sendServices.ownDevice = [&] { return own.state(); };
    sendServices.clients = [&] { return core.dio; };
    sendServices.sendMode = [] { return SendMode::single; };
    sendServices.progress = &core.progress;
    sendServices.screens = &screens;
    sendServices.desktop = true;
    sender = std::make_unique<SendNotifier>(sendServices);

    // Built by hand from the arguments, without discovery. The port is the one the receiver role
    // listens on.
    Device target;
    target.did = QStringLiteral("sp_target");
    target.ip = argument(args, QStringLiteral("--target"));
    target.port = 53317;
    target.version = QStringLiteral("2.0");
    target.alias = QStringLiteral("B");
    // "a.txt,,b.txt" gives two paths. A path that holds a comma would be cut in two here and has
    // to come through --file-list.
    QStringList paths = argument(args, QStringLiteral("--files")).split(u',', Qt::SkipEmptyParts);
    if (const QString listed = argument(args, QStringLiteral("--file-list")); !listed.isEmpty()) {
        QFile list(listed);
        // Text mode turns Windows line ends into a bare newline, so no carriage return stays at
        // the end of a path.
        if (!list.open(QIODevice::ReadOnly | QIODevice::Text)) {
            print(QStringLiteral("ERROR file list: ") + list.errorString());
            return 2;
        }
        paths += QString::fromUtf8(list.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    std::vector<CrossFile> files;
    for (const QString& path : paths) {
        // One bad path ends the run before any session is started.
        Result<CrossFile> file = convertFilePath(path);
        if (!file) return 2;
        files.push_back(*file);
    }
    const QString scenario = argument(args, QStringLiteral("--scenario"));

    if (scenario == u"files") {
        sender->startSession(files, target);
        device.shot(QStringLiteral("send-waiting"));
        ProgressPage* progress = nullptr;
        // Not seeing the progress page is no failure in itself: its line is left out and the wait
        // for the end of the session decides.
        if (waitFor([&] { return (progress = device.top<ProgressPage>()) != nullptr; }, 20000))
            print(QStringLiteral("SHOWN progress ") + progress->title());
        const int sendMs = argument(args, QStringLiteral("--ms"), QStringLiteral("30000")).toInt();
        // Sent means both that no session is left in the notifier and that the navigator is back
        // at its bottom page.
        if (!waitFor([&] { return sender->state().empty() && !device.navigator()->canPop(); }, sendMs)) return 3;
        print(QStringLiteral("SHOWN sent"));
    } else if (scenario == u"decline" || scenario == u"busy") {
        // Only the first file is offered, so the arguments must name at least one. The send page
        // is fetched right after, so startSession has to push it before it returns.
        sender->startSession({files.front()}, target);
        SendPage* first = device.top<SendPage>();
        if (scenario == u"busy") {
            pause(1500);  // the first offer waits on the receiver's screen
            // A second offer to the same receiver while the first is unanswered. Its page lies
            // over the first one, so it is closed first and back() then reaches the page below.
            sender->startSession({files.front()}, target);
            SendPage* second = device.top<SendPage>();
            print(QStringLiteral("SHOWN send-status ") + settledSendStatus(second));
            device.shot(QStringLiteral("send-busy"));
            second->endButton()->click();
            pause(300);
            device.navigator()->back();  // gives the first offer up; the receiver's screen closes
        } else {
            print(QStringLiteral("SHOWN send-status ") + settledSendStatus(first));
            device.shot(QStringLiteral("send-declined"));
            first->endButton()->click();
        }
        if (!waitFor([&] { return sender->state().empty() && !device.navigator()->canPop(); }, 5000)) return 3;
    } else if (scenario == u"cancel") {
        sender->startSession(files, target);
        ProgressPage* progress = nullptr;
        if (!waitFor([&] {
                // Fetched on each check, so a page that closed early is not touched. The first row
                // must be past 5 percent, for example more than 5 MB of a 100 MB file, so the
                // cancel falls into a running transfer. The file must be large enough to be still
                // sending after the picture and the pauses below.
                progress = device.top<ProgressPage>();
                return progress && progress->fileModel()->rowCount() > 0 && progress->fileModel()->row(0).fraction > 0.05;
            }, 30000))
            return 3;
        device.shot(QStringLiteral("send-progress"));
        // While files are being sent, this button asks first: the session goes on until the sheet
        // is answered. The scenario answers it twice, with continue and then with cancel.
        progress->endButton()->click();
        CancelSessionDialog* sheet = nullptr;
        if (!waitFor([&] { return (sheet = openDialog<CancelSessionDialog>()) != nullptr; }, 3000)) return 3;
        device.shot(QStringLiteral("send-cancel-sheet"), sheet);
        sheet->continueButton()->click();
        pause(300);
        // The same page object has to be on top, not just a page of that type, and the session
        // must still be open. Both are read before printing so that the line can name which one is
        // gone.
        const bool pageShown = device.top<ProgressPage>() == progress;
        const bool sending = !sender->state().empty();
        print(QStringLiteral("SHOWN after-continue ") +
              (pageShown && sending ? QStringLiteral("still sending")
                                    : QStringLiteral("gone (page %1, session %2)")
                                          .arg(pageShown ? u"shown" : u"closed", sending ? u"open" : u"ended")));
        progress->endButton()->click();
        // openDialog skips hidden dialogs, so the sheet dismissed before is not taken for the new
        // one.
        if (!waitFor([&] { return (sheet = openDialog<CancelSessionDialog>()) != nullptr; }, 3000)) return 3;
        sheet->cancelButton()->click();
        if (!waitFor([&] { return sender->state().empty() && !device.navigator()->canPop(); }, 5000)) return 3;
        print(QStringLiteral("SHOWN cancelled"));
        pause(1500);  // the cancel notice reaches the receiver
    } else {
        return 2;
    }
    return 0;
}

}  // namespace
}  // namespace qm

// Sets up one device and runs one role to its end. app.exec() is never called: events are handled
// only inside waitFor, so timers and the network stand still between the waits.
int main(int argc, char** argv) {
    using namespace qm;
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    applyTheme(app, getTheme(ColorMode::blue, Brightness::light, nullptr));

    Core core;
    auto persistence = PersistenceService::initialize(test::fileSecretsAt(QDir::home().filePath(QStringLiteral("secrets.json"))));
    if (!persistence) {
        print(QStringLiteral("ERROR settings: ") + persistence.error().message);
        return 2;
    }
    core.persistence = std::move(persistence).value();
    // A new identity on each start, not the one kept in the settings store, so the fingerprint
    // differs from run to run.
    core.identity = generateSecurityContext().value();
    core.settings.alias = argument(args, QStringLiteral("--alias"), QStringLiteral("peer"));
    core.settings.port = 53317;
    core.info = {QStringLiteral("sp_") + core.settings.alias, DeviceType::desktop, QStringLiteral("Linux"), core.settings.alias};
    core.dio = buildDioCollection(core.identity, CurlEngine::create(QStringLiteral("h")), {}, {});
    core.nearby = std::make_unique<NearbyDevicesNotifier>(*core.persistence);

    // Declared after the application and the core, so the window is destroyed before them; widgets
    // must not outlive the QApplication.
    DeviceScreen device(argument(args, QStringLiteral("--shots")));
    // Any role other than "receiver", a missing one included, runs as the sender.
    const int code = argument(args, QStringLiteral("--role")) == u"receiver" ? runReceiver(args, core, device)
                                                                              : runSender(args, core, device);
    // Printed after the role has returned and its server or sender is destroyed. A failure to open
    // the settings returns 2 above without this line.
    print(QStringLiteral("EXIT %1").arg(code));
    return code;
}
