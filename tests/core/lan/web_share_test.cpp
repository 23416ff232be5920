// Browsers played by Debian's curl against a running server on loopback: the page and its texts,
// letting a visit in or turning it away, and the downloads with their headers and bytes.
#include "core/i18n/locale_settings.h"
#include "core/i18n/translations.h"
#include "core/lan/api_route.h"
#include "core/lan/server_notifier.h"
#include "core/lan/user_agent_analyzer.h"
#include "support/event_loop.h"
#include "support/free_port.h"
#include "support/process_runner.h"
#include "support/temp_home.h"

#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::processEventsUntil;
using test::runProcess;

const QString kHome = QStringLiteral("127.0.0.1");
const QString kOther = QStringLiteral("127.0.0.2");
const QString kFirefoxLinux = QStringLiteral("Mozilla/5.0 (X11; Linux x86_64; rv:120.0) Gecko/20100101 Firefox/120.0");

struct CurlReply {
    int status = 0;
    QByteArray headers;  // lower-cased names, as curl -D writes them
    QByteArray body;

    QByteArray header(const QByteArray& name) const {
        for (const QByteArray& line : headers.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == name) return line.mid(colon + 1).trimmed();
        }
        return {};
    }
    QString message() const {
        const auto json = parseJsonObject(body);
        return json && json->contains("message") ? fromJsonText((*json)["message"]) : QString();
    }
    OrderedJson json() const { return parseJsonObject(body).value(); }
};

CrossFile fileOnDisk(const QString& path, const QString& name) {
    CrossFile file = convertFilePath(path).value();
    file.name = name;
    return file;
}

CrossFile typedText(const QString& text) {
    CrossFile file;
    file.name = QStringLiteral("message.txt");
    file.fileType = FileType::text;
    file.bytes = text.toUtf8();
    file.size = file.bytes->size();
    return file;
}

class WebShareTest : public test::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        ReceiveServices services;
        services.settings = [] { return SettingsState(); };
        services.deviceInfo = [] {
            return DeviceInfoResult{QStringLiteral("sp_self"), DeviceType::desktop, QStringLiteral("Linux"), QStringLiteral("host")};
        };
        services.localIps = [] { return QStringList{kHome}; };
        services.securityContext = [] { return StoredSecurityContext{{}, {}, {}, QStringLiteral("OWNFINGERPRINT")}; };
        services.randomAlias = [] { return QStringLiteral("Clever Mango"); };
        services.discoveryLog = [](const QString&) {};
        server_ = std::make_unique<ServerNotifier>(services);
        server_->setListenAddress(kHome);
        port_ = test::freePort();
        ASSERT_TRUE(server_->startServer(QStringLiteral("Sharer"), port_, false).ok());
    }
    void TearDown() override {
        server_.reset();
        TempHome::TearDown();
    }

    QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path); }
    QString downloadUrl(const QString& query) const { return url(QStringLiteral("/api/parcelnet/v2/download?") + query); }
    QString prepareUrl(const QString& query = {}) const {
        return url(QStringLiteral("/api/parcelnet/v2/prepare-download") + (query.isEmpty() ? QString() : u'?' + query));
    }

    QStringList curlArgs(const QStringList& args, const QString& source) const {
        return QStringList{QStringLiteral("-s"), QStringLiteral("--interface"), source, QStringLiteral("-D"),
                           QStringLiteral("-"), QStringLiteral("-o"), bodyFile(source), QStringLiteral("-w"),
                           QStringLiteral("%{http_code}\n")} + args;
    }
    QString bodyFile(const QString& source) const { return root_.filePath(QStringLiteral("body-") + source); }
    CurlReply parse(const QByteArray& out, const QString& source) const {
        CurlReply reply;
        const QList<QByteArray> lines = out.trimmed().split('\n');
        reply.status = lines.isEmpty() ? 0 : lines.last().trimmed().toInt();
        reply.headers = out;
        QFile body(bodyFile(source));
        if (body.open(QIODevice::ReadOnly)) reply.body = body.readAll();
        QFile::remove(bodyFile(source));
        return reply;
    }
    CurlReply curl(const QStringList& args, const QString& source = kHome) {
        return parse(runProcess(QStringLiteral("curl"), curlArgs(args, source)).out, source);
    }
    CurlReply get(const QString& target, const QString& source = kHome) { return curl({target}, source); }
    CurlReply post(const QString& target, const QString& source = kHome) {
        return curl({QStringLiteral("-X"), QStringLiteral("POST"), target}, source);
    }

    // A visit that waits for the user; its source gets a body file of its own.
    std::unique_ptr<QProcess> visitLater(const QString& source, const QString& query = {},
                                         const QStringList& extra = {}) {
        auto process = std::make_unique<QProcess>();
        process->start(QStringLiteral("curl"), curlArgs(extra + QStringList{QStringLiteral("-X"), QStringLiteral("POST"), prepareUrl(query)}, source));
        process->waitForStarted();
        return process;
    }
    CurlReply finish(QProcess& process, const QString& source) {
        processEventsUntil([&] { return process.state() == QProcess::NotRunning; }, 20000);
        return parse(process.readAllStandardOutput(), source);
    }

    const WebSendState& webShare() const { return *server_->state()->webSendState; }
    // The newest visit once it is listed.
    QString waitForVisit(std::size_t count) {
        EXPECT_TRUE(processEventsUntil([&] {
            return server_->state() && server_->state()->webSendState && webShare().sessions.size() >= count;
        }));
        return webShare().sessions.size() >= count ? webShare().sessions[count - 1].first : QString();
    }

    // An accepted session from `source`.
    QString acceptedSession(const QString& source = kHome) {
        const std::size_t before = webShare().sessions.size();
        auto visit = visitLater(source);
        const QString id = waitForVisit(before + 1);
        server_->acceptWebSendRequest(id);
        const CurlReply reply = finish(*visit, source);
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        return id;
    }

    QString writeFile(const QString& name, const QByteArray& content) {
        const QString path = root_.filePath(name);
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(content);
        return path;
    }

    QTemporaryDir root_;
    std::unique_ptr<ServerNotifier> server_;
    quint16 port_ = 0;
};

