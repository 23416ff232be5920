// Resident memory of a receiver taking many small sessions from one peer: the real server with
// quick save on, the receive history in a real database, and the transfer screens on a navigator
// (offscreen). Each session offers one small file, which Debian's curl uploads over loopback.
//
//   session_memory_bench [--sessions N] [--every N]   (defaults: 1000 sessions, a line every 100)
//   session_memory_bench --cancel-files N [--sessions N] [--every N]
//   session_memory_bench --program PORT --pid PID [--files N] [--sessions N] [--every N] [--back-to-back N]
//
// Prints the resident memory and the load average after every `--every` sessions; once the
// first few have warmed the caches, the figure should stay flat. With `--cancel-files` each
// session offers that many files instead and the sender cancels it once it is accepted; the next
// offer replaces the cancelled session. With `--program` the sessions go to a whole program already
// listening on PORT of 127.0.0.1 with quick save on (bench/program_session_memory_bench.sh starts
// it), each of `--files` files (default 1), and the figures are that program's (process PID),
// beside those of nginx taking the same files with PUT, when nginx is installed. Offers refused as
// busy (409) are counted; `--back-to-back N` then sends N one-file sessions with nothing between
// them and prints how many offers right after a finished session were refused.
#include "core/db/app_database.h"
#include "core/db/message_entity_dao.h"
#include "core/foundation/json_fields.h"
#include "core/lan/api_route.h"
#include "core/lan/progress_notifier.h"
#include "core/lan/receive_history_notifier.h"
#include "core/lan/receive_screens.h"
#include "core/net/security_context.h"
#include "core/lan/selected_receiving_files_notifier.h"
#include "core/lan/server_notifier.h"
#include "core/lan/transfer_dtos.h"
#include "bench_support.h"
#include "cpu_use.h"
#include "nginx_baseline.h"
#include "ui/shell/shell_navigator.h"
#include "ui/transfer/receive_page.h"
#include "ui/transfer/transfer_screens.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QThread>

#include <malloc.h>

#include <cstdio>

namespace {

using namespace qm;

struct ShownWindow : WindowControl {
    bool isMinimized() const override { return false; }
    bool isVisible() const override { return true; }
    bool isFocused() const override { return true; }
    Status showFromTray() override { return {}; }
};

// How offers made right after the last session's last answer fared.
struct OfferTally {
    int sessions = 0;
    int refusedAtFirst = 0;  // sessions whose first offer was refused as busy (409)
    int refusals = 0;        // busy answers in all
    qint64 slowestMs = 0;    // from a session's first offer to its acceptance, curl's start included

