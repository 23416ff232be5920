/*
 * Starts and stops the LAN server, holds its state and passes the screens' requests on to the
 * receive and send controllers. A start makes the controllers if there are none yet, fills a fresh
 * router with their routes, starts the HTTP server and then publishes the state. A stop tells the
 * receive controller, stops the server, clears the state and last abandons an answer still being
 * waited for. The controllers outlive a stop and serve the next start. ServerUtils gives them
 * access to the same state.
 */
#include "core/lan/server_notifier.h"

#include "core/foundation/logger.h"
#include "core/lan/message_routes.h"
#include "core/lan/partial_uploads.h"
#include "core/lan/receive_controller.h"
#include "core/lan/send_controller.h"

namespace qm {
namespace {
const Logger serverNotifierLog(QStringLiteral("Server"));
}

QString ServerState::toString() const {
    return QStringLiteral("ServerState(httpServer: %1, alias: %2, port: %3, https: %4, session: %5, webSendState: %6)")
        .arg(httpServer ? QStringLiteral("running") : QStringLiteral("null"), alias, QString::number(port),
             https ? QStringLiteral("true") : QStringLiteral("false"),
             session ? session->toString() : QStringLiteral("null"),
             webSendState ? webSendState->toString() : QStringLiteral("null"));
}

const std::optional<ServerState>& ServerUtils::getStateOrNull() const { return notifier_.state(); }

std::optional<ServerState> ServerUtils::setState(
    const std::function<std::optional<ServerState>(std::optional<ServerState>)>& change) {
    // `change` works on a copy, and its result replaces the state whole; returning none leaves the
    // notifier as if no server ran.
    notifier_.setState(change(notifier_.state()));
    return notifier_.state();
}

void ServerUtils::editSession(const QString& sessionId, const std::function<bool(ReceiveSessionState&)>& change) {
    notifier_.edit([&](std::optional<ServerState>& state) {
        // A late call for a session that has ended or been replaced stops at the id test: `change`
        // does not run, and the false result means nobody is notified.
        return state && state->session && state->session->sessionId == sessionId && change(*state->session);
    });
}

void ServerUtils::watch(const QObject* context, std::function<void()> onChange) const {
    QObject::connect(&notifier_, &NotifierSignals::changed, context, std::move(onChange));
}

void ServerUtils::responseJson(HttpExchange& exchange, int status, const std::optional<OrderedJson>& body,
                               const std::optional<QString>& message) {
    OrderedJson json = OrderedJson::object();
    if (message) json = OrderedJson{{"message", message->toStdString()}};
    else if (body) json = *body;
    responseJsonText(exchange, status, status == 204 ? QByteArray() : jsonBytes(json));
}

void ServerUtils::responseJsonText(HttpExchange& exchange, int status, QByteArray body) {
    exchange.respond(HttpResponse{status, {{"content-type", "application/json"}}, std::move(body)});
}

// utils_ gets a reference to an object still under construction, which works because its
// constructor only stores it.
ServerNotifier::ServerNotifier(ReceiveServices services, QObject* parent)
    : Notifier(std::nullopt, parent), services_(std::move(services)), utils_(*this) {}

// Stops the server while the controllers still exist, as members are destroyed only after this
// body. The state is not cleared, so no change is announced.
ServerNotifier::~ServerNotifier() {
    if (state() && state()->httpServer) state()->httpServer->stop();
}

Result<std::optional<ServerState>> ServerNotifier::startServer(const QString& alias, int port, bool https) {
    if (state()) {
        serverNotifierLog.info(QStringLiteral("Server already running."));
        return std::optional<ServerState>();
    }
    // An alias of blanks alone counts as empty and is replaced too.
    QString ownAlias = alias.trimmed();
    if (ownAlias.isEmpty()) ownAlias = services_.randomAlias();
    // Port 0 would bind a random port that no peer learns; it gets the default like any port
    // outside the range.
    if (port <= 0 || port > 65535) port = kDefaultPort;

    // Made on the first start only, so a restart keeps the controller and does not clear partial
    // uploads again.
    if (!receiveController_) {
        // Before the first upload of this run: what an earlier run was killed in the middle of.
        removeLeftoverPartialUploads();
        receiveController_ = std::make_unique<ReceiveController>(utils_, services_);
    }
    if (!sendController_) sendController_ = std::make_unique<SendController>(utils_, services_);
    // Read once, so the certificate hash given to the routes and the TLS identity below belong
    // together.
    const StoredSecurityContext identity = services_.securityContext();
    // A new router for each start, because the routes are installed with this start's alias, port
    // and certificate hash.
    auto router = std::make_shared<HttpRouter>();
    receiveController_->installRoutes(*router, ReceiveController::Own{ownAlias, identity.certificateHash, https, port,
                                                                     services_.settings().showToken});
    if (services_.messageRoutes) services_.messageRoutes->installRoutes(*router);
    sendController_->installRoutes(*router, SendController::Own{ownAlias, identity.certificateHash});

    serverNotifierLog.info(QStringLiteral("Starting server..."));
    HttpServerConfig config;
    config.address = listenAddress_;
    // The range check above leaves 1 to 65535, so the cast loses nothing.
    config.port = static_cast<quint16>(port);
    config.listen = listen_;
    config.wakeOwner = wakeOwner_;
    if (https) {
        config.tls = TlsIdentityPem{identity.privateKey.toUtf8(), identity.certificate.toUtf8()};
        config.requestClientCertificate = true;  // lets the user's own devices prove who they are
    }
    auto server = HttpServer::start(config, router, this);
    // Returning before setState() keeps the state at none, so a later start is not taken for a
    // second server.
    if (!server) return server.error();

    // Copies of the state share the one server through this pointer. Session and web share both
    // begin empty.
    ServerState next{std::shared_ptr<HttpServer>(std::move(server).value()), ownAlias, port, https, std::nullopt,
                     std::nullopt};
    serverNotifierLog.info(https ? QStringLiteral("Server started. (Port: %1, HTTPS only)").arg(port)
                   : QStringLiteral("Server started. (Port: %1, HTTP only)").arg(port));
    setState(next);
    return std::optional<ServerState>(next);
}

void ServerNotifier::stopServer() {
    serverNotifierLog.info(QStringLiteral("Stopping server..."));
    // Keeps the channel alive past the clearing of the state, which drops the session that held
    // it. It is abandoned last, when the state already shows no server.
    std::shared_ptr<AnswerChannel> waiting;
    // Comes first, while the session is still in the state and the server has not been stopped.
    if (receiveController_) receiveController_->serverStopping();
    if (state()) {
        if (state()->session) waiting = state()->session->responseHandler;
        state()->httpServer->stop();
    }
    setState(std::nullopt);
    if (waiting) waiting->abandon();
    serverNotifierLog.info(QStringLiteral("Server stopped."));
}

Result<std::optional<ServerState>> ServerNotifier::restartServer(const QString& alias, int port, bool https) {
    // Must come before the start, which does nothing but return none while a state is present.
    stopServer();
    return startServer(alias, port, https);
}

Result<std::optional<ServerState>> ServerNotifier::startServerFromSettings() {
    const SettingsState settings = services_.settings();
    return startServer(settings.alias, settings.port, settings.https);
}

Result<std::optional<ServerState>> ServerNotifier::restartServerFromSettings() {
    // The settings are read after the stop, so the new server gets the values of that moment.
    stopServer();
    return startServerFromSettings();
}

// Before the first start there is no controller, and this and the calls below do nothing. After a
// stop the controller is still there and still gets them.
void ServerNotifier::acceptFileRequest(const FileSelection& selection) {
    if (receiveController_) receiveController_->acceptFileRequest(selection);
}
void ServerNotifier::declineFileRequest() {
    if (receiveController_) receiveController_->declineFileRequest();
}
void ServerNotifier::closeSession() {
    if (receiveController_) receiveController_->closeSession();
}
void ServerNotifier::cancelSession() {
    if (receiveController_) receiveController_->cancelSession();
}
void ServerNotifier::setSessionSaveToGallery(bool value) {
    if (receiveController_) receiveController_->setSessionSaveToGallery(value);
}
void ServerNotifier::setSessionDestinationDir(const QString& folder) {
    if (receiveController_) receiveController_->setSessionDestinationDir(folder);
}

// Files given before the first start are dropped, not kept until a controller exists.
void ServerNotifier::initializeWebSend(const std::vector<CrossFile>& files) {
    if (sendController_) sendController_->initializeWebSend(files);
}
void ServerNotifier::acceptWebSendRequest(const QString& sessionId) {
    if (sendController_) sendController_->acceptRequest(sessionId);
}
void ServerNotifier::declineWebSendRequest(const QString& sessionId) {
    if (sendController_) sendController_->declineRequest(sessionId);
}

}  // namespace qm