TEST(UserAgentAnalyzerTest, FirstMatchingRuleDecides) {
    const struct {
        std::optional<QString> userAgent;
        QString description;
    } cases[] = {
        {std::nullopt, QStringLiteral("Unknown")},
        {QString(), QStringLiteral("Unknown")},
        {QStringLiteral("curl/7.88.1"), QStringLiteral("Unknown")},
        {kFirefoxLinux, QStringLiteral("Firefox (Linux)")},
        {QStringLiteral("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36 Edg/120.0"),
         QStringLiteral("Chrome (Windows)")},
        {QStringLiteral("Mozilla/5.0 (Macintosh; Intel Mac OS X 14_1) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.1 Safari/605.1.15"),
         QStringLiteral("Safari (macOS)")},
        {QStringLiteral("Mozilla/5.0 (iPhone; CPU iPhone OS 17_1 like Mac OS X) AppleWebKit/605.1.15 Mobile/15E148 Safari/604.1"),
         QStringLiteral("Safari (iOS)")},
        {QStringLiteral("Mozilla/5.0 (iPad; CPU OS 16_0 like Mac OS X)"), QStringLiteral("iOS")},
        // "Android" texts carry "Linux" but no "X11".
        {QStringLiteral("Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 Chrome/120.0 Mobile Safari/537.36"),
         QStringLiteral("Chrome (Android)")},
        {QStringLiteral("Opera/9.80 (X11; Linux x86_64) Presto/2.12"), QStringLiteral("Opera (Linux)")},
        {QStringLiteral("OPR/105.0"), QStringLiteral("Opera")},
        {QStringLiteral("Edg/120.0"), QStringLiteral("Edge")},
        {QStringLiteral("Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.1; Trident/4.0)"), QStringLiteral("Internet Explorer (Windows)")},
        {QStringLiteral("insomnia/2023.5.8"), QStringLiteral("Insomnia")},
        // Case matters: "firefox" and "x11" match nothing.
        {QStringLiteral("firefox x11"), QStringLiteral("Unknown")},
        // "Win" comes before "Android".
        {QStringLiteral("Android (Win64)"), QStringLiteral("Windows")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UserAgentAnalyzer::describe(c.userAgent), c.description) << c.userAgent.value_or(QStringLiteral("<none>")).toStdString();
}

TEST_F(WebShareTest, EveryRouteRefusesWhileWebShareIsOff) {
    const struct {
        bool post;
        QString path;
        int status;
        QByteArray contentType;
        QString message;  // empty: the error page
    } cases[] = {
        {false, QStringLiteral("/"), 403, "text/html; charset=utf-8", {}},
        {false, QStringLiteral("/main.js"), 403, "text/html; charset=utf-8", {}},
        {false, QStringLiteral("/i18n.json"), 403, "application/json", QStringLiteral("Web send not initialized.")},
        {true, QStringLiteral("/api/parcelnet/v2/prepare-download"), 403, "application/json", QStringLiteral("Web send not initialized.")},
        {false, QStringLiteral("/api/parcelnet/v2/download"), 400, "application/json", QStringLiteral("Missing sessionId.")},
        {false, QStringLiteral("/api/parcelnet/v2/download?sessionId=x&fileId=y"), 403, "application/json", QStringLiteral("Invalid sessionId.")},
        {false, QStringLiteral("/api/parcelnet/v1/prepare-download"), 404, {}, {}},
    };
    for (const auto& c : cases) {
        const CurlReply reply = c.post ? post(url(c.path)) : get(url(c.path));
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(reply.status, c.status);
        if (c.status == 404) continue;
        EXPECT_EQ(reply.header("content-type"), c.contentType);
        if (c.message.isEmpty()) EXPECT_TRUE(reply.body.contains("403")) << reply.body.toStdString();
        else EXPECT_EQ(reply.json(), (OrderedJson{{"message", c.message.toStdString()}}));
    }
    const CurlReply info = get(targetRaw(ApiRoute::info, kHome, port_, false));
    EXPECT_EQ(info.json()["download"], false);
    EXPECT_FALSE(server_->state()->webSendState.has_value());
}

TEST_F(WebShareTest, PageScriptAndTextsWhileOn) {
    server_->initializeWebSend({});
    const CurlReply page = get(url(QStringLiteral("/")));
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.header("content-type"), "text/html; charset=utf-8");
    EXPECT_TRUE(page.body.contains("<script src=\"/main.js\"></script>"));
    const CurlReply script = get(url(QStringLiteral("/main.js")));
    EXPECT_EQ(script.status, 200);
    EXPECT_EQ(script.header("content-type"), "text/javascript; charset=utf-8");
    EXPECT_TRUE(script.body.contains("prepare-download"));
    const CurlReply head = curl({QStringLiteral("-I"), url(QStringLiteral("/"))});
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.header("content-length").toLongLong(), page.body.size());
    EXPECT_FALSE(head.body.contains("<script"));

    const CurlReply texts = get(url(QStringLiteral("/i18n.json")));
    EXPECT_EQ(texts.status, 200);
    EXPECT_EQ(texts.body, QByteArray(R"({"waiting":"Waiting...","rejected":"Rejected","files":"Files","fileName":"Name","size":"Size"})"));
    LocaleSettings::instance().setLocale(AppLocale::zhCn);
    const CurlReply chinese = get(url(QStringLiteral("/i18n.json")));
    LocaleSettings::instance().setLocale(AppLocale::en);
    EXPECT_EQ(fromJsonText(chinese.json()["rejected"]), QStringLiteral("已拒绝"));
    EXPECT_EQ(fromJsonText(chinese.json()["fileName"]), QStringLiteral("文件名"));

    EXPECT_EQ(get(targetRaw(ApiRoute::info, kHome, port_, false)).json()["download"], true);
    // An empty share lists no files.
    const QString session = acceptedSession();
    const CurlReply again = post(prepareUrl(QStringLiteral("sessionId=") + session));
    EXPECT_EQ(again.status, 200);
    EXPECT_TRUE(again.json()["files"].empty());
}

