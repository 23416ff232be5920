/*
 * Tests an HTTP and HTTPS server from the outside, with curl, bash, plain sockets and in-memory
 * connections as its clients. A fixture registers a set of small routes, starts the server on a
 * free loopback port and keeps what the handlers saw in its members, which the tests compare with
 * what the client received. Many handlers answer from the test's own thread, so a test that waits
 * for such an answer has to keep that thread's events running. Helper sinks stand at the end of
 * streamed uploads to slow them down or to count what they take. Upload and download tests share
 * the files "source" and "uploaded" in a temporary directory, and "uploaded" must be gone before
 * the next upload.
 */
#include "core/net/chunk_pool.h"
#include "core/net/http_server.h"
#include "core/net/http_server_memory_stream.h"
#include "core/net/queued_file_writer.h"
#include "support/event_loop.h"
#include "support/process_runner.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
// Declared by hand because the AddressSanitizer runtime provides the symbol; the uses below sit
// under the same condition, or other builds would not link.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                        void (*onFree)(const volatile void*));
#endif

namespace qm {
namespace {

using test::processEventsUntil;

// Counts the allocations of at least `kLargeAllocation` bytes made anywhere in the process while
// it exists; it can only count under AddressSanitizer, whose allocator calls the hook.
class LargeAllocationCounter {
public:
    // The limit itself counts: a request for 16384 bytes is counted, one for 16383 is not.
    static constexpr std::size_t kLargeAllocation = 16 * 1024;
    // Ask this before judging count(): without the hook the count stays 0, and an upper bound on
    // it would hold without proving a thing.
    static bool available() {
#if defined(__SANITIZE_ADDRESS__)
        return true;
#else
        return false;
#endif
    }
    // Starts a fresh count. The state is static, so two counters alive at once would reset and
    // stop each other; keep one at a time.
    LargeAllocationCounter() {
#if defined(__SANITIZE_ADDRESS__)
        // The static local installs the hooks once per process, however many counters are made.
        // They stay installed afterwards and do nothing while `counting` is false. The lambdas
        // capture nothing, since they must convert to plain C function pointers.
        static const int installed = __sanitizer_install_malloc_and_free_hooks(
            [](const volatile void*, std::size_t size) {
                // Runs inside the allocator, on whichever thread allocates, so it touches nothing
                // but atomics and must not allocate itself.
                if (counting.load(std::memory_order_relaxed) && size >= kLargeAllocation) counted.fetch_add(1);
            },
            [](const volatile void*) {});  // both hooks or none
        (void)installed;
#endif
        // Zeroed before counting is switched on; the other way round, an allocation made in
        // between would be wiped out.
        counted = 0;
        counting = true;
    }
    ~LargeAllocationCounter() { counting = false; }
    int count() const { return counted.load(); }

private:
    // Static because the hook receives no pointer to the counter it works for.
    static inline std::atomic<bool> counting = false;
    static inline std::atomic<int> counted = 0;
};
using test::runProcess;

// Labels whatever it is given as JSON; several routes pass plain text through it, and the tests
// compare just the bytes.
HttpResponse json(int status, const QByteArray& body) {
    return HttpResponse{status, {{"content-type", "application/json"}}, body};
}

// Returns the digest as lowercase hex. The hash reads the file through the device in pieces, so a
// 64 MiB file is not loaded whole.
QByteArray sha256OfFile(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

// Fills the file by repeating one pseudo-random 1 MiB block, replacing what the file held before.
// For 24 MiB + 17 bytes it writes 24 whole blocks and then 17 bytes; for size 0 the loop doesn't
// run and an empty file remains.
void writeRandomFile(const QString& path, qint64 size) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    // A fixed seed gives the same bytes on each call, so a failure can be repeated with the same
    // content.
    quint32 seed = 7;
    // The unsigned product wraps modulo 2^32 by definition. The top byte is taken because the low
    // bits of such a generator repeat after short cycles.
    for (auto& c : block) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 24);
    // The last round takes `left` to zero or below, and std::min keeps that round's write to what
    // is still due.
    for (qint64 left = size; left > 0; left -= block.size()) file.write(block.constData(), std::min<qint64>(left, block.size()));
}

// A sink that holds every chunk in memory and pauses the server after each `pauseEvery` bytes
// until the test lets it go on; it records the most it ever held unacknowledged.
class RecordingSink final : public BodySink {
public:
    // Takes the chunk even when it answers `full`: that answer asks for a pause before the next
    // chunk, not for this one again. With 64 KiB chunks the fourth brings `pending` to 262144,
    // which is no longer below the limit, so the server is paused there.
    SinkRoom write(std::string_view chunk, std::function<void()> resume) override {
        data.append(chunk.data(), static_cast<qsizetype>(chunk.size()));
        pending += chunk.size();
        if (pending < limit) return SinkRoom::more;
        // Cleared before the thread starts, since `pending` is a plain number and the next write()
        // may come as soon as resume() has run.
        pending = 0;
        // Calls resume() from a thread the server knows nothing of, as a disk thread would. The
        // thread owns the callback and captures nothing of the sink, so it may outlive it.
        std::thread([resume = std::move(resume)] {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            resume();
        }).detach();
        ++pauses;
        return SinkRoom::full;
    }
    // There is nothing to flush, so the incoming status goes straight back, before finish()
    // returns.
    void finish(Status status, std::function<void(Status)> done) override { done(status); }

    // Grows across bodies; a test that sends several through one sink has to clear it in between.
    QByteArray data;
    // Bytes taken since the last pause, not since the start of the body.
    std::size_t pending = 0;
    std::size_t limit = 256 * 1024;
    // Atomic because write() may run on a thread other than the test's, which reads the number.
    std::atomic<int> pauses = 0;
};

// Counts what the server hands to the sink it wraps.
class CountingSink final : public BodySink {
public:
    // Shares ownership of the wrapped sink, so that one lives at least as long as the wrapper.
    explicit CountingSink(std::shared_ptr<BodySink> inner) : inner_(std::move(inner)) {}
    SinkRoom write(std::string_view chunk, std::function<void()> resume) override {
        // The wrapped sink decides first. A chunk answered with `full` still counts, as it was
        // taken; one answered with `failed` does not.
        const SinkRoom room = inner_->write(chunk, std::move(resume));
        if (room != SinkRoom::failed) accepted += chunk.size();
        return room;
    }
    // Passed through untouched, so a write error found by the wrapped sink reaches the route as
    // its final status.
    void finish(Status status, std::function<void(Status)> done) override { inner_->finish(std::move(status), std::move(done)); }

