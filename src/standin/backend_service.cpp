/*
 * Carries an HTTP request from the router to its handler and the handler's response back. Each
 * registered route reads the body within a size limit, then passes through answer(), which checks
 * the request, looks up the session where the path needs one and calls the handler. Handlers
 * respond through a callback, so a response may come after the handler has returned. signIn()
 * writes the sessions that session() later finds, and presign() makes storage links from an
 * object's recorded place and its configuration's keys.
 */
#include "standin/backend_service.h"

#include "core/backend/kvo_api_intercepter.h"
#include "core/db/db_error.h"
#include "core/foundation/logger.h"

#include <openssl/rand.h>

namespace qm::standin {
namespace {

const Logger backendServiceLog(QStringLiteral("backend"));

// Both limits are in bytes: 1,048,576 for the encrypted JSON routes and 20,971,520 for the paths
// sent unencrypted.
constexpr std::uint64_t kJsonBodyLimit = 1024 * 1024;
constexpr std::uint64_t kUploadBodyLimit = 20 * 1024 * 1024;
// A removal is sent as soon as it is signed, and the remover gives up on it within 30 s.
constexpr int kRemovalLinkSeconds = 60;

}  // namespace

HttpResponse badRequest(const QString& message) { return envelope(Code::badRequest, message); }

HttpResponse notFound(const QString& what) { return envelope(Code::notFound, what + QStringLiteral(" does not exist")); }

// The text is twice as long as the count asked for: 32 bytes give 64 characters. A failing
// generator throws, so the zero-filled buffer is never returned as a token; within a route,
// answer() turns that into an internal error.
QString randomHex(int bytes) {
    QByteArray random(bytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(random.data()), bytes) != 1) {
        throw DbError(QStringLiteral("the system has no random bytes to give"));
    }
    return QString::fromLatin1(random.toHex());
}

// The order of the members in the class matters here. checker_ gets the clock before clock_ moves
// it away, and the four windows read the member settings_, already set, because the parameter of
// the same purpose has been moved from.
BackendService::BackendService(BackendStore& store, const BackendDeployment& deployment, ServiceSettings settings,
                               Clock clock)
    : store_(store),
      checker_(deployment, clock),
      settings_(std::move(settings)),
      clock_(std::move(clock)),
      codesByNumber_(settings_.codesPerNumber, settings_.limitWindowMs),
      codeRequestsByAddress_(settings_.codeRequestsPerAddress, settings_.limitWindowMs),
      wrongPasswordsByNumber_(settings_.wrongPasswordsPerNumber, settings_.limitWindowMs),
      wrongPasswordsByAddress_(settings_.wrongPasswordsPerAddress, settings_.limitWindowMs) {}

std::shared_ptr<const HttpRouter> BackendService::router() {
    auto router = std::make_shared<HttpRouter>();
    addAccountRoutes(*router);
    addUploadRoutes(*router);
    addDeviceRoutes(*router);
    addMessageRoutes(*router);
    addStorageRoutes(*router);
    addDriveRoutes(*router);
    if (settings_.testRoutes) addTestRoutes(*router);
    return router;
}

// Wraps a handler that returns its response as one that responds through the callback. If the
// handler throws, respond has not been called yet, so the catch blocks in answer() send the one
// response.
void BackendService::addRoute(HttpRouter& router, const QString& method, const QString& path, Route route) {
    addDeferredRoute(router, method, path, [route = std::move(route)](const Call& call, const Respond& respond) {
        respond(route(call));
    });
}

void BackendService::addDeferredRoute(HttpRouter& router, const QString& method, const QString& path, DeferredRoute route) {
    const bool unencrypted = KvoApiIntercepter::unencryptedPaths().contains(path);
    const std::uint64_t limit = unencrypted ? kUploadBodyLimit : kJsonBodyLimit;
    router.add(method, path, [this, route = std::move(route), limit](const std::shared_ptr<HttpExchange>& exchange) {
        // The callback only packs the body into a function and returns it; the checks and the
        // route run when that function is called. The captured shared pointer keeps the exchange
        // alive until then.
        exchange->readBodyThen(limit, [this, route, exchange](Result<QByteArray> body) {
            return std::function<void()>([this, route, exchange, body = std::move(body)] {
                // The exchange may have had its answer in the meantime. Stopping here avoids a
                // second response and also keeps the route from changing the store for a request
                // that is already over.
                if (exchange->answered()) return;
                if (!body.ok()) {
                    exchange->respond(badRequest(body.error().message));
                    return;
                }
                // The respond callback holds the exchange itself, so a deferred route may call it
                // later. The body belongs to this function object and does not last as long.
                answer(exchange->request(), *body, route, [exchange](HttpResponse response) { exchange->respond(std::move(response)); });
            });
        });
    });
}