    QString text() const {
        return QStringLiteral("%1 of %2 sessions' first offers refused as busy (409), %3 refusals in all, "
                              "slowest acceptance %4 ms (curl's start included)")
            .arg(refusedAtFirst)
            .arg(sessions)
            .arg(refusals)
            .arg(slowestMs);
    }
};

// Offers `files` files of `size` bytes as session `number` of one peer and answers the accepted
// offer. Every file has an id of its own, as a real sender makes them. An offer refused as busy
// while the receiver still closes the last session is made again, for at most 5 s, and counted.
PrepareUploadResponseDto offerFiles(const QString& prepareUrl, const QString& root, int number, int files, qint64 size,
                                    OfferTally* tally = nullptr) {
    PrepareUploadRequestDto request;
    request.info.alias = QStringLiteral("Sender");
    request.info.did = QStringLiteral("sp_bench_sender");
    for (int i = 0; i < files; ++i) {
        FileDto file;
        file.id = QStringLiteral("s%1-f%2").arg(number).arg(i);
        file.fileName = QStringLiteral("s%1-%2.bin").arg(number).arg(i);
        file.size = size;
        request.files.emplace_back(file.id, file);
    }
    const QString offerPath = root + QStringLiteral("/offer.json");
    QFile out(offerPath);
    bench::check(out.open(QIODevice::WriteOnly) && out.write(jsonBytes(request.toJson())) > 0, "write the offer");
    out.close();
    const QDeadlineTimer deadline(5000);
    QElapsedTimer waited;
    waited.start();
    if (tally) ++tally->sessions;
    for (int attempt = 0;; ++attempt) {
        // The body, then the status code on a line of its own.
        const QByteArray reply = bench::runCurl({QStringLiteral("--data-binary"), u'@' + offerPath,
                                                 QStringLiteral("--write-out"), QStringLiteral("\n%{http_code}"), prepareUrl});
        const qsizetype codeAt = reply.lastIndexOf('\n');
        const QByteArray code = reply.mid(codeAt + 1);
        if (code == "200") {
            const auto answer = parseJsonObject(reply.left(codeAt));
            bench::check(answer.ok(), "the accepted offer's answer is JSON");
            auto response = PrepareUploadResponseDto::fromJson(*answer);
            bench::check(response.ok() && response->files.size() == static_cast<std::size_t>(files), "every file is accepted");
            if (tally) tally->slowestMs = std::max(tally->slowestMs, waited.elapsed());
            return std::move(response).value();
        }
        if (code != "409") std::fprintf(stderr, "offer answered %s: %s\n", code.constData(), reply.left(codeAt).constData());
        bench::check(code == "409" && !deadline.hasExpired(), "the offer is accepted");
        if (tally) {
            ++tally->refusals;
            if (attempt == 0) ++tally->refusedAtFirst;
        }
        QThread::msleep(20);
    }
}

// Uploads `source` as every file of the accepted offer, one after another over one connection.
void uploadAll(const QString& uploadUrl, const PrepareUploadResponseDto& accepted, const QString& source,
               const QString& root) {
    QStringList urls;
    for (const auto& [fileId, token] : accepted.files)
        urls << uploadUrl + QStringLiteral("?sessionId=%1&fileId=%2&token=%3").arg(accepted.sessionId, fileId, token);
    const int ok = bench::uploadWithCurl(urls, source, root + QStringLiteral("/curl.conf"), "POST");
    bench::check(ok == urls.size(), "every upload is accepted");
}

class Receiver {
public:
    explicit Receiver(const QString& root) : root_(root) {
        settings_.destination = root + QStringLiteral("/dest");
        settings_.quickSave = true;
        settings_.saveToHistory = true;
        QDir().mkpath(*settings_.destination);

        navigator_ = new ShellNavigator(new QLabel(QStringLiteral("home")), &window_);
        window_.resize(800, 640);
        TransferServices transfer;
        transfer.progress = &progress_;
        transfer.navigator = navigator_;
        transfer.openPath = [](const QString&) {};
        // No session bus here: keeping the display awake fails quietly, as on a desktop without one.
        transfer.displayBus = [] { return QDBusConnection(QStringLiteral("none")); };
        screens_ = std::make_unique<TransferScreens>(
            [this, transfer] {
                TransferServices current = transfer;
                current.server = server_.get();
                return current;
            },
            [this]() -> QWidget* {
                return new ReceivePage(ReceivePageServices::desktop(*server_, selection_, *navigator_, [this](const QString& id) {
                    screens_->openProgressPage(id);
                }));
            });

        ReceiveServices services;
        services.settings = [this] { return settings_; };
        services.deviceInfo = [] {
            return DeviceInfoResult{QStringLiteral("sp_bench"), DeviceType::desktop, QStringLiteral("Linux"), QStringLiteral("bench")};
        };
        services.localIps = [] { return QStringList{QStringLiteral("127.0.0.1")}; };
        identity_ = generateSecurityContext().value();
        services.securityContext = [this] { return identity_; };
        services.randomAlias = [] { return QStringLiteral("Bench"); };
        services.discoveryLog = [](const QString&) {};
        services.notifySenderCancel = [](const Device&, const QString&) {};
        services.progress = &progress_;
        services.receiveHistory = &history_;
        services.screens = screens_.get();
        services.window = &windowControl_;
        server_ = std::make_unique<ServerNotifier>(services);
        server_->setListenAddress(QStringLiteral("127.0.0.1"));
        port_ = bench::freePort();
        bench::check(server_->startServer(QStringLiteral("Bench"), port_, false).ok(), "start the server");
        window_.show();
    }