    std::atomic<std::size_t> accepted = 0;

private:
    std::shared_ptr<BodySink> inner_;
};

// Routes are registered in SetUp(), the test then calls start(), and the handlers leave their
// traces in the members below. The handlers capture `this`, so they rely on the fixture being
// alive whenever they run. gtest builds a new fixture for each test, so no trace carries over to
// the next.
class HttpServerTest : public testing::Test {
protected:
    void SetUp() override {
        router_ = std::make_shared<HttpRouter>();
        router_->get(QStringLiteral("/info"), [](const auto& ex) { ex->respond(json(200, R"({"alias":"a"})")); });
        router_->post(QStringLiteral("/echo"), [this](const auto& ex) {
            // The type of `ex` is deduced, so `template` is needed for the parser to take `<` as
            // the start of template arguments. The first function turns the raw body into a
            // result, the second receives that result or the error.
            ex->template readDecodedBody<QByteArray>(
                kEchoLimit, [](const QByteArray& body) -> Result<QByteArray> { return body; },
                [ex, this](Result<QByteArray> body) {
                    // An empty string marks success, which lets a test tell a refused body from
                    // one that was read.
                    lastBodyError_ = body ? QString() : body.error().message;
                    // A failed read is not answered here: for a body over the limit the client
                    // still gets a 413, which the server sends on its own.
                    if (body) ex->respond(json(200, *body));
                });
        });
        // Answers with three fields joined by '|': the decoded value of `a`, the peer's address
        // and the fingerprint of its certificate. Missing values read "null" and "none", so `?a=1`
        // without a certificate starts with "1|" and ends with "|none".
        router_->post(QStringLiteral("/query"), [](const auto& ex) {
            const auto& r = ex->request();
            ex->respond(json(200, (r.queryValue(QStringLiteral("a")).value_or(QStringLiteral("null")) + u'|' +
                                   r.peerAddress + u'|' + r.peerCertificateFingerprint.value_or(QStringLiteral("none")))
                                      .toUtf8()));
        });
        // Taken on the server thread when asked to ("take"), else left to the application thread.
        router_->post(
            QStringLiteral("/first-look"), [](const auto& ex) { ex->respond(json(200, "application")); },
            [this](const std::shared_ptr<HttpExchange>& ex, const QByteArray& body) {
                // Lets a test check which thread took the first look.
                firstLookOn_ = std::this_thread::get_id();
                const auto take = ex->request().queryValue(QStringLiteral("take"));
                // Stands for a first look that fails; the client is expected to get a 500 instead
                // of the request moving on to the second handler.
                if (take == QStringLiteral("throw")) throw std::runtime_error("first look failed");
                // Returning false passes the request on to the application handler, so nothing may
                // have been answered by then. A query without `take` gives an empty optional,
                // which differs from "yes" and is passed on as well.
                if (take != QStringLiteral("yes")) return false;
                // Echoes the body so that the test can see it was complete when the first look
                // ran.
                ex->respond(json(200, "server thread: " + body));
                return true;
            });
        // Runs solely if the server takes bytes of another request's body for a request; the tests
        // expect the counter to stay at 0.
        router_->get(QStringLiteral("/smuggled"), [this](const auto& ex) {
            ++smuggledRuns_;
            ex->respond(json(200, "{}"));
        });
        router_->post(QStringLiteral("/throws"), [](const auto&) { throw std::runtime_error("handler failed"); });
        // Lets go of the exchange without an answer. The client must not be left waiting: the
        // tests expect a 500.
        router_->post(QStringLiteral("/dropped"), [](const auto&) {});
        router_->post(QStringLiteral("/later"), [](const auto& ex) {
            // The timer's copy of `ex` keeps the exchange alive for the 400 ms; without it the
            // request would end like the one to "/dropped".
            QTimer::singleShot(400, [ex] { ex->respond(json(200, "{}")); });
        });
        router_->get(QStringLiteral("/download"), [this](const auto& ex) {
            ex->respondFile(200, {{"content-type", "application/octet-stream"}}, dir_.filePath(QStringLiteral("source")));
        });
        router_->post(QStringLiteral("/upload"), [this](const auto& ex) {
            // O_EXCL makes the open fail if "uploaded" already exists, so a test that uploads
            // twice removes the file first. O_CLOEXEC keeps the descriptor out of the curl and
            // bash processes the tests start.
            const int fd = ::open(dir_.filePath(QStringLiteral("uploaded")).toLocal8Bit().constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            auto sink = std::make_shared<QueuedFileWriter>(fd, QueuedFileWriter::Options{});
            // Called once the body has ended, well or not. The status is stored before the answer
            // goes out, so it is already there when the client has its reply.
            ex->streamBody(sink, [ex, this](Status status) {
                uploadStatus_ = status;
                ex->respond(json(status ? 200 : 500, "{}"));
            });
        });
        router_->post(QStringLiteral("/upload-to-full-disk"), [this](const auto& ex) {
            // Opening /dev/full succeeds and each write to it fails with "no space left", so the
            // error arises in the middle of the upload and not at its start.
            const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
            // The fixture keeps its own reference, so the test can still read `accepted` after the
            // exchange is gone.
            fullDiskSink_ = std::make_shared<CountingSink>(std::make_shared<QueuedFileWriter>(fd, QueuedFileWriter::Options{}));
            ex->streamBody(fullDiskSink_, [ex, this](Status status) {
                uploadStatus_ = status;
                ex->respond(json(status ? 200 : 500, status ? "{}" : status.error().message.toUtf8()));
            });
        });
        router_->post(QStringLiteral("/decoded"), [this](const auto& ex) {
            ex->template readDecodedBody<qsizetype>(
                kDecodedLimit,
                [this](const QByteArray& body) -> Result<qsizetype> {
                    // Noted on the thread that decodes, for comparison with the test's own thread.
                    decodedOn_ = std::this_thread::get_id();
                    return body.size();
                },
                [ex](Result<qsizetype> size) {
                    // For a body over the limit the client sees the server's own 413 and its
                    // message, not the 400 given here.
                    if (size) ex->respond(json(200, QByteArray::number(*size)));
                    else ex->respond(json(400, size.error().message.toUtf8()));
                });
        });
        // Its decode holds its thread until the test lets it go on.
        router_->post(QStringLiteral("/held"), [this](const auto& ex) {
            ex->template readDecodedBody<qsizetype>(
                kDecodedLimit,
                [this](const QByteArray& body) -> Result<qsizetype> {
                    // A promise can be set once, and a second set_value() throws, so the test puts
                    // in a new promise before each request to this route.
                    decodeHeld_.set_value();
                    // The 30 seconds bound the wait, so a test that fails to release the decode
                    // doesn't hang. The future must have been assigned before the request is sent,
                    // as a default-made one may not be waited on.
                    decodeReleased_.wait_for(std::chrono::seconds(30));
                    return body.size();
                },
                [ex](Result<qsizetype> size) { ex->respond(json(200, QByteArray::number(size ? *size : -1))); });
        });
        router_->post(QStringLiteral("/slow-sink"), [this](const auto& ex) {
            ex->streamBody(slowSink_, [ex, this](Status status) {
                uploadStatus_ = status;
                ex->respond(json(200, "{}"));
            });
        });
    }

    // Overrides the address and port of whatever config a test passes and keeps the rest. Starting
    // again replaces the former server.
    void start(HttpServerConfig config = {}) {
        config.address = QStringLiteral("127.0.0.1");
        // Port 0 lets the system pick a free one, so test runs side by side don't collide; the
        // real number is known once the server has started.
        config.port = 0;
        auto server = HttpServer::start(config, router_, QCoreApplication::instance());
        ASSERT_TRUE(server.ok()) << server.error().message.toStdString();
        server_ = std::move(server).value();
        base_ = QStringLiteral("%1://127.0.0.1:%2").arg(config.tls ? QStringLiteral("https") : QStringLiteral("http")).arg(server_->port());
    }

    QString url(const QString& path) const { return base_ + path; }

    // Runs this thread's events until `done`; for a server without a thread of its own, runs its
    // work too, sleeping between whiles until the work handed to it wakes this thread.
    bool serveUntil(bool ownThread, const std::function<bool()>& done) {
        // Such a server works by itself, so waiting and running the handlers that belong to this
        // thread is enough.
        if (ownThread) return processEventsUntil(done);
        QTimer timeUp;  // a lost wake-up fails the test instead of holding it
        timeUp.setSingleShot(true);
        timeUp.start(30000);
        while (!done()) {
            // The single-shot timer turns inactive when it fires. Its event also ends the sleep
            // below, so the loop gets here even if nobody else wakes it.
            if (!timeUp.isActive()) return false;
            server_->runReadyWork();
            // Asked again because the work just run may have completed what is awaited; sleeping
            // then could last until the timer fires. A wake-up that arrives before the sleep
            // begins is not lost, as the dispatcher keeps it and returns at once.
            if (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return true;
    }

    std::shared_ptr<HttpRouter> router_;
    std::unique_ptr<HttpServer> server_;
    QString base_;
    // Removed with its files when the fixture goes.
    QTemporaryDir dir_;
    QString lastBodyError_;
    // Empty until an upload has ended. Tests wait on has_value(), so they reset it before they
    // look for another result.
    std::optional<Status> uploadStatus_;
    std::shared_ptr<RecordingSink> slowSink_ = std::make_shared<RecordingSink>();
    // Null until "/upload-to-full-disk" has been called.
    std::shared_ptr<CountingSink> fullDiskSink_;
    // The limit is inclusive: a body of 1048576 bytes is decoded, one of 1048577 is refused with
    // 413.
    static constexpr std::uint64_t kDecodedLimit = 1024 * 1024;
    static constexpr std::uint64_t kEchoLimit = 64ull * 1024 * 1024;
    int smuggledRuns_ = 0;
    // A default-made id belongs to no thread, so it doubles as "the decode has not run".
    std::atomic<std::thread::id> decodedOn_;
    std::atomic<std::thread::id> firstLookOn_;
    std::promise<void> decodeHeld_;
    // Set by the test before it posts to "/held"; the decode waits on it.
    std::shared_future<void> decodeReleased_;
};

// Sends `request` over a fresh connection to 127.0.0.1:`port` from the calling thread, without any
// event loop; what came back until the server closed the connection or `timeout` passed.
std::string answerWithoutEventLoop(quint16 port, const std::string& request, std::chrono::seconds timeout) {
    // Uses blocking calls throughout, which makes it fit for a plain std::thread and for proving
    // that an answer did not depend on the caller's event loop.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {};
    // The limit applies to each recv() on its own, so an answer that comes in pieces may take
    // longer than this in total.
    timeval wait{static_cast<time_t>(timeout.count()), 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port and address go into the structure in network byte order, hence htons() and htonl().
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string received;
    // A send that takes less than the whole request counts as a failure and leaves the result
    // empty. MSG_NOSIGNAL turns a connection already closed into an error instead of a SIGPIPE
    // that would end the test process.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char buffer[4096];
        // recv() gives 0 when the server closes and -1 on a time-out or error. Both end the loop,
        // and what had arrived by then is kept.
        ssize_t n = 0;
        while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) received.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return received;
}

// The status line of a GET of `path` (see answerWithoutEventLoop); empty when none came.
std::string statusLineOf(quint16 port, const char* path, std::chrono::seconds timeout) {
    // "Connection: close" makes the server hang up after its answer; otherwise the call would sit
    // out the whole time-out on a connection kept open.
    const std::string received = answerWithoutEventLoop(
        port, std::string("GET ") + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", timeout);
    // "HTTP/1.1 200 OK" followed by CRLF and headers is cut to "HTTP/1.1 200 OK". Without a CRLF
    // the line is incomplete and is treated as no answer.
    const std::size_t end = received.find("\r\n");
    return end == std::string::npos ? std::string() : received.substr(0, end);
}

// A known path with the wrong method gets the same 404 as an unknown path, and a handler that
// throws gets the same 500 as one that drops its exchange.
TEST_F(HttpServerTest, AnswersByMethodAndPath) {
    start();
    struct Case {
        QStringList args;
        QByteArray expected;  // "<status> <body>"
    } const cases[] = {
        {{QStringLiteral("-X"), QStringLiteral("GET"), url(QStringLiteral("/info"))}, R"(200 {"alias":"a"})"},
        {{QStringLiteral("-X"), QStringLiteral("POST"), url(QStringLiteral("/info"))}, "404 Not Found"},
        {{url(QStringLiteral("/nothing"))}, "404 Not Found"},
        {{QStringLiteral("-X"), QStringLiteral("POST"), url(QStringLiteral("/throws"))}, "500 Internal Server Error"},
        {{QStringLiteral("-X"), QStringLiteral("POST"), url(QStringLiteral("/dropped"))}, "500 Internal Server Error"},
        {{QStringLiteral("-X"), QStringLiteral("POST"), url(QStringLiteral("/query?a=x%20y&b=2"))}, "200 x y|127.0.0.1|none"},
        {{QStringLiteral("--data-binary"), QStringLiteral("hello"), url(QStringLiteral("/echo"))}, "200 hello"},
    };
    for (const auto& c : cases) {
        // For "/echo" the output is "hello200 ": the last four characters are the code and a
        // space, what stands before them is the body, and the comparison sees "200 hello".
        const auto result = runProcess(QStringLiteral("curl"), QStringList{QStringLiteral("-sS"), QStringLiteral("-w"), QStringLiteral("%{http_code} ")} + c.args);
        // write-out comes after the body; reorder to "<status> <body>"
        const QByteArray status = result.out.right(4).trimmed();
        const QByteArray body = result.out.left(result.out.size() - 4);
        EXPECT_EQ(status + ' ' + body, c.expected) << c.args.join(u' ').toStdString();
    }
}

TEST_F(HttpServerTest, HeadAnswersLikeGetWithoutBody) {
    start();
    const auto result = runProcess(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-I"), url(QStringLiteral("/info"))});
    EXPECT_TRUE(result.out.startsWith("HTTP/1.1 200 OK")) << result.out.toStdString();
    // The length a GET would have: {"alias":"a"} is 13 bytes. Header names are compared in lower
    // case because HTTP ignores their case.
    EXPECT_TRUE(result.out.toLower().contains("content-length: 13")) << result.out.toStdString();
    EXPECT_TRUE(result.out.toLower().contains("content-type: application/json"));
    EXPECT_FALSE(result.out.contains("alias"));
}

TEST_F(HttpServerTest, ABodyIsDecodedOffTheApplicationThreadWithinItsRoutesLimit) {
    start();
    struct Case {
        const char* name;
        qint64 size;
        QByteArray expected;
    } const cases[] = {
        {"streamed, within the limit", 512 * 1024, "524288 200"},
        {"exactly the limit", qint64(kDecodedLimit), QByteArray::number(qint64(kDecodedLimit)) + " 200"},
        {"over the limit", qint64(kDecodedLimit) + 1, R"({"message":"Request body too large"} 413)"},
        {"small, with its header", 10, "10 200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that a thread id left by the case before can't pass for this one's.
        decodedOn_ = std::thread::id();
        const QString body = dir_.filePath(QStringLiteral("body"));
        writeRandomFile(body, c.size);
        // The empty "Expect:" header stops curl from asking for permission first, so it sends the
        // body without waiting. The output is the answer, a space and the code, such as "524288
        // 200" for 512 KiB.
        const auto result = runProcess(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-H"), QStringLiteral("Expect:"),
                                                                QStringLiteral("--data-binary"), u'@' + body, QStringLiteral("-w"),
                                                                QStringLiteral(" %{http_code}"), url(QStringLiteral("/decoded"))});
        EXPECT_EQ(result.out, c.expected);
        // A large body never reaches the application thread undecoded.
        if (c.size > 64 * 1024 && c.size <= qint64(kDecodedLimit)) {
            // Shows that the decode ran at all; without this, an id that was never set would pass
            // the next check.
            EXPECT_NE(decodedOn_.load(), std::thread::id());
            EXPECT_NE(decodedOn_.load(), std::this_thread::get_id());
        }
    }
}

TEST_F(HttpServerTest, TheServerAnswersOthersWhileABodyIsDecoded) {
    start();
    struct Case {
        const char* name;
        qint64 size;
    } const cases[] = {
        {"small, with its header", 10},
        {"streamed", 512 * 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new promise for each case, put in place before curl starts, since the decode may reach
        // it at any moment after that.
        decodeHeld_ = std::promise<void>();
        std::promise<void> release;
        decodeReleased_ = release.get_future().share();
        const QString body = dir_.filePath(QStringLiteral("body"));
        writeRandomFile(body, c.size);
        QProcess poster;
        poster.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-H"), QStringLiteral("Expect:"),
                                              QStringLiteral("--data-binary"), u'@' + body, url(QStringLiteral("/held"))});
        // Another client asks while the decode holds its thread; the decode goes on once it was
        // answered or has given up.
        std::atomic<bool> asked = false;
        std::string infoStatus;
        // get_future() is evaluated here, on the test's thread, before the other thread starts.
        // The other client needs a thread with blocking calls because this one must keep running
        // events for the route handlers.
        std::thread other([&, held = decodeHeld_.get_future()] {
            // If the decode doesn't start within 30 seconds the question is skipped, `infoStatus`
            // stays empty and the check below fails instead of hanging.
            if (held.wait_for(std::chrono::seconds(30)) == std::future_status::ready)
                infoStatus = statusLineOf(server_->port(), "/info", std::chrono::seconds(5));
            // Reached whether or not an answer came, so the decode doesn't stay blocked when the
            // server failed to answer.
            release.set_value();
            asked = true;
        });
        const bool done = processEventsUntil([&] { return asked && poster.state() == QProcess::NotRunning; });
        // Joined before any check, as the thread refers to `release` and `infoStatus`, which live
        // in this round of the loop. After the join `infoStatus` can be read without a lock.
        other.join();
        EXPECT_TRUE(done);
        EXPECT_EQ(infoStatus, "HTTP/1.1 200 OK");
        EXPECT_EQ(poster.readAllStandardOutput(), QByteArray::number(c.size));
    }
}

TEST_F(HttpServerTest, OversizedBodyIsRefusedAndTheConnectionStaysUsable) {
    start();
    const QString big = dir_.filePath(QStringLiteral("big"));
    // One byte over the limit, the smallest body that must be refused.
    writeRandomFile(big, kEchoLimit + 1);
    // "--next" makes a second transfer within the same curl run, so it can reuse the connection.
    // The count of new connections is 1 for the first and must be 0 for the second, which shows
    // that the refusal left the connection in order.
    const auto result = runProcess(QStringLiteral("curl"),
        {QStringLiteral("-s"), QStringLiteral("-H"), QStringLiteral("Expect:"), QStringLiteral("--data-binary"), u'@' + big,
         QStringLiteral("-w"), QStringLiteral(" %{http_code} %{num_connects}\n"), url(QStringLiteral("/echo")),
         QStringLiteral("--next"), QStringLiteral("-s"), QStringLiteral("-w"), QStringLiteral(" %{http_code} %{num_connects}\n"),
         url(QStringLiteral("/info"))});
    EXPECT_EQ(result.out, QByteArray(R"({"message":"Request body too large"} 413 1)" "\n" R"({"alias":"a"} 200 0)" "\n"));
    // The route's callback was told of the refusal too, although the client had its answer from
    // the server.
    EXPECT_EQ(lastBodyError_, QStringLiteral("Request body too large"));
}

TEST_F(HttpServerTest, ALateAnswerDoesNotHoldOtherClients) {
    start();
    QProcess slow;
    slow.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-X"), QStringLiteral("POST"), url(QStringLiteral("/later"))});
    // Makes sure the slow request's process exists before the quick one is timed against it.
    slow.waitForStarted();
    // A client that connects and says nothing must not block anyone either.
    QProcess silent;
    silent.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("exec 3<>/dev/tcp/127.0.0.1/%1; sleep 2").arg(server_->port())});
    silent.waitForStarted();
    const auto fast = runProcess(QStringLiteral("curl"), {QStringLiteral("-s"), url(QStringLiteral("/info"))});
    EXPECT_EQ(fast.out, R"({"alias":"a"})");
    // Still running, so "/info" was answered inside the 400 ms the slow route takes.
    EXPECT_NE(slow.state(), QProcess::NotRunning);
    // The late answer hangs on a timer of this thread, so events have to run for it to be sent.
    ASSERT_TRUE(processEventsUntil([&] { return slow.state() == QProcess::NotRunning; }));
    EXPECT_EQ(slow.readAllStandardOutput(), "{}");
    silent.kill();
    silent.waitForFinished();
}

TEST_F(HttpServerTest, StreamsUploadsToDiskAndDownloadsFromIt) {
    start();
    const QString source = dir_.filePath(QStringLiteral("source"));
    // The 17 odd bytes leave a last piece that fills no whole block, which would show an end that
    // is dropped or padded.
    writeRandomFile(source, 24 * 1024 * 1024 + 17);
    // curl sends "Expect: 100-continue" for large bodies; the server must answer it.
    const auto up = runProcess(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("--data-binary"), u'@' + source, url(QStringLiteral("/upload"))});
    EXPECT_EQ(up.out, "{}") << up.err.toStdString();
    // Has to stop the test when it fails, as the next line reads the value.
    ASSERT_TRUE(uploadStatus_.has_value());
    EXPECT_TRUE(uploadStatus_->ok());
    EXPECT_EQ(sha256OfFile(dir_.filePath(QStringLiteral("uploaded"))), sha256OfFile(source));

    const QString downloaded = dir_.filePath(QStringLiteral("downloaded"));
    const auto down = runProcess(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), downloaded, url(QStringLiteral("/download"))});
    EXPECT_EQ(down.exitCode, 0);
    EXPECT_EQ(sha256OfFile(downloaded), sha256OfFile(source));
}