TEST_F(WebShareTest, AcceptedVisitListsFilesAndIsRecognisedOnlyFromItsAddress) {
    const QString path = writeFile(QStringLiteral("photo.jpg"), QByteArray(1000, 'p'));
    server_->initializeWebSend({fileOnDisk(path, QStringLiteral("photo.jpg")), typedText(QStringLiteral("hello"))});
    const auto fileIds = [&] {
        QStringList ids;
        for (const auto& [id, file] : webShare().files) ids << id;
        return ids;
    }();

    auto visit = visitLater(kHome, {}, {QStringLiteral("-A"), kFirefoxLinux});
    const QString sessionId = waitForVisit(1);
    const WebSendSession pending = webShare().sessions[0].second;
    EXPECT_TRUE(pending.responseHandler);
    EXPECT_EQ(pending.sessionId, sessionId);
    EXPECT_EQ(pending.ip, kHome);
    EXPECT_EQ(pending.deviceInfo, QStringLiteral("Firefox (Linux)"));
    EXPECT_EQ(get(downloadUrl(QStringLiteral("sessionId=%1&fileId=%2").arg(sessionId, fileIds[0]))).message(),
              QStringLiteral("Invalid sessionId."));  // not yet accepted

    server_->acceptWebSendRequest(sessionId);
    const CurlReply accepted = finish(*visit, kHome);
    ASSERT_EQ(accepted.status, 200) << accepted.body.toStdString();
    EXPECT_EQ(accepted.header("content-type"), "application/json");
    const OrderedJson answer = accepted.json();
    EXPECT_EQ(answer["info"], (OrderedJson{{"alias", "Sharer"}, {"version", "2.0"}, {"deviceModel", "Linux"},
                                           {"deviceType", "desktop"}, {"fingerprint", "OWNFINGERPRINT"},
                                           {"download", true}, {"did", "sp_self"}, {"allIps", nullptr}}));
    EXPECT_EQ(fromJsonText(answer["sessionId"]), sessionId);
    QStringList listed;
    for (const auto& [id, file] : answer["files"].items()) listed << QString::fromStdString(id);
    EXPECT_EQ(listed, fileIds);
    EXPECT_EQ(answer["files"][fileIds[0].toStdString()]["fileName"], "photo.jpg");
    EXPECT_EQ(answer["files"][fileIds[0].toStdString()]["size"], 1000);
    EXPECT_FALSE(answer["files"][fileIds[0].toStdString()].contains("preview"));  // the text came second
    ASSERT_EQ(webShare().sessions.size(), 1u);
    EXPECT_FALSE(webShare().sessions[0].second.responseHandler);
    EXPECT_EQ(webShare().sessions[0].second.deviceInfo, QStringLiteral("Firefox (Linux)"));

    // The same id from the same address is answered at once; accepting it again changes nothing.
    server_->acceptWebSendRequest(sessionId);
    server_->declineWebSendRequest(sessionId);
    server_->acceptWebSendRequest(QStringLiteral("unknown"));
    const CurlReply reload = post(prepareUrl(QStringLiteral("sessionId=") + sessionId));
    EXPECT_EQ(reload.status, 200);
    EXPECT_EQ(fromJsonText(reload.json()["sessionId"]), sessionId);
    EXPECT_EQ(webShare().sessions.size(), 1u);

    // The same id from another address is a new visit that waits for the user; declined, it
    // leaves no session behind.
    auto copied = visitLater(kOther, QStringLiteral("sessionId=") + sessionId, {QStringLiteral("-H"), QStringLiteral("User-Agent:")});
    const QString newcomer = waitForVisit(2);
    EXPECT_NE(newcomer, sessionId);
    EXPECT_EQ(webShare().sessions[1].second.ip, kOther);
    EXPECT_EQ(webShare().sessions[1].second.deviceInfo, QStringLiteral("Unknown"));  // no user-agent header
    server_->declineWebSendRequest(newcomer);
    const CurlReply declined = finish(*copied, kOther);
    EXPECT_EQ(declined.status, 403);
    EXPECT_EQ(declined.json(), (OrderedJson{{"message", "File transfer rejected."}}));
    ASSERT_EQ(webShare().sessions.size(), 1u);
    EXPECT_EQ(webShare().sessions[0].first, sessionId);
    EXPECT_EQ(get(downloadUrl(QStringLiteral("sessionId=%1&fileId=%2").arg(sessionId, fileIds[0])), kOther).message(),
              QStringLiteral("Invalid sessionId."));
}

