#include "core/drive/webdav_client.h"

#include "core/drive/auth_scheme_memory.h"
#include "core/drive/webdav_listing.h"
#include "core/drive/webdav_paths.h"
#include "core/foundation/decode_pool.h"
#include "core/foundation/logger.h"
#include "core/net/curl_engine.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace qm {
namespace {

const Logger webdavClientLog(QStringLiteral("WebDavClient"));

constexpr std::chrono::milliseconds kDriveConnectTimeout = std::chrono::seconds(10);
constexpr std::chrono::milliseconds kDriveSendTimeout = std::chrono::seconds(1200);
constexpr std::chrono::milliseconds kReceiveTimeout = std::chrono::seconds(1200);
constexpr int kMaxRedirects = 5;

const QByteArray kListingBody =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:resourcetype/><d:getcontenttype/><d:getcontentlength/>"
    "<d:getlastmodified/></d:prop></d:propfind>";

QString schemeName(std::optional<HttpAuth::Scheme> scheme) {
    if (!scheme) return QStringLiteral("null");
    return *scheme == HttpAuth::Scheme::basic ? QStringLiteral("Basic") : QStringLiteral("Digest");
}

// The scheme a server's challenge names: Digest before Basic, as the client prefers it.
std::optional<HttpAuth::Scheme> schemeOfChallenge(const QByteArray& challenge) {
    const QByteArray lower = challenge.toLower();
    if (lower.contains("digest")) return HttpAuth::Scheme::digest;
    if (lower.contains("basic")) return HttpAuth::Scheme::basic;
    return std::nullopt;
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
    const int defaultPort = a.scheme() == QStringLiteral("https") ? 443 : 80;
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defaultPort) == b.port(defaultPort);
}

int httpCodeOf(const ClientResult& result) {
    const ClientResponse* response = result.anyResponse();
    return response ? response->status : 0;
}

QString failureText(const ClientResult& result) {
    const HttpFailure& failure = result.failure();
    if (failure.kind == HttpFailure::Kind::cancelled) return QString::fromLatin1(kRequestCancelledText);
    return failure.message;
}

Status webdavStatusOf(const ClientResult& result, std::initializer_list<int> alsoDone) {
    if (result.ok()) return {};
    if (std::find(alsoDone.begin(), alsoDone.end(), httpCodeOf(result)) != alsoDone.end()) return {};
    return Error{failureText(result)};
}

}  // namespace

void WebDavCancelToken::cancel() {
    cancelled_ = true;
    call_.cancel();
}

struct WebDavClient::Session : std::enable_shared_from_this<Session> {
    using ResultDone = std::function<void(const ClientResult&)>;

    WebDavAccount account;
    std::shared_ptr<CurlEngine> engine;
    AuthSchemeMemory* memory = nullptr;
    std::optional<HttpAuth::Scheme> preset;
    std::optional<HttpAuth::Scheme> settled;
    std::optional<HttpClient> http;

    const HttpClient& client() {
        if (!http) {
            if (memory && !preset) preset = memory->schemeOf(account.id);
            webdavClientLog.info(QStringLiteral("use ") + schemeName(preset) + QStringLiteral(" auth type to build the webdav client"));
            HttpClientConfig config;
            config.name = QStringLiteral("WebDavClient");
            config.connectTimeout = kDriveConnectTimeout;
            config.sendTimeout = kDriveSendTimeout;
            config.defaultHeaders = {{"accept-charset", "utf-8"}};
            config.maxAnswerBytes = kMaxListingBytes;  // downloads go to their file, past any cap
            http.emplace(std::move(config), engine);
        }
        return *http;
    }

    HttpAuth auth() const {
        const HttpAuth::Scheme scheme = preset.value_or(HttpAuth::Scheme::basicOrDigest);
        return HttpAuth{scheme, account.user, account.password};
    }

    Result<ClientRequest> request(const QByteArray& method, const QString& path) const {
        Result<QString> url = remoteUrl(account.url, path);
        if (!url) return url.error();
        ClientRequest request;
        request.method = method;
        request.url = std::move(url).value();
        return request;
    }