// Downloads of files of every size, two after another on one connection, each whole.
TEST_F(HttpServerTest, FileDownloadsArriveWholeAndKeepTheConnection) {
    start();
    const QString source = dir_.filePath(QStringLiteral("source"));
    // An empty file, one of a few bytes, and one of several MiB that ends one byte past a round
    // size.
    for (const qint64 size : {qint64{0}, qint64{5}, qint64{3 * 1024 * 1024 + 1}}) {
        writeRandomFile(source, size);
        const QString first = dir_.filePath(QStringLiteral("first"));
        const QString second = dir_.filePath(QStringLiteral("second"));
        // curl writes the number of new connections after each of the two transfers, hence "1 0 ".
        const auto down = runProcess(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-w"), QStringLiteral("%{num_connects} "),
                                                              QStringLiteral("-o"), first, url(QStringLiteral("/download")),
                                                              QStringLiteral("-o"), second, url(QStringLiteral("/download"))});
        EXPECT_EQ(down.exitCode, 0) << size;
        EXPECT_EQ(down.out, "1 0 ") << size;  // the second came over the first one's connection
        EXPECT_EQ(QFileInfo(first).size(), size);
        EXPECT_EQ(sha256OfFile(first), sha256OfFile(source)) << size;
        EXPECT_EQ(sha256OfFile(second), sha256OfFile(source)) << size;
    }
}

