#include "core/drive/webdav_client.h"

#include "core/drive/auth_scheme_memory.h"
#include "core/drive/webdav_listing.h"
#include "core/drive/webdav_multistatus.h"
#include "core/drive/webdav_paths.h"
#include "core/drive/webdav_redirect.h"
#include "core/foundation/decode_pool.h"
#include "core/foundation/logger.h"
#include "core/i18n/translations.h"
#include "core/net/curl_engine.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>

namespace qm {
namespace {

const Logger webdavClientLog(QStringLiteral("WebDavClient"));

const QByteArray kListingBody =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:resourcetype/><d:getcontenttype/><d:getcontentlength/>"
    "<d:getlastmodified/></d:prop></d:propfind>";

const QByteArray kProbeBody =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:resourcetype/></d:prop></d:propfind>";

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

int httpCodeOf(const ClientResult& result) {
    const ClientResponse* response = result.anyResponse();
    return response ? response->status : 0;
}

QString failureText(const ClientResult& result) {
    const HttpFailure& failure = result.failure();
    if (failure.kind == HttpFailure::Kind::cancelled) return QString::fromLatin1(kRequestCancelledText);
    return failure.message;
}

Error errorOf(const ClientResult& result) {
    Error error = result.failure().error();
    error.message = failureText(result);
    return error;
}

ClientResult failureOf(const Error& error) { return HttpFailure{HttpFailure::Kind::invalidRequest, error.message, {}}; }

// A name no one else picks, beside the file being uploaded; short, so that any folder that
// holds the file's own name holds it too.
QString temporaryUploadName() {
    return QStringLiteral(".quillmoss-%1.part")
        .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

// Folder addresses end in "/": some servers take MKCOL and MOVE of a folder only so.
QString asFolder(const QString& path) { return path.endsWith(u'/') ? path : path + u'/'; }

// What a depth-0 PROPFIND finds at an address.
enum class Presence { missing, folder, file };

Status webdavStatusOf(const ClientResult& result, std::initializer_list<int> alsoDone) {
    if (result.ok()) return {};
    if (std::find(alsoDone.begin(), alsoDone.end(), httpCodeOf(result)) != alsoDone.end()) return {};
    return errorOf(result);
}

}  // namespace

void WebDavCancelToken::cancel() {
    cancelled_ = true;
    call_.cancel();
}

struct WebDavClient::Session : std::enable_shared_from_this<Session> {
    using ResultDone = std::function<void(const ClientResult&)>;
    using MadeFolders = std::vector<std::pair<QString, bool>>;  // folder, made by this request

    WebDavAccount account;
    std::shared_ptr<CurlEngine> engine;
    RequestBounds bounds = kDriveBounds;
    AuthSchemeMemory* memory = nullptr;
    std::optional<HttpAuth::Scheme> preset;
    std::optional<HttpAuth::Scheme> settled;
    std::optional<HttpClient> http;

    const HttpClient& client() {
        if (!http) {
            if (memory && !preset) preset = memory->schemeOf(account.id);
            webdavClientLog.info(QStringLiteral("use ") + schemeName(preset) + QStringLiteral(" auth type to build the webdav client"));
            HttpClientConfig config{.name = QStringLiteral("WebDavClient"), .bounds = bounds};
            config.defaultHeaders = {{"accept-charset", "utf-8"}};
            http.emplace(std::move(config), engine);
        }
        return *http;
    }

    // The scheme known before, else the one the server named since: a known Digest sends a
    // request's body only once it is answered with a challenge.
    std::optional<HttpAuth::Scheme> knownScheme() const { return preset ? preset : settled; }