    // Sends with the drive's credentials, following a "302 Found" within the same origin.
    void send(ClientRequest request, QObject* receiver, ResultDone done, HttpClient::Progress progress = {},
              std::shared_ptr<WebDavCancelToken> cancel = {}, int redirectsLeft = kMaxRedirects) {
        if (cancel && cancel->isCancelled()) {
            done(HttpFailure{HttpFailure::Kind::cancelled, QString::fromLatin1(kRequestCancelledText), {}});
            return;
        }
        if (!request.header("Content-Type")) request.headers.emplace_back("Content-Type", "application/json");
        const HttpClient& http = client();  // first: it presets the scheme learned before
        request.auth = auth();
        request.connectTimeout = kDriveConnectTimeout;
        if (!std::holds_alternative<FileBody>(request.body)) request.totalTimeout = kReceiveTimeout;
        auto self = shared_from_this();
        const ClientRequest sent = request;
        HttpCall call = http.send(
            std::move(request), receiver,
            [self, sent, receiver, done, progress, cancel, redirectsLeft](const ClientResult& result) {
                const ClientResponse* response = result.anyResponse();
                if (response && response->authChallenge) {
                    if (const auto scheme = schemeOfChallenge(*response->authChallenge)) self->settled = scheme;
                }
                if (!result.ok() && response && response->status == 302) {
                    if (const auto location = response->header("Location")) {
                        self->redirect(sent, *location, receiver, done, progress, cancel, redirectsLeft);
                        return;
                    }
                }
                done(result);
            },
            progress);
        if (cancel) cancel->track(call);
    }

    void redirect(ClientRequest request, const QByteArray& location, QObject* receiver, const ResultDone& done,
                  const HttpClient::Progress& progress, const std::shared_ptr<WebDavCancelToken>& cancel,
                  int redirectsLeft) {
        const QUrl from(request.url);
        const QUrl to = from.resolved(QUrl::fromEncoded(location));
        if (redirectsLeft <= 0 || !to.isValid() || !sameOrigin(from, to)) {
            const QString why = redirectsLeft <= 0 ? QStringLiteral("too many redirects at ")
                                                   : QStringLiteral("a redirect to another server is not followed: ");
            done(HttpFailure{HttpFailure::Kind::invalidRequest, why + to.toString(), {}});
            return;
        }
        request.url = to.toString(QUrl::FullyEncoded);
        send(std::move(request), receiver, done, progress, cancel, redirectsLeft - 1);
    }

    void mkcolEach(QStringList folders, QObject* receiver, Done<Status> done) {
        if (folders.isEmpty()) return done({});
        const QString folder = folders.takeFirst();
        Result<ClientRequest> mkcol = request("MKCOL", folder);
        if (!mkcol) return done(mkcol.error());
        send(std::move(mkcol).value(), receiver,
             [self = shared_from_this(), folders, receiver, done](const ClientResult& result) {
                 const Status made = webdavStatusOf(result, {405});
                 if (!made) return done(made);
                 self->mkcolEach(folders, receiver, done);
             });
    }

    void moveOnce(const QString& from, const QString& to, bool mayMakeParents, QObject* receiver, Done<Status> done) {
        Result<ClientRequest> prepared = request("MOVE", from);
        const Result<QString> destination = remoteUrl(account.url, to);
        if (!prepared) return done(prepared.error());
        if (!destination) return done(destination.error());
        ClientRequest move = std::move(prepared).value();
        move.headers.emplace_back("Destination", destination->toUtf8());
        move.headers.emplace_back("Overwrite", "F");
        send(std::move(move), receiver,
             [self = shared_from_this(), from, to, mayMakeParents, receiver, done](const ClientResult& result) {
                 if (result.ok() || httpCodeOf(result) == 207) return done({});
                 if (httpCodeOf(result) != 409 || !mayMakeParents) return done(Error{failureText(result)});
                 self->mkcolEach(parentFolders(to), receiver, [self, from, to, receiver, done](const Status& made) {
                     if (!made) return done(made);
                     self->moveOnce(from, to, false, receiver, done);
                 });
             });
    }
};

WebDavClient::WebDavClient(WebDavAccount account, std::shared_ptr<CurlEngine> engine, AuthSchemeMemory* memory)
    : session_(std::make_shared<Session>()) {
    session_->account = std::move(account);
    session_->engine = std::move(engine);
    session_->memory = memory;
}

const QString& WebDavClient::id() const { return session_->account.id; }
const QString& WebDavClient::url() const { return session_->account.url; }
const QString& WebDavClient::user() const { return session_->account.user; }

void WebDavClient::setBasicAuth() {
    session_->client();
    session_->preset = HttpAuth::Scheme::basic;
    webdavClientLog.info(QStringLiteral("set current client: ") + url() + QStringLiteral(" to basic auth"));
}

std::optional<HttpAuth::Scheme> WebDavClient::settledScheme() const {
    return session_->preset == HttpAuth::Scheme::basic ? session_->preset : session_->settled;
}