TEST_F(WebShareTest, DownloadRefusalsInTheirOrder) {
    const QString path = writeFile(QStringLiteral("a.bin"), QByteArray(10, 'a'));
    server_->initializeWebSend({fileOnDisk(path, QStringLiteral("a.bin"))});
    const QString fileId = webShare().files[0].first;
    const QString session = acceptedSession();
    auto waiting = visitLater(kHome);
    const QString pending = waitForVisit(2);

    const struct {
        QString query;
        QString source;
        int status;
        QString message;
    } cases[] = {
        {QStringLiteral("fileId=") + fileId, kHome, 400, QStringLiteral("Missing sessionId.")},
        {QStringLiteral("sessionId=nope&fileId=") + fileId, kHome, 403, QStringLiteral("Invalid sessionId.")},
        {QStringLiteral("sessionId=nope"), kHome, 403, QStringLiteral("Invalid sessionId.")},
        {QStringLiteral("sessionId=%1&fileId=%2").arg(pending, fileId), kHome, 403, QStringLiteral("Invalid sessionId.")},
        {QStringLiteral("sessionId=%1&fileId=%2").arg(session, fileId), kOther, 403, QStringLiteral("Invalid sessionId.")},
        {QStringLiteral("sessionId=") + session, kHome, 400, QStringLiteral("Missing fileId.")},
        {QStringLiteral("sessionId=%1&fileId=other").arg(session), kHome, 403, QStringLiteral("Invalid fileId.")},
    };
    for (const auto& c : cases) {
        const CurlReply reply = get(downloadUrl(c.query), c.source);
        EXPECT_EQ(reply.status, c.status) << c.query.toStdString();
        EXPECT_EQ(reply.message(), c.message) << c.query.toStdString();
        EXPECT_EQ(reply.header("content-type"), "application/json");
    }
    server_->declineWebSendRequest(pending);
    EXPECT_EQ(finish(*waiting, kHome).status, 403);
}