// A file removed or cut short while a slow client downloads it: the removed one still arrives
// whole (it stays open), the cut one ends the connection early, so the client sees a partial body.
TEST_F(HttpServerTest, AFileRemovedMidDownloadArrivesWholeAndOneCutShortEndsTheConnection) {
    start();
    const QString source = dir_.filePath(QStringLiteral("source"));
    const QString downloaded = dir_.filePath(QStringLiteral("downloaded"));
    constexpr qint64 kSize = 64 * 1024 * 1024;
    const struct {
        const char* name;
        // Run once the first bytes have reached the client, so the server has the file open by
        // then.
        std::function<void()> change;
        int curlExitCode;  // 18: a partial file
    } cases[] = {
        {"removed", [&] { QFile::remove(source); }, 0},
        {"cut short", [&] { QFile(source).resize(0); }, 18},
    };
    for (const auto& c : cases) {
        // Written anew for each case, as the case before removed it or cut it to nothing.
        writeRandomFile(source, kSize);
        // Hashed before the change, since the source can't be read back afterwards.
        const QByteArray whole = sha256OfFile(source);
        // A file left from the case before would satisfy the wait for the first bytes at once.
        QFile::remove(downloaded);
        QProcess slow;
        // At 40 MiB per second the 64 MiB take about 1.6 seconds, which leaves time to change the
        // file while most of it is still to come.
        slow.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("--limit-rate"), QStringLiteral("40M"),
                                            QStringLiteral("-o"), downloaded, url(QStringLiteral("/download"))});
        ASSERT_TRUE(processEventsUntil([&] { return QFileInfo(downloaded).size() > 0; }, 30000)) << c.name;
        c.change();
        ASSERT_TRUE(processEventsUntil([&] { return slow.state() == QProcess::NotRunning; }, 30000)) << c.name;
        EXPECT_EQ(slow.exitCode(), c.curlExitCode) << c.name;
        if (c.curlExitCode == 0) EXPECT_EQ(sha256OfFile(downloaded), whole) << c.name;
        else EXPECT_LT(QFileInfo(downloaded).size(), kSize) << c.name;
        // The server has to go on serving after either ending.
        EXPECT_EQ(runProcess(QStringLiteral("curl"), {QStringLiteral("-s"), url(QStringLiteral("/info"))}).out, R"({"alias":"a"})") << c.name;
    }
}