void WebDavClient::readDir(const QString& path, QObject* receiver, Done<Result<std::vector<WebDavEntry>>> done) const {
    Result<ClientRequest> prepared = session_->request("PROPFIND", path);
    if (!prepared) return done(prepared.error());
    ClientRequest propfind = std::move(prepared).value();
    propfind.headers.emplace_back("Depth", "1");
    propfind.headers.emplace_back("Content-Type", "application/xml; charset=utf-8");
    propfind.body = kListingBody;
    session_->send(std::move(propfind), receiver,
                   [baseUrl = url(), receiver, done = std::move(done)](const ClientResult& result) {
                       if (!result.ok()) {
                           const bool tooLarge = result.failure().kind == HttpFailure::Kind::tooLarge;
                           return done(Error{tooLarge ? listingTooLargeText() : failureText(result)});
                       }
                       // A folder of 100,000 files is tens of MiB: it is read off the receiver's thread.
                       decodeOffThread<Result<std::vector<WebDavEntry>>>(
                           receiver,
                           [body = result.response().body, baseUrl] { return parseFolderListing(body, baseUrl); },
                           done);
                   });
}

void WebDavClient::isOnline(QObject* receiver, Done<PanResp> done) const {
    readDir(QStringLiteral("/"), receiver,
            [session = session_, done = std::move(done)](const Result<std::vector<WebDavEntry>>& listed) {
                if (!listed) {
                    webdavClientLog.warning(QStringLiteral("web dav connect error：") + listed.error().message);
                    return done(PanResp{-1, QStringLiteral("连接异常：") + listed.error().message, false});
                }
                const std::optional<HttpAuth::Scheme> scheme =
                    session->preset == HttpAuth::Scheme::basic ? session->preset : session->settled;
                if (scheme && session->memory) session->memory->remember(session->account.id, *scheme);
                webdavClientLog.info(QStringLiteral("当前授权类型是：") + schemeName(scheme));
                done(PanResp{0, QStringLiteral("连接成功"), false});
            });
}

void WebDavClient::mkdirAll(const QString& path, QObject* receiver, Done<Status> done) const {
    Result<ClientRequest> mkcol = session_->request("MKCOL", path);
    if (!mkcol) return done(mkcol.error());
    session_->send(std::move(mkcol).value(), receiver,
                   [session = session_, path, receiver, done = std::move(done)](const ClientResult& result) {
                       if (httpCodeOf(result) != 409) return done(webdavStatusOf(result, {405}));
                       QStringList levels = parentFolders(path);
                       levels.append(path);
                       session->mkcolEach(levels, receiver, done);
                   });
}

void WebDavClient::move(const QString& from, const QString& to, QObject* receiver, Done<Status> done) const {
    session_->moveOnce(from, to, true, receiver, std::move(done));
}

void WebDavClient::remove(const QString& path, QObject* receiver, Done<Status> done) const {
    Result<ClientRequest> request = session_->request("DELETE", path);
    if (!request) return done(request.error());
    session_->send(std::move(request).value(), receiver,
                   [done = std::move(done)](const ClientResult& result) { done(webdavStatusOf(result, {404})); });
}

void WebDavClient::upload(const QString& localPath, const QString& remotePath,
                          std::shared_ptr<WebDavCancelToken> cancel, QObject* receiver, Progress progress,
                          Done<Status> done) const {
    Result<ClientRequest> prepared = session_->request("PUT", remotePath);
    if (!prepared) return done(prepared.error());
    ClientRequest put = std::move(prepared).value();
    put.body = FileBody{localPath};
    HttpClient::Progress onProgress;
    if (progress) {
        // A body sent again after an authentication challenge counts from zero anew; what was
        // reported stands, so progress never goes back.
        onProgress = [progress = std::move(progress), highest = std::make_shared<qint64>(0)](const HttpProgress& p) {
            if (p.sent <= *highest) return;
            *highest = p.sent;
            progress(p.sent, p.sendTotal > 0 ? p.sendTotal : -1);
        };
    }
    session_->send(
        std::move(put), receiver, [done = std::move(done)](const ClientResult& result) { done(webdavStatusOf(result, {})); },
        std::move(onProgress), std::move(cancel));
}

void WebDavClient::download(const QString& remotePath, const QString& localPath,
                            std::shared_ptr<WebDavCancelToken> cancel, QObject* receiver, Progress progress,
                            Done<Status> done) const {
    Result<ClientRequest> prepared = session_->request("GET", remotePath);
    if (!prepared) return done(prepared.error());
    const QString folder = QFileInfo(localPath).absolutePath();
    if (!QDir().mkpath(folder)) return done(Error{QStringLiteral("cannot create the folder ") + folder});
    ClientRequest get = std::move(prepared).value();
    get.responseFile = localPath;
    HttpClient::Progress onProgress;
    if (progress) {
        onProgress = [progress = std::move(progress)](const HttpProgress& p) {
            if (p.received > 0) progress(p.received, p.receiveTotal > 0 ? p.receiveTotal : -1);
        };
    }
    session_->send(
        std::move(get), receiver, [done = std::move(done)](const ClientResult& result) { done(webdavStatusOf(result, {})); },
        std::move(onProgress), std::move(cancel));
}

}  // namespace qm