TEST_F(WebShareTest, DownloadsCarryTheirHeadersAndBytes) {
    QByteArray large(8 * 1024 * 1024 + 12345, Qt::Uninitialized);  // a short last piece
    for (qsizetype i = 0; i < large.size(); ++i) large[i] = static_cast<char>((i * 7919) >> 3);
    const struct {
        QString sharedName;
        QByteArray disposition;
    } names[] = {
        {QStringLiteral("a/b c.txt"), R"(attachment; filename="a-b%20c.txt")"},
        {QStringLiteral("<img src=x onerror=alert(1)>.txt"), R"(attachment; filename="%3Cimg%20src%3Dx%20onerror%3Dalert(1)%3E.txt")"},
        {QStringLiteral("Grüße €\"!*'()~;.bin"), R"(attachment; filename="Gr%C3%BC%C3%9Fe%20%E2%82%AC%22!*'()~%3B.bin")"},
        {QStringLiteral("big.bin"), R"(attachment; filename="big.bin")"},
    };
    std::vector<CrossFile> shared;
    std::vector<QByteArray> contents;
    for (const auto& n : names) {
        contents.push_back(n.sharedName == QStringLiteral("big.bin") ? large : n.sharedName.toUtf8());
        shared.push_back(fileOnDisk(writeFile(QStringLiteral("file%1").arg(shared.size()), contents.back()), n.sharedName));
    }
    shared.push_back(typedText(QStringLiteral("typed words")));
    server_->initializeWebSend(shared);
    const QString session = acceptedSession();

    for (std::size_t i = 0; i < std::size(names); ++i) {
        const CurlReply reply = get(downloadUrl(QStringLiteral("sessionId=%1&fileId=%2").arg(session, webShare().files[i].first)));
        SCOPED_TRACE(names[i].sharedName.toStdString());
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.header("content-type"), "application/octet-stream");
        EXPECT_EQ(reply.header("content-disposition"), names[i].disposition);
        EXPECT_EQ(reply.header("content-length").toLongLong(), contents[i].size());
        EXPECT_TRUE(reply.body == contents[i]);
    }
    const CurlReply typed = get(downloadUrl(QStringLiteral("sessionId=%1&fileId=%2").arg(session, webShare().files[4].first)));
    EXPECT_EQ(typed.body, QByteArray("typed words"));
    EXPECT_EQ(typed.header("content-length"), "11");
    EXPECT_EQ(typed.header("content-disposition"), R"(attachment; filename="message.txt")");

    // Several at once, each whole.
    std::vector<std::unique_ptr<QProcess>> parallel;
    for (int i = 0; i < 4; ++i) {
        auto process = std::make_unique<QProcess>();
        process->start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), root_.filePath(QStringLiteral("copy%1").arg(i)),
                                                downloadUrl(QStringLiteral("sessionId=%1&fileId=%2").arg(session, webShare().files[3].first))});
        parallel.push_back(std::move(process));
    }
    for (int i = 0; i < 4; ++i) {
        processEventsUntil([&] { return parallel[i]->state() == QProcess::NotRunning; }, 20000);
        QFile copy(root_.filePath(QStringLiteral("copy%1").arg(i)));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_TRUE(copy.readAll() == large) << i;
    }
}