// A client that goes away in the middle of a download, after closing its side first (the case in
// which the next send raises SIGPIPE), and one that stops reading: the server lets go of both and
// goes on serving.
TEST_F(HttpServerTest, AClientThatLeavesOrStopsReadingMidDownloadIsLetGo) {
    HttpServerConfig config;
    // Short enough for the stalled client below to run into it within the test.
    config.idleTimeout = std::chrono::milliseconds(300);
    start(config);
    constexpr qint64 kSize = 64 * 1024 * 1024;
    writeRandomFile(dir_.filePath(QStringLiteral("source")), kSize);
    const QByteArray request = "GET /download HTTP/1.1\r\nHost: x\r\n\r\n";

    QTcpSocket leaving;
    leaving.connectToHost(QHostAddress::LocalHost, server_->port());
    ASSERT_TRUE(leaving.waitForConnected(30000));
    leaving.write(request);
    ASSERT_TRUE(leaving.waitForBytesWritten(30000));
    ::shutdown(static_cast<int>(leaving.socketDescriptor()), SHUT_WR);
    // The download must be under way before the client leaves; otherwise the break would not come
    // in the middle of it.
    ASSERT_TRUE(processEventsUntil([&] { return leaving.bytesAvailable() > 0; }));
    leaving.abort();  // unread bytes: the server's next send meets a reset
    // The condition is never true, so this simply runs events for 300 ms while the server runs
    // into the broken connection.
    processEventsUntil([] { return false; }, 300);
    EXPECT_EQ(runProcess(QStringLiteral("curl"), {QStringLiteral("-s"), url(QStringLiteral("/info"))}).out, R"({"alias":"a"})");

    QTcpSocket stalled;
    stalled.setReadBufferSize(1);  // what the kernel holds for it stays unread
    stalled.connectToHost(QHostAddress::LocalHost, server_->port());
    ASSERT_TRUE(stalled.waitForConnected(30000));
    stalled.write(request);
    // Five times the idle time-out of 300 ms.
    processEventsUntil([] { return false; }, 1500);  // the time-out passes while the socket is full
    // 0 means no limit in Qt, so the socket starts reading again and takes in what was still under
    // way to it.
    stalled.setReadBufferSize(0);
    qint64 received = 0;
    // The condition does the reading as well: each call empties the socket and adds to the total.
    // It holds once the connection is closed and no byte is left, so data that came just before
    // the close is counted.
    EXPECT_TRUE(processEventsUntil([&] {
        received += stalled.readAll().size();
        return stalled.state() == QAbstractSocket::UnconnectedState && stalled.bytesAvailable() == 0;
    }, 30000));
    EXPECT_GT(received, 0);
    // A whole file here would mean that the server had waited for the stalled client after all.
    EXPECT_LT(received, kSize);
    EXPECT_EQ(runProcess(QStringLiteral("curl"), {QStringLiteral("-s"), url(QStringLiteral("/info"))}).out, R"({"alias":"a"})");
}

TEST_F(HttpServerTest, ALongUploadAllocatesNoBufferPerChunkOnceWarm) {
    start();
    const QString source = dir_.filePath(QStringLiteral("source"));
    const QString uploaded = dir_.filePath(QStringLiteral("uploaded"));
    constexpr qint64 kBodySize = 64 * 1024 * 1024;
    writeRandomFile(source, kBodySize);
    // Clears the traces of the run before: the route refuses to open an existing file, and an old
    // status would pass for the new one.
    const auto upload = [&] {
        QFile::remove(uploaded);
        uploadStatus_.reset();
        const auto up = runProcess(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("--data-binary"), u'@' + source, url(QStringLiteral("/upload"))});
        EXPECT_EQ(up.out, "{}") << up.err.toStdString();
        ASSERT_TRUE(uploadStatus_.has_value());
        EXPECT_TRUE(uploadStatus_->ok());
    };
    upload();  // warms the pool up to what a full write queue holds

    // A full queue and the chunk being read are all the buffers a body ever has out at once.
    const std::uint64_t buffersOut = QueuedFileWriter::Options{}.maxQueuedBytes / ChunkPool::kChunkSize + 1;
    constexpr std::uint64_t kChunks = kBodySize / ChunkPool::kChunkSize;
    // Read after the warm-up, so that the difference covers the second upload alone.
    const std::uint64_t madeBefore = ChunkPool::shared().allocations();
    // Counts large allocations made by any thread of this process, so only the upload may stand
    // between here and the reading of the count.
    const LargeAllocationCounter large;
    upload();
    const std::uint64_t made = ChunkPool::shared().allocations() - madeBefore;
    EXPECT_LE(made, buffersOut) << "of " << kChunks << " chunks";
    if (LargeAllocationCounter::available()) {
        EXPECT_LE(static_cast<std::uint64_t>(large.count()), buffersOut) << "of " << kChunks << " chunks";
    }
    // Comes last because hashing reads files with buffers of its own, which must not fall into the
    // count above.
    EXPECT_EQ(sha256OfFile(uploaded), sha256OfFile(source));
}

