/*
 * Runs a real ServerNotifier on the loopback address for each test and lets it open its receive
 * page in a shown window. SetUp wires the server's callbacks to members of the fixture, so a test
 * can change settings_ or pickedFolder_ and read back what was recorded. offer() starts a curl
 * request and returns once the page is pushed, with that request still unanswered. The test then
 * works the page, finish() collects the status and body, and upload() sends the files named in
 * that answer.
 */
#pragma once

// A running LAN server on 127.0.0.1 whose receive screens are the real pages on a real navigator,
// and a scripted sender (Debian's curl) that offers files and texts and uploads what is accepted.

#include "core/db/app_database.h"
#include "core/db/message_entity_dao.h"
#include "core/foundation/json_fields.h"
#include "core/lan/api_route.h"
#include "core/lan/progress_notifier.h"
#include "core/lan/receive_history_notifier.h"
#include "core/lan/receive_screens.h"
#include "core/lan/selected_receiving_files_notifier.h"
#include "core/lan/server_notifier.h"
#include "core/lan/transfer_dtos.h"
#include "support/build_folders.h"
#include "support/event_loop.h"
#include "support/temp_home.h"
#include "ui/shell/shell_navigator.h"
#include "ui/theme/theme.h"
#include "ui/theme/theme_style.h"
#include "ui/transfer/receive_page.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace qm::test {

// The screens as the server drives them: the receive page is the real one, the progress page
// only recorded (another screen of its own).
struct NavigatorScreens : ReceiveScreens {
    // The count goes up only after the push, so when offer() sees it grow the page is already on
    // the navigator.
    void openReceivePage() override {
        navigator->push(new ReceivePage(services), QString());
        ++receivePages;
    }
    void openProgressPage(const QString& sessionId) override { progressPages << sessionId; }
    void popTop() override { navigator->pop(); }

    // Null until SetUp sets it. openReceivePage and popTop use it unchecked, so it has to be set
    // before the server starts.
    ShellNavigator* navigator = nullptr;
    ReceivePageServices services;
    int receivePages = 0;
    QStringList progressPages;
};

// What curl printed, split by finish(). The status stays 0 when the output holds no number, for
// example when curl never started.
struct Reply {
    int status = 0;
    QByteArray body;
};

// One file of an offer. The content gives the announced size and is also what upload() sends, so
// the two agree.
struct OfferedFile {
    QString id;
    QString name;
    QByteArray content;
    // When set, the file is offered as text whatever its name says.
    std::optional<QString> preview = std::nullopt;
};