TEST_F(WebShareTest, FourGibibyteFileIsAnnouncedWithItsFullLengthAndStreamed) {
    const QString path = root_.filePath(QStringLiteral("huge.iso"));
    {
        QFile sparse(path);
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        ASSERT_TRUE(sparse.resize(4ll * 1024 * 1024 * 1024 + 1));
    }
    server_->initializeWebSend({fileOnDisk(path, QStringLiteral("huge.iso"))});
    const QString session = acceptedSession();
    // curl refuses a body over its limit once it has read the headers.
    const CurlReply reply = curl({QStringLiteral("--max-filesize"), QStringLiteral("1000000"),
                              downloadUrl(QStringLiteral("sessionId=%1&fileId=%2").arg(session, webShare().files[0].first))});
    EXPECT_EQ(reply.header("content-length"), "4294967297");
    const CurlReply head = curl({QStringLiteral("-I"), downloadUrl(QStringLiteral("sessionId=%1&fileId=%2").arg(session, webShare().files[0].first))});
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.header("content-length"), "4294967297");
}

TEST_F(WebShareTest, PreviewComesFromATypedTextChosenFirst) {
    const QString path = writeFile(QStringLiteral("doc.pdf"), "pdf");
    const CrossFile pdf = fileOnDisk(path, QStringLiteral("doc.pdf"));
    const CrossFile text = typedText(QStringLiteral("héllo"));
    CrossFile textOnDisk = text;
    textOnDisk.bytes.reset();
    textOnDisk.path = path;
    const struct {
        std::vector<CrossFile> files;
        std::optional<QString> preview;
    } cases[] = {
        {{text, pdf}, QStringLiteral("héllo")},
        {{pdf, text}, std::nullopt},
        {{textOnDisk, pdf}, std::nullopt},
    };
    for (const auto& c : cases) {
        server_->initializeWebSend(c.files);
        ASSERT_EQ(webShare().files.size(), c.files.size());
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            const WebSendFile& file = webShare().files[i].second;
            EXPECT_EQ(file.file.preview, c.preview);
            EXPECT_EQ(file.file.id, webShare().files[i].first);
            EXPECT_EQ(file.file.fileName, c.files[i].name);
            EXPECT_EQ(file.file.size, c.files[i].size);
            EXPECT_EQ(file.path, c.files[i].path);
            EXPECT_EQ(file.bytes, c.files[i].bytes);
            EXPECT_FALSE(file.file.hash.has_value());
        }
    }
}

TEST_F(WebShareTest, SharingAnewOrRestartingDropsEveryVisit) {
    const QString path = writeFile(QStringLiteral("a.bin"), "abc");
    server_->initializeWebSend({fileOnDisk(path, QStringLiteral("a.bin"))});
    const QString accepted = acceptedSession();
    const QString oldFile = webShare().files[0].first;
    auto waiting = visitLater(kOther);
    waitForVisit(2);

    server_->initializeWebSend({fileOnDisk(path, QStringLiteral("a.bin"))});
    EXPECT_TRUE(webShare().sessions.empty());
    EXPECT_NE(webShare().files[0].first, oldFile);
    EXPECT_EQ(get(downloadUrl(QStringLiteral("sessionId=%1&fileId=%2").arg(accepted, webShare().files[0].first))).status, 403);
    // The dropped visit is answered, not left hanging.
    EXPECT_NE(finish(*waiting, kOther).status, 200);

    auto cut = visitLater(kHome);
    waitForVisit(1);
    const auto restarted = server_->restartServer(QStringLiteral("Sharer"), port_, false);
    ASSERT_TRUE(restarted.ok()) << restarted.error().message.toStdString();
    const CurlReply ended = finish(*cut, kHome);
    EXPECT_EQ(ended.status, 0);  // the connection closed with the old server
    EXPECT_FALSE(server_->state()->webSendState.has_value());
    EXPECT_EQ(get(url(QStringLiteral("/"))).status, 403);

    server_->stopServer();
    server_->initializeWebSend({});  // no server: nothing happens
    EXPECT_FALSE(server_->state().has_value());
}

}  // namespace
}  // namespace qm