    // One session: the offer of one file, accepted at once, its upload, and the screens closing.
    void receiveOne(int number, const QString& source) {
        uploadAll(url(ApiRoute::upload), offer(number, 1, QFile(source).size()), source, root_);
        // The session closes and its progress screen goes right after the last answer.
        while ((server_->state() && server_->state()->session) || navigator_->canPop()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // One session of `files` files, accepted at once and then cancelled by the sender.
    void cancelOne(int number, int files) {
        const PrepareUploadResponseDto response = offer(number, files, 1024);
        const QByteArray code = bench::runCurl({QStringLiteral("-X"), QStringLiteral("POST"), QStringLiteral("-o"),
                                                QStringLiteral("/dev/null"), QStringLiteral("-w"), QStringLiteral("%{http_code}"),
                                                url(ApiRoute::cancel) + QStringLiteral("?sessionId=") + response.sessionId});
        bench::check(code == "200", "the cancel is accepted");
        QDeadlineTimer settle(500);  // the screens take the change in
        while (!settle.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void clearDestination() const {
        QDir(*settings_.destination).removeRecursively();
        QDir().mkpath(*settings_.destination);
    }

private:
    PrepareUploadResponseDto offer(int number, int files, qint64 size) {
        return offerFiles(url(ApiRoute::prepareUpload), root_, number, files, size);
    }

    QString url(ApiRoute route) const { return targetRaw(route, QStringLiteral("127.0.0.1"), port_, false); }

    QString root_;
    SettingsState settings_;
    StoredSecurityContext identity_;
    AppDatabase database_{AppDatabase::Options{root_}};
    ProgressNotifier progress_;
    ReceiveHistoryNotifier history_{[] { return true; }, MessageEntityDao(database_)};
    SelectedReceivingFilesNotifier selection_;
    ShownWindow windowControl_;
    QWidget window_;
    ShellNavigator* navigator_ = nullptr;
    std::unique_ptr<TransferScreens> screens_;
    std::unique_ptr<ServerNotifier> server_;
    quint16 port_ = 0;
};

// A whole program already running on `port` of 127.0.0.1 (quick save on), process `pid`.
class Program {
public:
    Program(const QString& root, quint16 port) : root_(root), port_(port) {}

    // One session of `files` files uploaded one after another; the program closes it by itself.
    void receiveOne(int number, int files, const QString& source, OfferTally& tally) {
        uploadAll(url(ApiRoute::upload),
                  offerFiles(url(ApiRoute::prepareUpload), root_, number, files, QFile(source).size(), &tally), source, root_);
    }

private:
    QString url(ApiRoute route) const { return targetRaw(route, QStringLiteral("127.0.0.1"), port_, false); }

    QString root_;
    quint16 port_;
};

// The anchor: nginx taking the same files with PUT, one curl (one connection) per session.
void putSession(const bench::NginxBaseline& nginx, int number, int files, const QString& source, const QString& root) {
    QStringList urls;
    for (int i = 0; i < files; ++i) urls << nginx.url(QStringLiteral("s%1-%2.bin").arg(number).arg(i));
    bench::check(bench::uploadWithCurl(urls, source, root + QStringLiteral("/curl.conf"), "PUT") == files,
                 "nginx takes every file");
}

// Growth per session of a resident figure since the first line it was read at.
class Growth {
public:
    void take(qint64 kib, int sessions) {
        if (first_ == 0) {
            first_ = kib;
            firstAt_ = sessions;
        }
        last_ = kib;
        lastAt_ = sessions;
    }
    QString perSession() const {
        return lastAt_ == firstAt_ ? QStringLiteral("-")
                                   : QString::number(double(last_ - first_) / (lastAt_ - firstAt_), 'f', 2);
    }

private:
    qint64 first_ = 0, last_ = 0;
    int firstAt_ = 0, lastAt_ = 0;
};

int againstProgram(quint16 port, qint64 pid, int sessions, int files, int every, int backToBack, const QString& source,
                   const QString& root) {
    Program program(root, port);
    const auto nginx = bench::NginxBaseline::start(root + QStringLiteral("/nginx"), false, {}, {});
    std::printf("session_memory_bench: %d sessions of %d 1 KiB file(s) from one peer into the program on port %d "
                "(pid %lld), quick save, loopback; anchor: the same files PUT to nginx, one connection a session\n",
                sessions, files, port, static_cast<long long>(pid));
    std::printf("sessions  program KiB  KiB/session since first line  nginx KiB  nginx KiB/session  load average\n");
    std::fflush(stdout);
    Growth programGrowth, nginxGrowth;
    OfferTally measured;
    for (int i = 1; i <= sessions; ++i) {
        program.receiveOne(i, files, source, measured);
        if (nginx) putSession(*nginx, i, files, source, root);
        if (i % every != 0) continue;
        QThread::msleep(200);  // the last session's rows and screens settle
        const qint64 resident = bench::residentKib(pid);
        bench::check(resident > 0, "the program is running");
        programGrowth.take(resident, i);
        const qint64 anchor = nginx ? nginx->residentKib() : 0;
        if (nginx) {
            nginxGrowth.take(anchor, i);
            nginx->clear();
        }
        std::printf("%8d  %11lld  %28s  %9lld  %17s  %s\n", i, resident, qPrintable(programGrowth.perSession()), anchor,
                    qPrintable(nginx ? nginxGrowth.perSession() : QStringLiteral("-")), qPrintable(bench::loadAverage()));
        std::fflush(stdout);
    }
    if (sessions > 0) std::printf("while measuring memory (nginx's session between two): %s\n", qPrintable(measured.text()));
    // Nothing between one session's last answer and the next offer: a finished session must free
    // the receiver at once.
    OfferTally backToBackTally;
    for (int i = 1; i <= backToBack; ++i) program.receiveOne(sessions + i, 1, source, backToBackTally);
    if (backToBack > 0)
        std::printf("back-to-back one-file sessions: %s; load average %s\n", qPrintable(backToBackTally.text()),
                    qPrintable(bench::loadAverage()));
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto number = [&](const QString& flag, int fallback) {
        const qsizetype at = args.indexOf(flag);
        return at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
    };
    const int sessions = number(QStringLiteral("--sessions"), 1000);
    const int every = std::max(1, number(QStringLiteral("--every"), 100));
    const int cancelFiles = number(QStringLiteral("--cancel-files"), 0);

    QTemporaryDir root;
    const QString source = root.filePath(QStringLiteral("small.src"));
    bench::writeFile(source, 1024);
    if (const int port = number(QStringLiteral("--program"), 0); port > 0) {
        return againstProgram(static_cast<quint16>(port), number(QStringLiteral("--pid"), 0), sessions,
                              std::max(1, number(QStringLiteral("--files"), 1)), every,
                              number(QStringLiteral("--back-to-back"), 0), source, root.path());
    }
    Receiver receiver(root.path());
    if (cancelFiles > 0)
        std::printf("session_memory_bench: %d sessions of %d files, quick save, each cancelled by the sender, loopback\n",
                    sessions, cancelFiles);
    else
        std::printf("session_memory_bench: %d sessions of one 1 KiB file, quick save, loopback\n", sessions);
    std::printf("sessions  resident KiB  after malloc_trim KiB  load average\n");
    std::printf("%8d  %12lld  %21s  %s\n", 0, bench::residentKib(), "-", qPrintable(bench::loadAverage()));
    std::fflush(stdout);
    for (int i = 1; i <= sessions; ++i) {
        if (cancelFiles > 0) receiver.cancelOne(i, cancelFiles);
        else receiver.receiveOne(i, source);
        if (i % every != 0) continue;
        receiver.clearDestination();
        const qint64 resident = bench::residentKib();
        ::malloc_trim(0);
        std::printf("%8d  %12lld  %21lld  %s\n", i, resident, bench::residentKib(), qPrintable(bench::loadAverage()));
        std::fflush(stdout);
    }
}