class ReceiveScreensTest : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        // QM_SCREENSHOT_DARK asks for the pictures in the dark scheme.
        applyTheme(*qApp, getTheme(ColorMode::system, qEnvironmentVariableIsEmpty("QM_SCREENSHOT_DARK") ? Brightness::light : Brightness::dark, nullptr));
        ASSERT_TRUE(QDir().mkpath(dest()));
        settings_.destination = dest();
        settings_.saveToHistory = false;
        history_ = std::make_unique<ReceiveHistoryNotifier>([] { return false; }, MessageEntityDao(database_));

        ReceiveServices services;
        // Returns a copy of settings_ as it is at the call, so a change made by a test after SetUp
        // counts from the next call on.
        services.settings = [this] { return settings_; };
        services.deviceInfo = [] { return DeviceInfoResult{QStringLiteral("sp_self"), DeviceType::desktop, QStringLiteral("Linux"), QStringLiteral("host")}; };
        services.localIps = [] { return QStringList{QStringLiteral("127.0.0.1")}; };
        services.securityContext = [] { return StoredSecurityContext{}; };
        services.randomAlias = [] { return QStringLiteral("Receiver"); };
        services.discoveryLog = [](const QString&) {};
        services.notifySenderCancel = [this](const Device& sender, const QString&) { cancelNotices_ << sender.ip; };
        services.cancelSendSessionByReceiver = [](const QString&, const QString&) { return false; };
        services.progress = &progress_;
        services.receiveHistory = history_.get();
        services.screens = &screens_;
        // The server is given plain pointers to progress_, history_ and screens_, which is why
        // those members are declared before server_ and so outlive it.
        server_ = std::make_unique<ServerNotifier>(services);
        server_->setListenAddress(QStringLiteral("127.0.0.1"));

        window_ = std::make_unique<QWidget>();
        window_->resize(800, 700);
        auto* column = new QVBoxLayout(window_.get());
        column->setContentsMargins(0, 0, 0, 0);
        // The label is the bottom of the stack. While only it is there, topPage() returns null.
        navigator_ = new ShellNavigator(new QLabel(QStringLiteral("home")), window_.get());
        column->addWidget(navigator_);
        // The window has to be shown for topDialog(), since isVisible() is false for anything
        // inside a hidden window.
        window_->show();

        screens_.navigator = navigator_;
        screens_.services.server = server_.get();
        screens_.services.selection = &selection_;
        screens_.services.navigator = navigator_;
        screens_.services.openProgressPage = [this](const QString& id) { screens_.openProgressPage(id); };
        // No folder dialog opens: the start folder is recorded and the test's prepared result is
        // returned.
        screens_.services.pickDirectory = [this](QWidget*, const QString& startFolder) -> Result<std::optional<QString>> {
            pickerStartFolders_.push_back(startFolder);
            return pickedFolder_;
        };
        screens_.services.openUrl = [this](const QUrl& url) { openedUrls_ << url; };

        // Port 0 lets the system choose a free port. The probe is destroyed when the lambda
        // returns, which closes it and frees the number for the server.
        const quint16 port = [] {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            return probe.serverPort();
        }();
        const auto started = server_->startServer(QStringLiteral("Receiver"), port, false);
        ASSERT_TRUE(started.ok()) << started.error().message.toStdString();
    }

    void TearDown() override {
        // The window goes first because its pages were given pointers to the server and the
        // selection.
        window_.reset();
        server_.reset();
        TempHome::TearDown();
    }

    QString dest() const { return root_.filePath(QStringLiteral("dest")); }
    // Needs a started server, as the port is read from its state. The query is appended as it
    // stands, without percent-encoding, and an empty one adds no question mark.
    QString url(ApiRoute route, const QString& query = {}) const {
        return targetRaw(route, QStringLiteral("127.0.0.1"), server_->state()->port, false) + (query.isEmpty() ? QString() : u'?' + query);
    }

    // Posts the offer and waits until the receive page shows it; the sender's request stays open.
    std::unique_ptr<QProcess> offer(const std::vector<OfferedFile>& files, const QString& alias = QStringLiteral("Sender"),
                                    const std::optional<QString>& model = QStringLiteral("Pixel")) {
        PrepareUploadRequestDto request;
        request.info.alias = alias;
        request.info.did = QStringLiteral("sp_peer");
        request.info.version = QStringLiteral("2.0");
        request.info.fingerprint = QStringLiteral("PEERFP");
        request.info.deviceModel = model;
        request.info.port = 53317;
        for (const auto& file : files) {
            FileDto dto;
            dto.id = file.id;
            dto.fileName = file.name;
            dto.size = file.content.size();
            dto.fileType = file.preview ? FileType::text : guessFileType(file.name);
            dto.preview = file.preview;
            request.files.emplace_back(file.id, dto);
        }
        // Each offer gets its own body file, offer-1.json, then offer-2.json, so a later offer
        // can't overwrite one that an earlier curl is still reading.
        const QString path = root_.filePath(QStringLiteral("offer-%1.json").arg(++offers_));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(jsonBytes(request.toJson()));
        // Closing flushes the file, so curl reads the whole body.
        out.close();
        // Taken before curl starts, so the page this offer opens is counted: with 0 before, the
        // wait ends at 1.
        const int before = screens_.receivePages;
        auto process = curl({QStringLiteral("--data-binary"), u'@' + path, url(ApiRoute::prepareUpload)});
        // The caller must keep the returned process, because destroying a running QProcess kills
        // curl and with it the open request.
        EXPECT_TRUE(processEventsUntil([&] { return screens_.receivePages > before; }, 30000));
        return process;
    }

    std::unique_ptr<QProcess> curl(const QStringList& args) {
        auto process = std::make_unique<QProcess>();
        // The -w format prints a newline and the status code after the body, which is the form
        // finish() takes apart.
        process->start(QStringLiteral("curl"), QStringList{QStringLiteral("-s"), QStringLiteral("-w"), QStringLiteral("\n%{http_code}")} + args);
        process->waitForStarted();
        return process;
    }

    static Reply finish(QProcess& process) {
        // Events keep running during the wait, where waitForFinished() would block this thread and
        // the windows with it. After 20 seconds whatever has been printed is used.
        processEventsUntil([&] { return process.state() == QProcess::NotRunning; }, 20000);
        const QByteArray out = process.readAllStandardOutput();
        // The last newline is the one added by -w, so a body's own newlines survive: "a\nb\n200"
        // gives the body "a\nb" and status 200.
        const qsizetype split = out.lastIndexOf('\n');
        return {out.mid(split + 1).toInt(), out.left(split)};
    }

    // Uploads the accepted files of the answer, each with its content.
    void upload(const QByteArray& answerBody, const std::vector<OfferedFile>& files) {
        // Takes the body of an accepted offer, since both value() calls count on a parsed answer.
        const auto answer = PrepareUploadResponseDto::fromJson(parseJsonObject(answerBody).value()).value();
        // Goes by the answer, not by the offer, so files the receiver skipped are not sent.
        for (const auto& [id, token] : answer.files) {
            const auto file = std::find_if(files.begin(), files.end(), [&](const OfferedFile& f) { return f.id == id; });
            ASSERT_NE(file, files.end());
            const QString source = root_.filePath(QStringLiteral("upload-") + id);
            QFile out(source);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(file->content);
            out.close();
            auto process = curl({QStringLiteral("--data-binary"), u'@' + source,
                                 url(ApiRoute::upload, QStringLiteral("sessionId=%1&fileId=%2&token=%3").arg(answer.sessionId, id, token))});
            // Each upload is finished before the next one starts.
            const Reply reply = finish(*process);
            EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        }
    }

    QWidget* topPage() const { return navigator_->canPop() ? navigator_->currentWidget() : nullptr; }
    template <typename Page>
    Page* shown() const {
        // findChild() searches below the top widget and does not test that widget itself. The
        // result is null when another kind of page is on top.
        QWidget* top = topPage();
        return top ? top->findChild<Page*>() : nullptr;
    }
    // The top page's visible button of that name.
    QPushButton* topButton(const char* name) const {
        if (!topPage()) return nullptr;
        // Several buttons may share a name, so hidden ones are passed over. isVisibleTo() asks
        // only about the page, whether or not the window is shown.
        for (QPushButton* found : topPage()->findChildren<QPushButton*>(QString::fromLatin1(name)))
            if (found->isVisibleTo(topPage())) return found;
        return nullptr;
    }
    // The dialog of that kind open over the top page.
    template <typename Dialog>
    Dialog* topDialog() const {
        if (!topPage()) return nullptr;
        // A dialog that was closed but not yet deleted is still a child, so only a visible one
        // counts.
        for (Dialog* dialog : topPage()->findChildren<Dialog*>())
            if (dialog->isVisible()) return dialog;
        return nullptr;
    }

    // A picture of `widget` for a person to look at, in the build tree (not a test result).
    static void saveScreen(QWidget& widget, const QString& name) {
        const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR", buildFolder() + QStringLiteral("/artifacts/screens"));
        QDir().mkpath(folder);
        // The condition is never true, so this runs events for the full 150 ms and lets pending
        // layout and painting happen before the grab.
        processEventsUntil([] { return false; }, 150);
        EXPECT_TRUE(widget.grab().save(folder + u'/' + name + QStringLiteral(".png"))) << name.toStdString();
    }

    const std::optional<ReceiveSessionState>& session() const { return server_->state()->session; }

    // Declared before the database, which keeps its files here, so the folder is removed only
    // after the database is gone.
    QTemporaryDir root_;
    AppDatabase database_{AppDatabase::Options{root_.path()}};
    SettingsState settings_;
    ProgressNotifier progress_;
    std::unique_ptr<ReceiveHistoryNotifier> history_;
    SelectedReceivingFilesNotifier selection_;
    NavigatorScreens screens_;
    std::unique_ptr<ServerNotifier> server_;
    std::unique_ptr<QWidget> window_;
    ShellNavigator* navigator_ = nullptr;
    // By default a successful result without a folder.
    Result<std::optional<QString>> pickedFolder_ = std::optional<QString>();
    QStringList pickerStartFolders_;  // where each folder picker opened
    QList<QUrl> openedUrls_;
    QStringList cancelNotices_;
    int offers_ = 0;
};

}  // namespace qm::test