TEST_F(HttpServerTest, AFailedDiskWriteStopsTheUploadAndIsAnsweredAtOnce) {
    start();
    const QString source = dir_.filePath(QStringLiteral("source"));
    constexpr qint64 kBodySize = 64 * 1024 * 1024;
    writeRandomFile(source, kBodySize);
    const auto up = runProcess(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("-w"), QStringLiteral(" %{http_code}"),
                                                        QStringLiteral("--data-binary"), u'@' + source, url(QStringLiteral("/upload-to-full-disk"))});
    EXPECT_TRUE(up.out.endsWith(" 500")) << up.out.toStdString() << up.err.toStdString();
    // The writer's error text travels through the final status into the route's answer.
    EXPECT_TRUE(up.out.contains("Could not write the file")) << up.out.toStdString();
    ASSERT_TRUE(uploadStatus_.has_value());
    EXPECT_FALSE(uploadStatus_->ok());
    // The first write fails; what follows it is no longer taken, let alone the whole body.
    ASSERT_TRUE(fullDiskSink_);
    // A quarter of the body. The bound is not zero because chunks can be taken into the queue
    // before the first write has reported its failure.
    EXPECT_LT(fullDiskSink_->accepted.load(), std::size_t(16 * 1024 * 1024));
}

TEST_F(HttpServerTest, StopsReadingWhileTheSinkIsFull) {
    start();
    const QString source = dir_.filePath(QStringLiteral("source"));
    writeRandomFile(source, 4 * 1024 * 1024);
    const auto up = runProcess(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("--data-binary"), u'@' + source, url(QStringLiteral("/slow-sink"))});
    EXPECT_EQ(up.out, "{}") << up.err.toStdString();
    // 4 MiB hold 16 windows of 256 KiB. A chunk may carry a window past its limit, which makes for
    // fewer pauses; ten still pass with windows of about 409 KiB on average.
    EXPECT_GE(slowSink_->pauses.load(), 10);
    QFile file(source);
    file.open(QIODevice::ReadOnly);
    // Compared with == inside EXPECT_TRUE, as EXPECT_EQ would print both 4 MiB arrays on a
    // mismatch.
    EXPECT_TRUE(slowSink_->data == file.readAll());
}

// Served by the server's own thread, or, without one, by its owner running the server's work
// whenever it is woken for it: a body's decoder, the disk thread and the routes all hand it work.
TEST_F(HttpServerTest, ServesPipelinedRequestsOverAnInMemoryConnection) {
    const QByteArray upload(20 * 1024, 'u');
    // Seven requests back to back. The last one announces 9 body bytes and the input ends after 3,
    // so it can't be completed.
    const QByteArray requests = "GET /info HTTP/1.1\r\nHost: x\r\n\r\n"
                                "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello"
                                "POST /query?a=1 HTTP/1.1\r\nContent-Length: 0\r\n\r\n"
                                "POST /upload HTTP/1.1\r\nContent-Length: " + QByteArray::number(upload.size()) + "\r\n\r\n" + upload +
                                "POST /throws HTTP/1.1\r\nContent-Length: 0\r\n\r\n"
                                "GET /nothing HTTP/1.1\r\n\r\n"
                                "POST /echo HTTP/1.1\r\nContent-Length: 9\r\n\r\ncut";
    // Marks looked for in this order. The upload's bare "{}" is left out and is covered by the
    // count of status lines below.
    const QList<QByteArray> answers{"HTTP/1.1 200 OK", R"({"alias":"a"})", "hello", "1|10.0.0.9|none", "HTTP/1.1 500",
                                    "HTTP/1.1 404"};
    for (const bool ownThread : {true, false}) {
        SCOPED_TRACE(ownThread ? "own thread" : "owner's thread");
        HttpServerConfig config;
        // Without a listener the connections come from connectInMemory().
        config.listen = false;
        // Setting `wakeOwner` is what leaves the server without a thread. The dispatcher is the
        // one of this thread, and its wakeUp() may be called from other threads.
        if (!ownThread) config.wakeOwner = [dispatcher = QAbstractEventDispatcher::instance()] { dispatcher->wakeUp(); };
        start(config);
        // Each request whole in one read, and each cut into pieces that arrive one by one.
        for (const std::size_t readSize : {std::size_t(1), std::size_t(7), std::size_t(64 * 1024)}) {
            SCOPED_TRACE(readSize);
            // The route won't open an existing file, and each read size uploads again.
            QFile::remove(dir_.filePath(QStringLiteral("uploaded")));
            const auto connection = connectInMemory(*server_, requests, QStringLiteral("10.0.0.9"), readSize);
            ASSERT_TRUE(serveUntil(ownThread, [&] { return connection->closed(); }));
            const QByteArray received = connection->received();
            qsizetype from = 0;
            for (const QByteArray& answer : answers) {
                // Each search starts behind the match before it, so the answers must come in the
                // order of their requests, as pipelining demands.
                const qsizetype at = received.indexOf(answer, from);
                ASSERT_GE(at, 0) << answer.toStdString() << " missing after " << from << " in " << received.toStdString();
                from = at + answer.size();
            }
            EXPECT_EQ(received.count("HTTP/1.1 "), 6) << "the cut-short body gets no answer";
            EXPECT_EQ(QFile(dir_.filePath(QStringLiteral("uploaded"))).size(), upload.size());
        }
        // The server goes before the next one starts, while the config and wake function of this
        // round are still in place.
        server_.reset();
    }
}

TEST_F(HttpServerTest, AServerWithoutAThreadOfItsOwnRunsOnlyWhenAndWhereItsOwnerRunsIt) {
    HttpServerConfig config;
    config.listen = false;
    config.wakeOwner = [dispatcher = QAbstractEventDispatcher::instance()] { dispatcher->wakeUp(); };
    start(config);
    const auto connection = connectInMemory(*server_, "POST /first-look?take=yes HTTP/1.1\r\nContent-Length: 2\r\n\r\nhi",
                                            QStringLiteral("10.0.0.9"), 64 * 1024);
    // Gives a server that did run on a thread of its own the time to show it.
    QThread::msleep(50);
    // Qt's events alone don't drive the server; its work runs in runReadyWork(), which has not
    // been called yet.
    QCoreApplication::processEvents();
    EXPECT_FALSE(connection->closed()) << "nothing runs until the owner runs the server's work";
    ASSERT_TRUE(serveUntil(false, [&] { return connection->closed(); }));
    EXPECT_TRUE(connection->received().contains("server thread: hi")) << connection->received().toStdString();
    // With no server thread, the first look runs on the owner's thread.
    EXPECT_EQ(firstLookOn_.load(), std::this_thread::get_id());

    // The sink pauses the body twice and lets it go on from a thread of its own, which must wake
    // the owner to run the rest.
    const QByteArray body(600 * 1024, 'b');
    const auto upload = connectInMemory(*server_, "POST /slow-sink HTTP/1.1\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body,
                                        QStringLiteral("10.0.0.9"), 64 * 1024);
    ASSERT_TRUE(serveUntil(false, [&] { return upload->closed(); }));
    EXPECT_TRUE(upload->received().startsWith("HTTP/1.1 200")) << upload->received().toStdString();
    // 600 KiB are 614400 bytes. With 64 KiB chunks the pauses fall at 256 KiB and 512 KiB, and the
    // last 88 KiB stay below the limit. Three pauses would take at least 768 KiB.
    EXPECT_EQ(slowSink_->pauses.load(), 2);
    EXPECT_TRUE(slowSink_->data == body);

    config.listen = true;  // a listener would need a thread to accept on
    EXPECT_FALSE(HttpServer::start(config, router_, QCoreApplication::instance()).ok());
}