// The steps run from check to session to expiry, and the handler is reached only after those its
// path needs. The catch blocks cover what is thrown before this method returns; an exception in
// work a deferred route does later does not arrive here.
void BackendService::answer(const HttpRequest& request, const QByteArray& body, const DeferredRoute& route,
                            const Respond& respond) {
    const QString line = request.method + QLatin1Char(' ') + request.path;
    try {
        const bool unencrypted = KvoApiIntercepter::unencryptedPaths().contains(request.path);
        const auto checked = checker_.check(request, body, unencrypted);
        if (const auto* rejection = std::get_if<Rejection>(&checked)) {
            backendServiceLog.info(line + QStringLiteral(" refused: ") + rejection->message);
            respond(envelope(rejection->code, rejection->message));
            return;
        }
        const OrderedJson& json = std::get<OrderedJson>(checked);
        // On these paths no session is looked up, even if the request carries a token: the handler
        // sees user 0 and an empty access token.
        if (KvoApiIntercepter::noTokenPaths().contains(request.path)) {
            backendServiceLog.info(line);
            route(Call{request, json, body, 0, QString()}, respond);
            return;
        }
        const std::optional<SessionRow> signedIn = session(request);
        if (!signedIn) {
            backendServiceLog.info(line + QStringLiteral(" refused: not signed in"));
            respond(envelope(Code::notSignedIn, QStringLiteral("not signed in")));
            return;
        }
        // The expiry moment itself is already too late: a session with expiresTime 5000 passes at
        // 4999 and is refused at 5000.
        if (signedIn->expiresTime <= clock_()) {
            backendServiceLog.info(line + QStringLiteral(" refused: the sign-in has expired"));
            respond(envelope(Code::notSignedIn, QStringLiteral("the sign-in has expired")));
            return;
        }
        backendServiceLog.info(line + QStringLiteral(" by user ") + QString::number(signedIn->userId));
        route(Call{request, json, body, signedIn->userId, signedIn->accessToken}, respond);
    } catch (const DbError& error) {
        // The store's own message goes to the log, while the caller gets a fixed text.
        backendServiceLog.severe(line + QStringLiteral(" failed"), error.message());
        respond(envelope(Code::internalError, QStringLiteral("the backend's store failed")));
    } catch (const nlohmann::json::exception& error) {
        // The JSON library throws on a missing key read with at() or a value of the wrong type, so
        // a handler may read its fields directly and leave the refusal to this block.
        respond(badRequest(QString::fromUtf8(error.what())));
    }
}

// The match is exact, with a capital B and one space: "Bearer abc" looks up "abc", while "bearer
// abc" or the bare prefix gives none. Expiry is not tested here; answer() does that, to tell the
// two refusals apart in its message.
std::optional<SessionRow> BackendService::session(const HttpRequest& request) {
    const std::string authorization = request.header("authorization").value_or("");
    const std::string prefix = "Bearer ";
    if (authorization.rfind(prefix, 0) != 0 || authorization.size() == prefix.size()) return std::nullopt;
    return store_.sessionByAccessToken(QString::fromStdString(authorization.substr(prefix.size())));
}

// Adds a session beside those the user already has. It is stored before the response is built, so
// a token that reaches the caller can already be found. With the default lifetime it expires
// 604,800,000 ms after the clock's present time.
HttpResponse BackendService::signIn(qint64 userId) {
    const SessionRow session{userId, randomHex(32), randomHex(32), clock_() + settings_.tokenLifetimeMs};
    store_.putSession(session);
    return success(OrderedJson{{"userId", session.userId},
                               {"accessToken", toJsonText(session.accessToken)},
                               {"refreshToken", toJsonText(session.refreshToken)},
                               {"expiresTime", session.expiresTime}});
}

// The configuration is looked up among this user's own and supplies just the keys, as they are
// now, so keys replaced since the upload are the ones signed with.
Result<QString> BackendService::presign(qint64 userId, const StoredObject& object, const QString& method) {
    const std::optional<StorageAccessConfig> config = store_.storageConfig(userId, object.storageConfigId);
    if (!config) return Error{QStringLiteral("the storage configuration of this file was deleted")};
    // The place is the object's own: a configuration pointed elsewhere since never redirects it.
    const S3Location location{object.serverUrl, object.region, object.bucket, config->accessKey.value_or(QString()),
                              config->secretKey.value_or(QString()), object.pathStyle};
    // Any method other than GET and DELETE gets the upload lifetime. With the default settings a
    // GET link lasts 86,400 s, a DELETE link 60 s and a PUT link 900 s, counted from the service's
    // clock.
    const int lifetime = method == QStringLiteral("GET")      ? settings_.downloadLinkSeconds
                         : method == QStringLiteral("DELETE") ? kRemovalLinkSeconds
                                                              : settings_.uploadLinkSeconds;
    return presignS3Url(location, method, object.objectKey, QDateTime::fromMSecsSinceEpoch(clock_(), Qt::UTC), lifetime);
}

}  // namespace qm::standin
