// The server against clients that hold connections without using them, and against a process
// that has run out of descriptors.
#include "core/foundation/logger.h"
#include "core/foundation/unique_fd.h"
#include "core/net/http_server.h"
#include "support/event_loop.h"
#include "support/process_runner.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <vector>

namespace qm {
namespace {

using test::processEventsUntil;
using test::runProcess;

constexpr int kDeadlineMs = 30000;

UniqueFd unconnectedSocket() { return UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)); }

bool connectTo(int socket, quint16 port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

UniqueFd connectedSocket(quint16 port) {
    UniqueFd socket = unconnectedSocket();
    if (!socket.valid() || !connectTo(socket.get(), port)) return {};
    return socket;
}

// True when the server has closed its side: reading ends (or the connection was reset). What
// the server sent before is read and dropped.
bool closedByServer(int socket) {
    char buffer[4096];
    for (;;) {
        const ssize_t read = ::recv(socket, buffer, sizeof buffer, MSG_DONTWAIT);
        if (read > 0) continue;
        return read == 0 || errno == ECONNRESET;
    }
}

bool sendText(int socket, const QByteArray& text) {
    return ::send(socket, text.constData(), static_cast<std::size_t>(text.size()), MSG_NOSIGNAL) == text.size();
}

// Everything the server sends on `socket` until it closes it, read while the event loop turns
// (the handlers run on this thread).
QByteArray readUntilClosed(int socket) {
    QByteArray received;
    processEventsUntil([&] {
        char buffer[4096];
        const ssize_t read = ::recv(socket, buffer, sizeof buffer, MSG_DONTWAIT);
        if (read > 0) received.append(buffer, read);
        return read == 0 || (read < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }, kDeadlineMs);
    return received;
}

const QByteArray kInfoRequest = "GET /info HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";

class HttpServerLimitsTest : public testing::Test {
protected:
    void SetUp() override {
        router_ = std::make_shared<HttpRouter>();
        router_->get(QStringLiteral("/info"), [](const auto& ex) { ex->respond(HttpResponse::text(200, "info")); });
        // Answered only when the test lets go of it.
        router_->get(QStringLiteral("/hold"), [this](const auto& ex) { held_.push_back(ex); });
    }

    void TearDown() override { Logger::setRootListener(nullptr); }

    void start(HttpServerConfig config) {
        config.address = QStringLiteral("127.0.0.1");
        auto server = HttpServer::start(config, router_, QCoreApplication::instance());
        ASSERT_TRUE(server.ok()) << server.error().message.toStdString();
        server_ = std::move(server).value();
    }

    QByteArray info() {
        return runProcess(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("--max-time"), QStringLiteral("30"),
                                                   QStringLiteral("http://127.0.0.1:%1/info").arg(server_->port())})
            .out;
    }

    // `count` connections made one after the other, each sending `request` unless it is empty.
    std::vector<UniqueFd> connect(int count, const QByteArray& request = {}) const {
        std::vector<UniqueFd> made;
        for (int i = 0; i < count; ++i) {
            made.push_back(connectedSocket(server_->port()));
            EXPECT_TRUE(made.back().valid() && (request.isEmpty() || sendText(made.back().get(), request)));
        }
        return made;
    }

    std::shared_ptr<HttpRouter> router_;
    std::unique_ptr<HttpServer> server_;
    std::vector<std::shared_ptr<HttpExchange>> held_;
};

TEST_F(HttpServerLimitsTest, AtTheCapTheOldestIdleConnectionsAreClosedAndInfoStillAnswers) {
    HttpServerConfig config;
    config.maxConnections = 20;
    config.requestTimeout = std::chrono::minutes(2);  // only the cap closes connections here
    start(config);
    const std::vector<UniqueFd> idle = connect(60);
    EXPECT_EQ(info(), "info");

    // 61 connections came, 20 fit: the 41 oldest made room, the 19 newest are still served.
    ASSERT_TRUE(processEventsUntil([&] { return closedByServer(idle[40].get()); }, kDeadlineMs));
    for (int i = 0; i < 41; ++i) EXPECT_TRUE(closedByServer(idle[i].get())) << i;
    for (int i = 41; i < 60; ++i) EXPECT_FALSE(closedByServer(idle[i].get())) << i;
    ASSERT_TRUE(sendText(idle[59].get(), kInfoRequest));
    EXPECT_TRUE(readUntilClosed(idle[59].get()).endsWith("info"));
}

TEST_F(HttpServerLimitsTest, AtTheCapWithEveryConnectionBusyANewOneIsRefused) {
    HttpServerConfig config;
    config.maxConnections = 3;
    start(config);
    const std::vector<UniqueFd> busy = connect(3, "GET /hold HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(processEventsUntil([&] { return held_.size() == 3; }, kDeadlineMs));

    const UniqueFd refused = connectedSocket(server_->port());
    ASSERT_TRUE(processEventsUntil([&] { return closedByServer(refused.get()); }, kDeadlineMs));
    for (const UniqueFd& socket : busy) EXPECT_FALSE(closedByServer(socket.get()));

    // Answered, the held connections wait for their next request and make room again.
    for (const auto& exchange : held_) exchange->respond(HttpResponse::text(200, "done"));
    held_.clear();
    EXPECT_EQ(info(), "info");
}

TEST_F(HttpServerLimitsTest, AConnectionWithoutARequestIsClosedAfterTheRequestTimeout) {
    HttpServerConfig config;
    config.requestTimeout = std::chrono::milliseconds(300);
    start(config);
    const struct {
        const char* name;
        QByteArray sent;
    } cases[] = {
        {"nothing sent", ""},
        {"half a header", "GET /info HTTP/1.1\r\nHost: x\r\n"},
        {"silent after a request", "GET /info HTTP/1.1\r\nHost: x\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const UniqueFd socket = connectedSocket(server_->port());
        ASSERT_TRUE(socket.valid());
        ASSERT_TRUE(c.sent.isEmpty() || sendText(socket.get(), c.sent));
        EXPECT_TRUE(processEventsUntil([&] { return closedByServer(socket.get()); }, kDeadlineMs));
    }
    // A request that takes long to be answered is not idle: only the header's wait is bounded.
    const UniqueFd held = connectedSocket(server_->port());
    ASSERT_TRUE(sendText(held.get(), "GET /hold HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    ASSERT_TRUE(processEventsUntil([&] { return held_.size() == 1; }, kDeadlineMs));
    processEventsUntil([] { return false; }, 1000);  // three time-outs long
    EXPECT_FALSE(closedByServer(held.get()));
    held_.front()->respond(HttpResponse::text(200, "done"));
    EXPECT_TRUE(readUntilClosed(held.get()).endsWith("done"));
}

// The CPU time of the server's thread. Its stat file is opened at once, so that it can be read
// while the process has no descriptor left.
class ServerThreadCpu {
public:
    // False until the thread has named itself.
    bool find() {
        for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
            if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "http-server") continue;
            stat_.setFileName(QStringLiteral("/proc/self/task/%1/stat").arg(task));
            return stat_.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        }
        return false;
    }
    // User plus system time so far, in clock ticks: the 12th and 13th fields after the command.
    long ticks() {
        stat_.seek(0);
        const QList<QByteArray> fields = stat_.readAll().split(')').last().trimmed().split(' ');
        return fields.value(11).toLong() + fields.value(12).toLong();
    }

private:
    QFile stat_;
};

// Takes every free descriptor of the process below a lowered soft limit, and gives all back.
class DescriptorExhaustion {
public:
    DescriptorExhaustion() {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        int highest = 0;
        for (const QString& fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System))
            highest = std::max(highest, fd.toInt());
        rlimit lowered = saved_;
        lowered.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, static_cast<rlim_t>(highest) + 16);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
        for (UniqueFd fd(::open("/dev/null", O_RDONLY | O_CLOEXEC)); fd.valid(); fd = UniqueFd(::open("/dev/null", O_RDONLY | O_CLOEXEC)))
            taken_.push_back(std::move(fd));
        exhausted_ = errno == EMFILE;
    }
    ~DescriptorExhaustion() { release(); }

    bool exhausted() const { return exhausted_; }
    void release() {
        taken_.clear();
        ::setrlimit(RLIMIT_NOFILE, &saved_);
    }

private:
    rlimit saved_{};
    std::vector<UniqueFd> taken_;
    bool exhausted_ = false;
};

TEST_F(HttpServerLimitsTest, OutOfDescriptorsTheServerPausesAcceptingAndRecovers) {
    std::atomic<bool> paused = false;
    std::atomic<bool> resumed = false;
    Logger::setRootListener([&](const LogRecord& record) {
        if (record.message == QStringLiteral("New connections wait")) paused = true;
        if (record.message == QStringLiteral("Connections are accepted again")) resumed = true;
    });
    start({});
    ServerThreadCpu cpu;
    ASSERT_TRUE(processEventsUntil([&] { return cpu.find(); }, kDeadlineMs));
    cpu.ticks();  // read once while descriptors are left: checks of the sanitizer runtime may need one
    const UniqueFd client = unconnectedSocket();  // made while descriptors are left
    ASSERT_TRUE(client.valid());
    {
        DescriptorExhaustion exhaustion;
        ASSERT_TRUE(exhaustion.exhausted());
        // The kernel completes the connection; the server cannot take it.
        ASSERT_TRUE(connectTo(client.get(), server_->port()));
        ASSERT_TRUE(processEventsUntil([&] { return paused.load(); }, kDeadlineMs));

        // Retrying at once would keep the server's thread busy the whole time.
        const long before = cpu.ticks();
        processEventsUntil([] { return false; }, 2000);  // the window measured
        const long busyTicks = cpu.ticks() - before;
        EXPECT_LT(busyTicks, 20) << "of about 200 in the window";
        EXPECT_FALSE(resumed.load());
    }
    ASSERT_TRUE(sendText(client.get(), kInfoRequest));
    EXPECT_TRUE(readUntilClosed(client.get()).endsWith("info"));
    EXPECT_TRUE(resumed.load());
}

}  // namespace
}  // namespace qm