    HttpAuth auth() const {
        const HttpAuth::Scheme scheme = knownScheme().value_or(HttpAuth::Scheme::basicOrDigest);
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

    Result<ClientRequest> propfindRequest(const QString& path, const QByteArray& depth, const QByteArray& body) const {
        Result<ClientRequest> prepared = request("PROPFIND", path);
        if (!prepared) return prepared;
        ClientRequest propfind = std::move(prepared).value();
        propfind.headers.emplace_back("Depth", depth);
        propfind.headers.emplace_back("Content-Type", "application/xml; charset=utf-8");
        propfind.body = body;
        return propfind;
    }

    // Sends with the drive's credentials, following redirects that stay with the drive.
    void send(ClientRequest request, QObject* receiver, ResultDone done, HttpClient::Progress progress = {},
              std::shared_ptr<WebDavCancelToken> cancel = {}, int redirectsLeft = kMaxWebDavRedirects) {
        if (cancel && cancel->isCancelled()) {
            done(HttpFailure{HttpFailure::Kind::cancelled, QString::fromLatin1(kRequestCancelledText), {}});
            return;
        }
        if (!request.header("Content-Type")) request.headers.emplace_back("Content-Type", "application/json");
        const HttpClient& http = client();  // first: it presets the scheme learned before
        request.auth = auth();
        // An upload or a download runs as long as its bytes flow; everything else ends within
        // the total.
        if (std::holds_alternative<FileBody>(request.body) || request.responseFile) {
            request.bounds = RequestBounds{bounds.connect, bounds.idle, TimeLimit::none(), bounds.answer};
        }
        auto self = shared_from_this();
        const ClientRequest sent = request;
        HttpCall call = http.send(
            std::move(request), receiver,
            [self, sent, receiver, done, progress, cancel, redirectsLeft](const ClientResult& result) {
                const ClientResponse* response = result.anyResponse();
                if (response && response->authChallenge) {
                    if (const auto scheme = schemeOfChallenge(*response->authChallenge)) self->settled = scheme;
                }
                if (!result.ok() && response && isRedirectStatus(response->status)) {
                    if (const auto location = response->header("Location")) {
                        self->redirect(sent, response->status, *location, receiver, done, progress, cancel, redirectsLeft);
                        return;
                    }
                }
                self->tellReach(result);
                done(result);
            },
            progress);
        if (cancel) cancel->track(call);
    }

    void redirect(ClientRequest request, int status, const QByteArray& location, QObject* receiver,
                  const ResultDone& done, const HttpClient::Progress& progress,
                  const std::shared_ptr<WebDavCancelToken>& cancel, int redirectsLeft) {
        const Result<QUrl> to = webdavRedirectTarget(QUrl(request.url), status, location);
        if (!to) return done(failureOf(to.error()));
        if (redirectsLeft <= 0) return done(failureOf(Error{QStringLiteral("too many redirects at ") + to->toString()}));
        const QString next = to->toString(QUrl::FullyEncoded);
        for (auto& [name, value] : request.headers)
            if (name.compare("Destination", Qt::CaseInsensitive) == 0) value = redirectedDestination(value, request.url.toUtf8(), next.toUtf8());
        request.url = next;
        send(std::move(request), receiver, done, progress, cancel, redirectsLeft - 1);
    }

    // The drive's state follows its server: reached by a request that succeeded, unreachable
    // after one whose connection failed (never made, broken off, or its certificate refused).
    // A refusal says nothing of that.
    void tellReach(const ClientResult& result) const {
        if (!memory) return;
        if (result.ok()) memory->heard(account.id, true);
        else if (result.failure().isConnectionFailure()) memory->heard(account.id, false);
    }

    // What a depth-0 PROPFIND finds at `path`; 404 is "missing", any other refusal an error.
    void probe(const QString& path, QObject* receiver, Done<Result<Presence>> done) {
        Result<ClientRequest> propfind = propfindRequest(path, "0", kProbeBody);
        if (!propfind) return done(propfind.error());
        send(std::move(propfind).value(), receiver, [receiver, done = std::move(done)](const ClientResult& result) {
            if (httpCodeOf(result) == 404) return done(Presence::missing);
            if (!result.ok()) return done(errorOf(result));
            decodeOffThread<Result<Presence>>(
                receiver,
                [body = result.response().body]() -> Result<Presence> {
                    const Result<bool> folder = parseIsFolder(body);
                    if (!folder) return folder.error();
                    return *folder ? Presence::folder : Presence::file;
                },
                done);
        });
    }

    void sendTo(const QByteArray& method, const QString& path, const HeaderList& headers, QObject* receiver,
                ResultDone done) {
        Result<ClientRequest> prepared = request(method, path);
        if (!prepared) return done(failureOf(prepared.error()));
        ClientRequest sent = std::move(prepared).value();
        sent.headers.insert(sent.headers.end(), headers.begin(), headers.end());
        send(std::move(sent), receiver, std::move(done));
    }

    // Makes `folders` from the root down; `made` hears each folder it tried, in order, and
    // whether this request made it (201) or found it there (405).
    void mkcolEach(QStringList folders, std::shared_ptr<MadeFolders> made, QObject* receiver, Done<Status> done) {
        if (folders.isEmpty()) return done({});
        const QString folder = folders.takeFirst();
        sendTo("MKCOL", folder, {}, receiver,
               [self = shared_from_this(), folder, folders, made, receiver, done](const ClientResult& result) {
                   const Status status = webdavStatusOf(result, {405});
                   if (!status) return done(status);
                   made->emplace_back(folder, result.ok());
                   self->mkcolEach(folders, made, receiver, done);
               });
    }

    void mkdirAnswered(const QString& folder, bool mayMakeParents, QObject* receiver, const Done<Status>& done,
                       const ClientResult& result) {
        if (result.ok()) return confirmPresence(folder, Presence::folder, receiver, done);
        const int code = httpCodeOf(result);
        // Something has that name already (405, or 404 from a server that reads the rest of the
        // address after a file's name as more path): done only when it is a folder.
        if (code == 405 || code == 404) return confirmFolder(folder, errorOf(result), receiver, done);
        if (code != 409 || !mayMakeParents) return done(errorOf(result));
        auto self = shared_from_this();
        withMissingParents(
            folder, result, receiver, [self, folder, receiver](ResultDone again) { self->sendTo("MKCOL", folder, {}, receiver, std::move(again)); },
            [self, folder, receiver, done](const ClientResult& again) { self->mkdirAnswered(folder, false, receiver, done, again); });
    }

    // Some servers answer that a folder was made, or an entry deleted, when it was not (or only
    // partly): the server is asked whether `path` now is what it said, and the user hears if not.
    void confirmPresence(const QString& path, Presence expected, QObject* receiver, const Done<Status>& done) {
        probe(path, receiver, [path, expected, done](const Result<Presence>& found) {
            if (found && *found == expected) return done({});
            const QString claim = expected == Presence::missing ? QStringLiteral("the server answered that it deleted %1")
                                                                : QStringLiteral("the server answered that it made the folder %1");
            const QString but = !found ? QStringLiteral(", but asking for it again failed: ") + found.error().message
                                : expected == Presence::missing ? QStringLiteral(", but it is still there")
                                                                : QStringLiteral(", but it is not there");
            done(Error{claim.arg(path) + but});
        });
    }

    // Asked by its folder address, a file is missing or refused on some servers: then it is asked
    // for by its name.
    void confirmFolder(const QString& folder, const Error& refused, QObject* receiver, const Done<Status>& done) {
        probe(folder, receiver, [self = shared_from_this(), folder, refused, receiver, done](const Result<Presence>& found) {
            if (found && *found == Presence::folder) return done({});
            const QString name = folder.chopped(1);
            self->probe(name, receiver, [name, refused, done](const Result<Presence>& named) {
                if (named && *named == Presence::file)
                    return done(Error{QStringLiteral("cannot make the folder %1: a file of that name exists").arg(name)});
                done(refused);
            });
        });
    }

    // The folders of `parents` (from the root down) that the server says are missing: the deepest
    // ones up to the first that exists.
    void findMissing(QStringList parents, QStringList missing, QObject* receiver, Done<Result<QStringList>> done) {
        if (parents.isEmpty()) return done(missing);
        const QString deepest = parents.takeLast();
        probe(deepest, receiver,
              [self = shared_from_this(), parents, missing, deepest, receiver, done](const Result<Presence>& found) mutable {
                  if (!found) return done(found.error());
                  if (*found != Presence::missing) return done(missing);
                  missing.prepend(deepest);
                  self->findMissing(parents, missing, receiver, done);
              });
    }

    // After a 409 the server is asked which of `target`'s parent folders are missing; those are
    // made and `resend` tries again. With none missing the conflict is another one and `refused`
    // stands. When making them or the new try fails, the folders made go again.
    void withMissingParents(const QString& target, const ClientResult& refused, QObject* receiver,
                            std::function<void(ResultDone)> resend, ResultDone finish) {
        auto self = shared_from_this();
        findMissing(parentFolders(target), {}, receiver, [=](const Result<QStringList>& missing) {
            if (!missing) return finish(failureOf(missing.error()));
            if (missing->isEmpty()) return finish(refused);
            auto made = std::make_shared<MadeFolders>();
            self->mkcolEach(*missing, made, receiver, [=](const Status& status) {
                if (!status) return self->removeMade(*made, receiver, [finish, status] { finish(failureOf(status.error())); });
                resend([=](const ClientResult& result) {
                    if (result.ok()) return finish(result);
                    self->removeMade(*made, receiver, [finish, result] { finish(result); });
                });
            });
        });
    }

    // Removes the topmost folder of the deepest ones this operation made itself; one that was
    // there already, and everything above it, stays.
    void removeMade(const MadeFolders& made, QObject* receiver, std::function<void()> then) {
        std::optional<QString> top;
        for (auto folder = made.rbegin(); folder != made.rend() && folder->second; ++folder) top = folder->first;
        if (!top) return then();
        sendTo("DELETE", *top, {}, receiver, [top = *top, then = std::move(then)](const ClientResult& result) {
            if (!result.ok() && httpCodeOf(result) != 404)
                webdavClientLog.warning(QStringLiteral("cannot remove the folder made for a failed attempt ") + top +
                                        QStringLiteral(": ") + failureText(result));
            then();
        });
    }

    void sendMove(const QString& from, const QString& to, QObject* receiver, ResultDone done) {
        const Result<QString> destination = remoteUrl(account.url, to);
        if (!destination) return done(failureOf(destination.error()));
        sendTo("MOVE", from, {{"Destination", destination->toUtf8()}, {"Overwrite", "F"}}, receiver, std::move(done));
    }

    void moveAnswered(const QString& from, const QString& to, bool mayMakeParents, QObject* receiver,
                      const Done<Status>& done, const ClientResult& result) {
        if (httpCodeOf(result) != 409 || !mayMakeParents)
            return changeAnswered(result, QStringLiteral("moved"), {}, receiver, done);
        auto self = shared_from_this();
        withMissingParents(
            to, result, receiver, [self, from, to, receiver](ResultDone again) { self->sendMove(from, to, receiver, std::move(again)); },
            [self, from, to, receiver, done](const ClientResult& again) {
                self->moveAnswered(from, to, false, receiver, done, again);
            });
    }

    // Before a body is sent to a server whose scheme is not known, a request without one learns
    // it: a challenge would otherwise have the whole body sent twice. Whatever the answer, `then`
    // follows; the upload itself says what went wrong.
    void learnScheme(const QString& folder, QObject* receiver, std::function<void()> then) {
        client();  // presets the scheme learned before
        if (knownScheme()) return then();
        Result<ClientRequest> propfind = propfindRequest(folder, "0", kProbeBody);
        if (!propfind) return then();
        send(std::move(propfind).value(), receiver, [self = shared_from_this(), then = std::move(then)](const ClientResult&) {
            if (self->memory && self->settled) self->memory->remember(self->account.id, *self->settled);
            then();
        });
    }

    // Puts the uploaded file `temporary` in place under `target`, never replacing what is there;
    // a refusal leaves `target` as it is and the temporary file goes.
    void putInPlace(const QString& temporary, const QString& target, QObject* receiver, Done<Status> done) {
        sendMove(temporary, target, receiver, [self = shared_from_this(), temporary, target, receiver, done](const ClientResult& moved) {
            if (moved.ok()) return done({});
            Error refused = errorOf(moved);
            refused.message = t().driveScreens.uploadNotPlaced(target, refused.message);
            self->removeQuietly(temporary, receiver, [done, refused] { done(refused); });
        });
    }

    void removeQuietly(const QString& path, QObject* receiver, std::function<void()> then) {
        sendTo("DELETE", path, {}, receiver, [path, then = std::move(then)](const ClientResult& result) {
            if (!result.ok() && httpCodeOf(result) != 404)
                webdavClientLog.warning(QStringLiteral("cannot remove the unfinished upload ") + path + QStringLiteral(": ") +
                                        failureText(result));
            then();
        });
    }

    // A delete or move answered 207 names what it could not do; that list is read off the
    // receiver's thread.
    void changeAnswered(const ClientResult& result, const QString& doneWord, std::initializer_list<int> alsoDone,
                        QObject* receiver, const Done<Status>& done) const {
        if (!result.ok() || result.response().status != 207) return done(webdavStatusOf(result, alsoDone));
        decodeOffThread<Status>(
            receiver,
            [body = result.response().body, baseUrl = account.url, doneWord]() -> Status {
                const Result<std::vector<WebDavFailedEntry>> failed = parseFailedEntries(body, baseUrl);
                if (!failed) return failed.error();
                if (failed->empty()) return {};
                return Error{failedEntriesText(doneWord, *failed)};
            },
            done);
    }
};

WebDavClient::WebDavClient(WebDavAccount account, std::shared_ptr<CurlEngine> engine, AuthSchemeMemory* memory,
                           const RequestBounds& bounds)
    : session_(std::make_shared<Session>()) {
    session_->account = std::move(account);
    session_->engine = std::move(engine);
    session_->bounds = bounds;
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
    Result<ClientRequest> propfind = session_->propfindRequest(path, "1", kListingBody);
    if (!propfind) return done(propfind.error());
    session_->send(std::move(propfind).value(), receiver,
                   [path, receiver, done = std::move(done)](const ClientResult& result) {
                       if (!result.ok()) {
                           const bool tooLarge = result.failure().kind == HttpFailure::Kind::tooLarge;
                           return done(tooLarge ? Error{listingTooLargeText(), ErrorKind::tooLarge} : errorOf(result));
                       }
                       // A folder of 100,000 files is tens of MiB: it is read off the receiver's thread.
                       // Its addresses are read against the one that answered, which a redirect may have moved.
                       decodeOffThread<Result<std::vector<WebDavEntry>>>(
                           receiver,
                           [body = result.response().body, answeredBy = result.response().url, path] {
                               return parseFolderListing(body, answeredBy, path);
                           },
                           done);
                   });
}

void WebDavClient::isOnline(QObject* receiver, Done<PanResp> done) const {
    readDir(QStringLiteral("/"), receiver,
            [session = session_, done = std::move(done)](const Result<std::vector<WebDavEntry>>& listed) {
                if (!listed) {
                    webdavClientLog.warning(QStringLiteral("web dav connect error：") + listed.error().message);
                    return done(PanResp{-1, t().driveScreens.connectionError(listed.error().message), false});
                }
                const std::optional<HttpAuth::Scheme> scheme =
                    session->preset == HttpAuth::Scheme::basic ? session->preset : session->settled;
                if (scheme && session->memory) session->memory->remember(session->account.id, *scheme);
                webdavClientLog.info(QStringLiteral("当前授权类型是：") + schemeName(scheme));
                done(PanResp{0, QStringLiteral("连接成功"), false});
            });
}

void WebDavClient::mkdirAll(const QString& path, QObject* receiver, Done<Status> done) const {
    const QString folder = asFolder(path);
    session_->sendTo("MKCOL", folder, {}, receiver,
                     [session = session_, folder, receiver, done = std::move(done)](const ClientResult& result) {
                         session->mkdirAnswered(folder, true, receiver, done, result);
                     });
}

void WebDavClient::move(const QString& from, const QString& to, QObject* receiver, Done<Status> done) const {
    // A folder is moved by its folder address, onto one.
    const QString target = from.endsWith(u'/') ? asFolder(to) : to;
    session_->sendMove(from, target, receiver,
                       [session = session_, from, target, receiver, done = std::move(done)](const ClientResult& result) {
                           session->moveAnswered(from, target, true, receiver, done, result);
                       });
}

void WebDavClient::remove(const QString& path, QObject* receiver, Done<Status> done) const {
    session_->sendTo("DELETE", path, {}, receiver,
                     [session = session_, path, receiver, done = std::move(done)](const ClientResult& result) {
                         if (httpCodeOf(result) == 404) return done({});
                         session->changeAnswered(result, QStringLiteral("deleted"), {}, receiver,
                                                 [session, path, receiver, done](const Status& deleted) {
                                                     if (!deleted) return done(deleted);
                                                     session->confirmPresence(path, Presence::missing, receiver, done);
                                                 });
                     });
}

void WebDavClient::upload(const QString& localPath, const QString& remotePath,
                          std::shared_ptr<WebDavCancelToken> cancel, QObject* receiver, Progress progress,
                          Done<Status> done) const {
    const QString folder = remotePath.left(remotePath.lastIndexOf(u'/') + 1);
    const QString temporary = folder + temporaryUploadName();
    Result<ClientRequest> prepared = session_->request("PUT", temporary);
    if (!prepared) return done(prepared.error());
    if (const Result<QString> target = remoteUrl(url(), remotePath); !target) return done(target.error());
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
    // The file arrives under a name of its own and takes its name once whole, so a cut upload
    // never leaves part of a file, or nothing, where a file was.
    auto session = session_;
    session_->learnScheme(folder, receiver, [=, put = std::move(put), onProgress = std::move(onProgress)]() mutable {
        session->send(
            std::move(put), receiver,
            [session, temporary, remotePath, receiver, done](const ClientResult& sent) {
                if (sent.ok()) return session->putInPlace(temporary, remotePath, receiver, done);
                const Status failed = webdavStatusOf(sent, {});
                session->removeQuietly(temporary, receiver, [done, failed] { done(failed); });
            },
            std::move(onProgress), cancel);
    });
}

void WebDavClient::download(const QString& remotePath, const QString& localPath, std::optional<qint64> listedSize,
                            std::shared_ptr<WebDavCancelToken> cancel, QObject* receiver, Progress progress,
                            Done<Status> done) const {
    Result<ClientRequest> prepared = session_->request("GET", remotePath);
    if (!prepared) return done(prepared.error());
    const QString folder = QFileInfo(localPath).absolutePath();
    if (!QDir().mkpath(folder)) return done(Error{t().driveScreens.cannotCreateFolder(folder), ErrorKind::localFile});
    ClientRequest get = std::move(prepared).value();
    get.responseFile = localPath;
    // A body longer than the drive listed stops there: a server may send one that never ends.
    // Without a listed size the answer's Content-Length frames it.
    get.responseFileLimit = listedSize;
    HttpClient::Progress onProgress;
    if (progress) {
        onProgress = [progress = std::move(progress), listedSize](const HttpProgress& p) {
            if (p.received <= 0) return;
            const qint64 total = p.receiveTotal > 0 ? p.receiveTotal : listedSize.value_or(-1);
            progress(p.received, total);
        };
    }
    session_->send(
        std::move(get), receiver,
        [remotePath, listedSize, done = std::move(done)](const ClientResult& result) {
            if (!result.ok() && result.failure().kind == HttpFailure::Kind::tooLarge && listedSize)
                return done(Error{t().driveScreens.downloadLongerThanListed(remotePath, *listedSize)});
            done(webdavStatusOf(result, {}));
        },
        std::move(onProgress), std::move(cancel));
}

}  // namespace qm