// A request hidden in another's body must never run, however the outer one frames its body: each
// framing whose end is in doubt is answered 400 or the connection closed before anything follows.
TEST_F(HttpServerTest, ARequestHiddenInABodyNeverRuns) {
    HttpServerConfig config;
    config.listen = false;
    start(config);
    // 35 bytes long, a complete request that would run if the server looked for the next one at
    // its first byte.
    const QByteArray hidden = "GET /smuggled HTTP/1.1\r\nHost: x\r\n\r\n";
    // The length in hex makes this "23", CRLF, the 35 bytes, CRLF and then the closing chunk of
    // size 0.
    const QByteArray inOneChunk = QByteArray::number(hidden.size(), 16) + "\r\n" + hidden + "\r\n0\r\n\r\n";
    // In most cases the body opens with "0", CRLF, CRLF. That is an empty chunked body and also
    // exactly 5 bytes, so by either reading the hidden request begins right after it, where a next
    // request would be expected.
    struct Case {
        const char* name;
        QByteArray framing;  // header lines
        QByteArray body;
        QByteArray answer;  // the status line's start; empty: the connection closes unanswered
    } const cases[] = {
        {"unknown coding with a length", "Transfer-Encoding: xchunked\r\nContent-Length: 5\r\n", "0\r\n\r\n" + hidden, "HTTP/1.1 400"},
        {"unknown coding alone", "Transfer-Encoding: xchunked\r\n", hidden, "HTTP/1.1 400"},
        {"chunked not last", "Transfer-Encoding: chunked, identity\r\n", hidden, "HTTP/1.1 400"},
        {"length, then chunked", "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n", "0\r\n\r\n" + hidden, ""},
        {"chunked, then length", "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n", "0\r\n\r\n" + hidden, ""},
        {"chunked twice", "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n", "0\r\n\r\n" + hidden, ""},
        {"two lengths", "Content-Length: 5\r\nContent-Length: 0\r\n", "0\r\n\r\n" + hidden, ""},
        // A request inside a chunk is only the body's bytes.
        {"chunked", "Transfer-Encoding: chunked\r\n", inOneChunk, "HTTP/1.1 200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        smuggledRuns_ = 0;
        // Each framing line brings its own CRLF; the extra one ends the header.
        const QByteArray request = "POST /echo HTTP/1.1\r\nHost: x\r\n" + c.framing + "\r\n" + c.body;
        const auto connection = connectInMemory(*server_, request, QStringLiteral("10.0.0.9"), 64 * 1024);
        ASSERT_TRUE(processEventsUntil([&] { return connection->closed(); }));
        const QByteArray received = connection->received();
        if (c.answer.isEmpty()) EXPECT_TRUE(received.isEmpty()) << received.toStdString();
        else EXPECT_TRUE(received.startsWith(c.answer)) << received.toStdString();
        // A second status line would mean that bytes of the body had been answered as a request.
        EXPECT_LE(received.count("HTTP/1.1 "), 1) << received.toStdString();
        EXPECT_EQ(smuggledRuns_, 0);
    }
}

TEST_F(HttpServerTest, ASmallBodyReachesItsHandlerWhetherItCameWithTheHeaderOrLater) {
    start();
    struct Case {
        const char* name;
        QString path;
        // A piece of shell code with its own semicolon, or nothing at all.
        QString pause;  // between the header and the body
    } const cases[] = {
        {"read, together", QStringLiteral("/echo"), QString()},
        {"read, later", QStringLiteral("/echo"), QStringLiteral("sleep 0.3;")},
        {"streamed, together", QStringLiteral("/slow-sink"), QString()},
        {"streamed, later", QStringLiteral("/slow-sink"), QStringLiteral("sleep 0.3;")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sink is shared by the cases and keeps what it has received.
        slowSink_->data.clear();
        // The first arg() fills %1 and the second call fills %2 and %3 together. "small body!" is
        // the 11 bytes announced. "Connection: close" lets cat end with the answer, and "timeout
        // 5" ends it if none comes.
        const auto result = runProcess(QStringLiteral("bash"), {QStringLiteral("-c"),
            QStringLiteral("exec 3<>/dev/tcp/127.0.0.1/%1; printf 'POST %2 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                           "Content-Length: 11\r\n\r\n' >&3; %3 printf 'small body!' >&3; timeout 5 cat <&3")
                .arg(server_->port()).arg(c.path, c.pause)});
        EXPECT_TRUE(result.out.startsWith("HTTP/1.1 200 OK")) << result.out.toStdString();
        if (c.path == QStringLiteral("/echo")) EXPECT_TRUE(result.out.endsWith("small body!")) << result.out.toStdString();
        else EXPECT_EQ(slowSink_->data, "small body!");
    }
}

// A route's first look on the server thread answers the requests it takes, whole bodies and
// empty ones, with no application thread running; what it leaves, and a body too large to come
// with its request, reach the route's handler as ever.
TEST_F(HttpServerTest, ARouteTakesWholeRequestsOnTheServerThreadAndLeavesTheRest) {
    start();
    // Header and body form one string that is handed over in one send, which gives a small body
    // the chance to arrive together with its header.
    const auto post = [](const std::string& query, const std::string& body) {
        return "POST /first-look?take=" + query + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body;
    };
    struct Case {
        const char* name;
        std::string request;
        const char* answered;  // the answer's end
    } const takenHere[] = {
        {"a whole body", post("yes", "small body"), "\r\n\r\nserver thread: small body"},
        {"no body", post("yes", ""), "\r\n\r\nserver thread: "},
        {"a first look that fails", post("throw", "x"), "\r\n\r\nInternal Server Error"},
    };
    // This thread blocks inside the call and runs no events, so an answer can't have come from a
    // handler that belongs to it.
    for (const Case& c : takenHere) {
        SCOPED_TRACE(c.name);
        const std::string answer = answerWithoutEventLoop(server_->port(), c.request, std::chrono::seconds(5));
        // The expected text starts with the blank line that ends the header, so it pins down the
        // whole body and not just its tail.
        EXPECT_TRUE(answer.ends_with(c.answered)) << answer;
    }
    // Sent with take=yes below: the first look would accept it, so the answer "application" shows
    // that it was not asked or not heeded.
    const QByteArray large(200 * 1024, 'x');
    const struct {
        const char* name;
        QString query;
        QByteArray body;
    } leftToApplication[] = {{"left", QStringLiteral("no"), "small body"}, {"too large to come whole", QStringLiteral("yes"), large}};
    for (const auto& c : leftToApplication) {
        SCOPED_TRACE(c.name);
        QFile body(dir_.filePath(QStringLiteral("first-look-body")));
        ASSERT_TRUE(body.open(QIODevice::WriteOnly | QIODevice::Truncate));
        body.write(c.body);
        // Closing writes out what is buffered, so curl finds the complete file.
        body.close();
        const auto result = runProcess(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("--data-binary"),
                                                               u'@' + body.fileName(),
                                                               url(QStringLiteral("/first-look?take=") + c.query)});
        EXPECT_EQ(result.out, "application");
    }
}

TEST_F(HttpServerTest, ABodyCutShortFailsTheUploadAndStopCutsRunningOnes) {
    HttpServerConfig config;
    // Ends the silent upload well before the client's 3 seconds of sleep are over.
    config.idleTimeout = std::chrono::milliseconds(300);
    start(config);
    // Announces 1000 bytes, sends 10, then goes silent: the idle time-out ends the upload.
    QProcess cut;
    cut.start(QStringLiteral("bash"), {QStringLiteral("-c"),
        QStringLiteral("exec 3<>/dev/tcp/127.0.0.1/%1; printf 'POST /upload HTTP/1.1\\r\\nHost: x\\r\\nContent-Length: 1000\\r\\n\\r\\n0123456789' >&3; sleep 3").arg(server_->port())});
    ASSERT_TRUE(processEventsUntil([&] { return uploadStatus_.has_value(); }));
    // Stops the test on a success, as the lines below read the error.
    ASSERT_FALSE(uploadStatus_->ok());
    EXPECT_EQ(uploadStatus_->error().message, QStringLiteral("The body ended early: The socket was closed due to a timeout"));
    // The kind lets a route tell a lost connection from, say, a failed write.
    EXPECT_EQ(uploadStatus_->error().kind, ErrorKind::connectionCut);
    cut.kill();
    cut.waitForFinished();

    uploadStatus_.reset();
    // Created by the upload that was cut; it would keep the next one from opening its file, and
    // the wait below would take it for the new one.
    QFile::remove(dir_.filePath(QStringLiteral("uploaded")));
    server_->stop();
    // Started without the 300 ms idle time-out, so that stop() is what ends the next upload.
    start();
    QProcess running;
    running.start(QStringLiteral("bash"), {QStringLiteral("-c"),
        QStringLiteral("exec 3<>/dev/tcp/127.0.0.1/%1; printf 'POST /upload HTTP/1.1\\r\\nHost: x\\r\\nContent-Length: 1000\\r\\n\\r\\n0123' >&3; sleep 5").arg(server_->port())});
    running.waitForStarted();
    // The route creates the file, so its presence shows that the handler has run and the upload is
    // open.
    processEventsUntil([&] { return QFile::exists(dir_.filePath(QStringLiteral("uploaded"))); });
    // Another 200 ms for the four bytes sent to be handled, so that stop() meets an upload in
    // progress.
    processEventsUntil([] { return false; }, 200);
    server_->stop();
    // The failed status is looked for with events running, since stop() alone need not have
    // delivered it yet.
    ASSERT_TRUE(processEventsUntil([&] { return uploadStatus_.has_value(); }));
    EXPECT_FALSE(uploadStatus_->ok());
    running.kill();
    running.waitForFinished();
}

// Adds key pairs made with openssl. makeIdentity() writes a name's .key and .crt files into the
// fixture's directory and readIdentity() loads them, so the first must be called before the second
// for the same name.
class HttpsServerTest : public HttpServerTest {
protected:
    QByteArray makeIdentity(const QString& name) {
        const QString key = dir_.filePath(name + QStringLiteral(".key"));
        const QString cert = dir_.filePath(name + QStringLiteral(".crt"));
        // A self-signed certificate valid for two days. "-nodes" leaves the key unencrypted, so no
        // passphrase is asked for here or when it is loaded.
        const auto made = runProcess(QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
             QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert, QStringLiteral("-subj"), QStringLiteral("/CN=") + name,
             QStringLiteral("-days"), QStringLiteral("2")});
        EXPECT_EQ(made.exitCode, 0) << made.err.toStdString();
        const auto fp = runProcess(QStringLiteral("openssl"), {QStringLiteral("x509"), QStringLiteral("-in"), cert, QStringLiteral("-noout"),
                                                              QStringLiteral("-fingerprint"), QStringLiteral("-sha256")});
        // openssl prints a label, '=' and the bytes as pairs split by colons. "Fingerprint=AB:CD"
        // becomes "ABCD", the form in which the server is expected to report it, in upper case.
        return fp.out.trimmed().split('=').last().replace(":", "");
    }
    TlsIdentityPem readIdentity(const QString& name) {
        QFile key(dir_.filePath(name + QStringLiteral(".key")));
        QFile cert(dir_.filePath(name + QStringLiteral(".crt")));
        key.open(QIODevice::ReadOnly);
        cert.open(QIODevice::ReadOnly);
        // The key comes first and the certificate second, following the order of the structure's
        // fields.
        return {key.readAll(), cert.readAll()};
    }
};

TEST_F(HttpsServerTest, ServesTlsAndReportsTheClientCertificate) {
    makeIdentity(QStringLiteral("server"));
    const QByteArray clientFingerprint = makeIdentity(QStringLiteral("client"));
    HttpServerConfig config;
    config.tls = readIdentity(QStringLiteral("server"));
    // Asks for a certificate without insisting on one: the client that has none is served as well.
    config.requestClientCertificate = true;
    start(config);
    EXPECT_TRUE(server_->https());

    // "-k" makes curl accept the self-signed server certificate.
    const auto anonymous = runProcess(QStringLiteral("curl"), {QStringLiteral("-sk"), QStringLiteral("-X"), QStringLiteral("POST"), url(QStringLiteral("/query?a=1"))});
    EXPECT_EQ(anonymous.out, "1|127.0.0.1|none");
    const auto identified = runProcess(QStringLiteral("curl"),
        {QStringLiteral("-sk"), QStringLiteral("--cert"), dir_.filePath(QStringLiteral("client.crt")), QStringLiteral("--key"),
         dir_.filePath(QStringLiteral("client.key")), QStringLiteral("-X"), QStringLiteral("POST"), url(QStringLiteral("/query?a=1"))});
    EXPECT_EQ(identified.out, "1|127.0.0.1|" + clientFingerprint);

    const QString source = dir_.filePath(QStringLiteral("source"));
    // Sends several MiB both ways through TLS, with three odd bytes at the end.
    writeRandomFile(source, 8 * 1024 * 1024 + 3);
    const auto up = runProcess(QStringLiteral("curl"), {QStringLiteral("-sk"), QStringLiteral("--data-binary"), u'@' + source, url(QStringLiteral("/upload"))});
    EXPECT_EQ(up.out, "{}") << up.err.toStdString();
    EXPECT_EQ(sha256OfFile(dir_.filePath(QStringLiteral("uploaded"))), sha256OfFile(source));
    const QString downloaded = dir_.filePath(QStringLiteral("downloaded"));
    const auto down = runProcess(QStringLiteral("curl"), {QStringLiteral("-sk"), QStringLiteral("-o"), downloaded, url(QStringLiteral("/download"))});
    EXPECT_EQ(down.exitCode, 0) << down.err.toStdString();
    EXPECT_EQ(sha256OfFile(downloaded), sha256OfFile(source));
}

TEST_F(HttpsServerTest, AnUnusableIdentityFailsTheStart) {
    makeIdentity(QStringLiteral("one"));
    makeIdentity(QStringLiteral("two"));
    // The first case has a key that can't be read. In the second both parts are valid by
    // themselves, but the key doesn't belong to the certificate.
    const struct {
        TlsIdentityPem identity;
    } cases[] = {
        {{QByteArray("not a key"), readIdentity(QStringLiteral("one")).certificatePem}},
        {{readIdentity(QStringLiteral("one")).privateKeyPem, readIdentity(QStringLiteral("two")).certificatePem}},
    };
    for (const auto& c : cases) {
        HttpServerConfig config;
        config.address = QStringLiteral("127.0.0.1");
        config.tls = c.identity;
        // Calls HttpServer::start() directly, because the fixture's start() treats a failure as a
        // failed test.
        EXPECT_FALSE(HttpServer::start(config, router_, QCoreApplication::instance()).ok());
    }
}

TEST(HttpServerListen, ATakenPortFailsTheStart) {
    HttpServerConfig config;
    config.address = QStringLiteral("127.0.0.1");
    auto router = std::make_shared<HttpRouter>();
    // Has to stay alive through the second start, as it is what keeps the port taken.
    auto first = HttpServer::start(config, router, QCoreApplication::instance());
    ASSERT_TRUE(first.ok());
    // The port the first server really got, whatever the config had asked for.
    config.port = first.value()->port();
    const auto second = HttpServer::start(config, router, QCoreApplication::instance());
    ASSERT_FALSE(second.ok());
    EXPECT_TRUE(second.error().message.contains(QStringLiteral("Could not listen")));
}

}  // namespace
}  // namespace qm
