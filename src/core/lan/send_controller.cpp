/*
 * Serves a web share to browsers: two static assets, the translated texts, the file list and the
 * file bodies. Every handler reads what is shared from the server state's webSendState, which
 * initializeWebSend fills; while it is absent they answer 403. A new visitor's prepare-download
 * request is left open behind a WebSendDecision kept in the visit. acceptRequest or declineRequest
 * settles it, and answerVisit then either clears the visit's handler and sends the list, or erases
 * the visit and refuses. A cleared handler is thus the mark of a browser that was let in, and
 * downloadHandler insists on it.
 */
#include "core/lan/send_controller.h"

#include "core/foundation/random_id.h"
#include "core/i18n/translations.h"
#include "core/lan/transfer_dtos.h"
#include "core/lan/web_send_state.h"

#include <QUrl>
#include <QUuid>

namespace qm {
namespace {

const QString kIndexPage = QStringLiteral("assets/web/index.html");
const QString kScript = QStringLiteral("assets/web/main.js");
const QString kForbiddenPage = QStringLiteral("assets/web/error-403.html");
const std::string kHtml = "text/html; charset=utf-8";
const std::string kJavaScript = "text/javascript; charset=utf-8";

const QString kNotInitialized = QStringLiteral("Web send not initialized.");
const QString kInvalidSession = QStringLiteral("Invalid sessionId.");


// The file name as a browser's encodeURIComponent writes it, after turning folder separators
// into dashes.
std::string attachmentName(QString fileName) {
    // Done before the encoding, which would otherwise turn each slash into %2F: "photos/a b.png"
    // becomes "photos-a%20b.png".
    fileName.replace(u'/', u'-');
    // The second argument names characters to leave as they are, because encodeURIComponent does
    // not escape them while QUrl would.
    return QUrl::toPercentEncoding(fileName, "!*'()").toStdString();
}

// The shared file list: one record per chosen entry; a text chosen first lends its words as the
// preview of every file.
std::vector<std::pair<QString, WebSendFile>> sharedFiles(const std::vector<CrossFile>& chosen) {
    // Stays unset unless the very first entry is a text with its bytes in memory; a text further
    // down the list lends nothing.
    std::optional<QString> preview;
    if (!chosen.empty() && chosen.front().fileType == FileType::text && chosen.front().bytes)
        preview = QString::fromUtf8(*chosen.front().bytes);
    std::vector<std::pair<QString, WebSendFile>> files;
    files.reserve(chosen.size());
    for (const CrossFile& entry : chosen) {
        WebSendFile file;
        // The id is drawn anew on each call, so sharing the same files again gives them other ids.
        file.file = toFileDto(entry, newRandomId(), preview, false);
        file.asset = entry.asset;
        file.path = entry.path;
        file.bytes = entry.bytes;
        // Reading the id beside the move is sound here: std::move only casts, and the pair copies
        // its first member before it moves the file into its second.
        files.emplace_back(file.file.id, std::move(file));
    }
    return files;
}

}  // namespace

SendController::SendController(ServerUtils& utils, ReceiveServices& services) : utils_(utils), services_(services) {}

// Prepare-download captures a copy of `own`, because requests come in long after the caller's
// reference may have ended. The routes also hold `this`, so the controller has to outlive their
// use.
void SendController::installRoutes(HttpRouter& router, const Own& own) {
    router.get(QStringLiteral("/"), [this](const ExchangePtr& ex) { pageHandler(ex, kIndexPage, kHtml); });
    router.get(QStringLiteral("/main.js"), [this](const ExchangePtr& ex) { pageHandler(ex, kScript, kJavaScript); });
    router.get(QStringLiteral("/i18n.json"), [this](const ExchangePtr& ex) { textsHandler(ex); });
    router.post(QStringLiteral("/api/parcelnet/v2/prepare-download"),
                [this, own](const ExchangePtr& ex) { prepareDownloadHandler(ex, own); });
    router.get(QStringLiteral("/api/parcelnet/v2/download"), [this](const ExchangePtr& ex) { downloadHandler(ex); });
}

void SendController::initializeWebSend(const std::vector<CrossFile>& files) {
    if (!utils_.getStateOrNull()) return;
    // The empty first member is what drops the earlier visits, and with them the decisions they
    // were waiting for.
    WebSendState next{{}, sharedFiles(files)};
    utils_.setState([&](std::optional<ServerState> state) {
        if (state) state->webSendState = std::move(next);
        return state;
    });
}

void SendController::acceptRequest(const QString& sessionId) { decide(sessionId, true); }
void SendController::declineRequest(const QString& sessionId) { decide(sessionId, false); }

void SendController::decide(const QString& sessionId, bool accepted) {
    const auto& state = utils_.getStateOrNull();
    if (!state || !state->webSendState) return;
    const WebSendSession* session = state->webSendState->session(sessionId);
    // An accepted visit has no handler left and a declined one is gone, so a second decision for
    // the same id does nothing.
    if (!session || !session->responseHandler) return;
    const auto channel = session->responseHandler;  // the visit's answer changes the state
    channel->decide(accepted);
}

void SendController::pageHandler(const ExchangePtr& ex, const QString& assetPath, const std::string& contentType) {
    const auto& state = utils_.getStateOrNull();
    if (!state || !state->webSendState) return ServerUtils::responseAsset(*ex, 403, kForbiddenPage);
    ServerUtils::responseAsset(*ex, 200, assetPath, contentType);
}

void SendController::textsHandler(const ExchangePtr& ex) {
    const auto& state = utils_.getStateOrNull();
    if (!state || !state->webSendState) return ServerUtils::responseMessage(*ex, 403, kNotInitialized);
    const auto& texts = t().web;
    ServerUtils::responseJson(*ex, 200,
                              OrderedJson{{"waiting", texts.waiting().toStdString()},
                                          {"rejected", texts.rejected().toStdString()},
                                          {"files", texts.files().toStdString()},
                                          {"fileName", texts.fileName().toStdString()},
                                          {"size", texts.size().toStdString()}});
}

void SendController::prepareDownloadHandler(const ExchangePtr& ex, const Own& own) {
    const auto& state = utils_.getStateOrNull();
    if (!state || !state->webSendState) return ServerUtils::responseMessage(*ex, 403, kNotInitialized);
    const HttpRequest& request = ex->request();

    // Lets an accepted browser load the page again without asking the user twice. An id that is
    // unknown, still undecided or used from another address falls through and becomes a new visit
    // with an id of its own.
    if (const auto known = request.queryValue(QStringLiteral("sessionId"))) {
        const WebSendSession* session = state->webSendState->session(*known);
        if (session && !session->responseHandler && session->ip == request.peerAddress)
            return answerFiles(*ex, own, *known);
    }

    WebSendSession visit;
    visit.sessionId = newRandomId();
    visit.responseHandler = std::make_shared<WebSendDecision>();
    visit.ip = request.peerAddress;
    visit.deviceInfo = ServerUtils::deviceInfo(request);
    // The channel lives in the state: when web share ends or is shared anew, the waiting request
    // goes with it and its connection is answered or closed by the server.
    visit.responseHandler->listen([this, ex, own, sessionId = visit.sessionId](bool accepted) {
        answerVisit(ex, own, sessionId, accepted);
    });
    // The listener is in place before the visit is published, so no decision can arrive unheard.
    // The stored copy shares the channel through its shared_ptr; the exchange stays unanswered
    // until that channel is decided.
    utils_.setState([&](std::optional<ServerState> s) {
        if (s && s->webSendState) s->webSendState->sessions.emplace_back(visit.sessionId, visit);
        return s;
    });
}

void SendController::answerVisit(const ExchangePtr& ex, const Own& own, const QString& sessionId, bool accepted) {
    // The state changes before anything is sent, so the first download after the list already
    // finds the visit accepted.
    utils_.setState([&](std::optional<ServerState> state) {
        if (!state || !state->webSendState) return state;
        auto& sessions = state->webSendState->sessions;
        for (auto it = sessions.begin(); it != sessions.end(); ++it) {
            if (it->first != sessionId) continue;
            if (accepted) it->second.responseHandler.reset();
            else sessions.erase(it);
            // Needed as well as quick: after the erase the iterator is no longer valid and must
            // not be advanced.
            break;
        }
        return state;
    });
    if (!accepted) return ServerUtils::responseMessage(*ex, 403, QStringLiteral("File transfer rejected."));
    answerFiles(*ex, own, sessionId);
}

void SendController::answerFiles(HttpExchange& ex, const Own& own, const QString& sessionId) const {
    const auto& state = utils_.getStateOrNull();
    // Looked up again rather than handed over, since answerVisit has just replaced the state.
    if (!state || !state->webSendState) return ServerUtils::responseMessage(ex, 403, kNotInitialized);
    const DeviceInfoResult device = services_.deviceInfo();
    ReceiveRequestResponseDto answer;
    answer.info.alias = own.alias;
    answer.info.version = QStringLiteral("2.0");
    answer.info.deviceModel = device.deviceModel;
    answer.info.deviceType = device.deviceType;
    answer.info.fingerprint = own.fingerprint;
    answer.info.download = true;
    answer.info.did = device.deviceId;
    answer.sessionId = sessionId;
    // Only the descriptive record goes out; the entry's local path and its held bytes stay in the
    // state.
    for (const auto& [id, file] : state->webSendState->files) answer.files.emplace_back(id, file.file);
    ServerUtils::responseJson(ex, 200, answer.toJson());
}

void SendController::downloadHandler(const ExchangePtr& ex) {
    const HttpRequest& request = ex->request();
    const auto sessionId = request.queryValue(QStringLiteral("sessionId"));
    if (!sessionId) return ServerUtils::responseMessage(*ex, 400, QStringLiteral("Missing sessionId."));
    const auto& state = utils_.getStateOrNull();
    const WebSendSession* session = state && state->webSendState ? state->webSendState->session(*sessionId) : nullptr;
    // An unknown visit, one still waiting for the user and one opened from another address all get
    // the same 403. A missing parameter gets 400 instead.
    if (!session || session->responseHandler || session->ip != request.peerAddress)
        return ServerUtils::responseMessage(*ex, 403, kInvalidSession);

    const auto fileId = request.queryValue(QStringLiteral("fileId"));
    if (!fileId) return ServerUtils::responseMessage(*ex, 400, QStringLiteral("Missing fileId."));
    // The state needs no further check here: a session was found in it, so webSendState is
    // present.
    const WebSendFile* file = state->webSendState->file(*fileId);
    if (!file) return ServerUtils::responseMessage(*ex, 403, QStringLiteral("Invalid fileId."));

    // The length goes with the body the server sends: the bytes held, or the file as it is on disk.
    std::vector<std::pair<std::string, std::string>> headers{
        {"content-type", "application/octet-stream"},
        {"content-disposition", "attachment; filename=\"" + attachmentName(file->file.fileName) + '"'}};
    // Bytes in memory win over a path, so a typed text is answered without reading the disk.
    if (file->bytes) return ex->respond(HttpResponse{200, std::move(headers), *file->bytes});
    ex->respondFile(200, std::move(headers), file->path.value_or(QString()));
}

}  // namespace qm
