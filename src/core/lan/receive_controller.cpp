#include "core/lan/receive_controller.h"

#include "core/foundation/decode_pool.h"
#include "core/foundation/file_paths.h"
#include "core/foundation/freed_memory.h"
#include "core/foundation/logger.h"
#include "core/foundation/peer_text.h"
#include "core/foundation/platform.h"
#include "core/foundation/random_id.h"
#include "core/i18n/translations.h"
#include "core/lan/api_route.h"
#include "core/lan/cloud_devices_notifier.h"
#include "core/lan/discovery_dtos.h"
#include "core/lan/nearby_devices_notifier.h"
#include "core/lan/progress_notifier.h"
#include "core/lan/received_file.h"
#include "core/lan/received_offer.h"
#include "core/lan/route_bodies.h"
#include "core/lan/small_upload.h"
#include "core/lan/transfer_dtos.h"
#include "core/lan/upload_answer.h"
#include "core/net/file_write.h"

#include <QDateTime>
#include <QHash>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <utility>

namespace qm {
namespace {

const Logger receiveControllerLog(QStringLiteral("ReceiveController"));
// How long a sender's cancel notice may come after the upload it cut.
constexpr std::chrono::milliseconds kCancelNoticeWait{1000};
// How often the reports of uploads taken on the server and disk threads are taken while they come.
constexpr std::chrono::milliseconds kReportBatch{5};

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }
QString orNull(const std::optional<QString>& value) { return value ? *value : QStringLiteral("null"); }
// Session ids and tokens authorise uploads; logs show only that a value was there.
QString maskedOrNull(const std::optional<QString>& value) { return value ? QStringLiteral("***") : QStringLiteral("null"); }

const QString kBlocked = QStringLiteral("Blocked by another session");
const QString kMalformed = QStringLiteral("Request body malformed");
const QString kInvalidState = QStringLiteral("Server is in invalid state");
const QString kCouldNotSave = QStringLiteral("Could not save file");

// Answers 412 when the request comes from this device itself.
bool answeredSelfDiscovered(HttpExchange& ex, const QString& ownFingerprint) {
    if (ex.request().queryValue(QStringLiteral("fingerprint")) != ownFingerprint) return false;
    ServerUtils::responseMessage(ex, 412, QStringLiteral("Self-discovered"));
    return true;
}

// On the server thread: /info from the card the application thread published; before the first
// one, the route's handler answers.
bool answerInfoFromCard(const InfoCard& card, const QString& ownFingerprint, HttpExchange& ex) {
    const std::shared_ptr<const QByteArray> body = card.body();
    if (!body) return false;
    if (!answeredSelfDiscovered(ex, ownFingerprint)) ServerUtils::responseJsonText(ex, 200, *body);
    return true;
}

// Once the running handler has dropped what it held (an offer's table, a session's), the memory
// goes back to the system from the offer thread.
void returnFreedMemorySoon(QObject* context) {
    QTimer::singleShot(0, context, [] { offerDecodePool().start(returnFreedMemory); });
}

void answerUpload(HttpExchange& ex, bool inPlace) {
    if (inPlace) ServerUtils::responseJson(ex, 200);
    else ServerUtils::responseMessage(ex, 500, kCouldNotSave);
}

}  // namespace

ReceiveController::ReceiveController(ServerUtils& utils, ReceiveServices& services)
    : utils_(utils),
      services_(services),
      records_(services, this),
      screens_(services, this),
      idleWatch_(services.senderIdleLimit, [this](const QString& sessionId) { endIdleSession(sessionId); }) {
    gate_ = std::make_shared<UploadGate>([this, self = ThreadTarget(this)] {
        self.post([this] {
            applyWaitingReports();
            reportBatch_.start();
        });
    });
    reportBatch_.setSingleShot(true);
    reportBatch_.setInterval(kReportBatch);
    connect(&reportBatch_, &QTimer::timeout, this, [this] {
        std::vector<UploadReport> reports = gate_->takeOrRest();
        if (reports.empty()) return;
        applyReports(std::move(reports));
        reportBatch_.start();
    });
    if (services_.watchDeviceCard) {
        services_.watchDeviceCard(this, [this] { publishInfoCard(); });
        // Every upload changes the state; of all that, the card shows only whether web share is on.
        utils_.watch(this, [this] {
            if (webShareOn() != cardShowsWebShare_) publishInfoCard();
        });
    }
}

void ReceiveController::installRoutes(HttpRouter& router, const Own& own) {
    cardOwn_ = own;
    publishInfoCard();
    router.get(
        apiRouteV2(ApiRoute::info), [this, own](const ExchangePtr& ex) { infoHandler(ex, own); },
        [card = infoCard_, fingerprint = own.fingerprint](const ExchangePtr& ex, const QByteArray&) {
            return answerInfoFromCard(*card, fingerprint, *ex);
        });
    router.post(apiRouteV2(ApiRoute::registerDevice), [this, own](const ExchangePtr& ex) { registerHandler(ex, own); });
    router.post(apiRouteV2(ApiRoute::prepareUpload), [this, own](const ExchangePtr& ex) { prepareUploadHandler(ex, own); });
    router.post(
        apiRouteV2(ApiRoute::upload), [this](const ExchangePtr& ex) { uploadHandler(ex); },
        [gate = gate_](const ExchangePtr& ex, const QByteArray& body) { return takeSmallUpload(gate, ex, body); });
    router.post(apiRouteV2(ApiRoute::cancel), [this](const ExchangePtr& ex) { cancelHandler(ex); });
    router.post(apiRouteV2(ApiRoute::show), [this, own](const ExchangePtr& ex) { showHandler(ex, own); });
}

const ReceiveSessionState* ReceiveController::sessionWithId(const QString& sessionId) const {
    const auto& state = utils_.getStateOrNull();
    if (!state || !state->session || state->session->sessionId != sessionId) return nullptr;
    return &*state->session;
}

void ReceiveController::updateSession(const QString& sessionId,
                                      const std::function<void(ReceiveSessionState&)>& change) {
    utils_.setState([&](std::optional<ServerState> state) {
        if (state && state->session && state->session->sessionId == sessionId) change(*state->session);
        return state;
    });
}

void ReceiveController::changeFile(const QString& sessionId, const QString& fileId,
                                   const std::function<void(ReceivingFile&)>& change) {
    utils_.editSession(sessionId, [&](ReceiveSessionState& session) { return session.files.change(fileId, change); });
}

OrderedJson ReceiveController::infoJson(const Own& own, bool withAddresses) const {
    const DeviceInfoResult info = services_.deviceInfo();
    InfoDto dto;
    dto.alias = own.alias;
    dto.version = QStringLiteral("2.0");
    dto.deviceModel = info.deviceModel;
    dto.deviceType = info.deviceType;
    dto.fingerprint = own.fingerprint;
    dto.download = webShareOn();
    dto.did = info.deviceId;
    if (withAddresses) dto.allIps = services_.localIps();
    return dto.toJson();
}

bool ReceiveController::webShareOn() const {
    const auto& state = utils_.getStateOrNull();
    return state && state->webSendState.has_value();
}

void ReceiveController::publishInfoCard() {
    if (!services_.watchDeviceCard || !cardOwn_) return;
    cardShowsWebShare_ = webShareOn();
    infoCard_->publish(jsonBytes(infoJson(*cardOwn_, true)));
}

void ReceiveController::infoHandler(const ExchangePtr& ex, const Own& own) {
    if (answeredSelfDiscovered(*ex, own.fingerprint)) return;
    ServerUtils::responseJson(*ex, 200, infoJson(own, true));
}

void ReceiveController::registerHandler(const ExchangePtr& ex, const Own& own) {
    ex->readDecodedBody<RegisterDto>(kDeviceRecordBodyLimit, decodeJsonBody<RegisterDto>, [this, ex, own](Result<RegisterDto> dto) {
        if (!dto) return ServerUtils::responseMessage(*ex, 400, kMalformed);
        if (dto->fingerprint == own.fingerprint) return ServerUtils::responseMessage(*ex, 412, QStringLiteral("Self-discovered"));
        const Device device = dto->toDevice(ex->request().peerAddress, own.port, own.https);
        if (const Status stored = services_.nearbyDevices->registerDevice(device); !stored) {
            receiveControllerLog.warning(QStringLiteral("Could not store the registered device"), stored.error().message);
            return ex->respond(HttpResponse::text(500, "Internal Server Error"));
        }
        services_.discoveryLog(QStringLiteral("[DISCOVER/TCP] Received \"/register\" HTTP request: %1 (%2)")
                                   .arg(peerText(device.alias), ex->request().peerAddress));
        ServerUtils::responseJson(*ex, 200, infoJson(own, false));
    });
}

bool ReceiveController::ownDeviceProven(const HttpExchange& ex, const Device& sender) const {
    if (!services_.cloudDevices || !sender.did) return false;
    const Result<bool> mine = services_.cloudDevices->isMyDevice(sender);
    if (!mine) {
        receiveControllerLog.info(QStringLiteral("isMyDevice error"), mine.error().message);
        return false;
    }
    if (!*mine) return false;
    // The claimed id counts only with the certificate recorded for it: over plain HTTP, or with
    // another certificate, the offer is treated like anyone else's.
    const auto recorded = services_.cloudDevices->provenFingerprint(*sender.did);
    const auto presented = ex.request().peerCertificateFingerprint;
    return recorded && presented && recorded->compare(*presented, Qt::CaseInsensitive) == 0;
}

void ReceiveController::prepareUploadHandler(const ExchangePtr& ex, const Own& own) {
    const auto blocked = [this] {
        const auto& state = utils_.getStateOrNull();
        return state && state->session && state->session->status != SessionStatus::canceledBySender;
    };
    if (blocked()) return ServerUtils::responseMessage(*ex, 409, kBlocked);
    // Another offer being read holds the server as a session would; this body is never read.
    auto reading = offerSlot_.take();
    if (!reading) return ServerUtils::responseMessage(*ex, 409, kBlocked);

    // The session's file table is built with the decode, off the application thread, which only
    // installs it: an offer may list hundreds of thousands of files. Offers have a thread of their
    // own, so that one never holds up the listings and answers of the shared decode threads.
    const auto decode = [](const QByteArray& body) {
        Result<ReceivedOffer> offer = ReceivedOffer::fromJsonBytes(body);
        returnFreedMemory();  // what the decode needed on its way, and all of an offer refused
        return offer;
    };
    // The slot goes with the decoded offer: by then a session is open, or the offer refused.
    ex->readDecodedBody<ReceivedOffer>(kOfferBodyLimit, decode, [this, ex, own, blocked, reading = std::move(reading)](Result<ReceivedOffer> offer) {
        if (!offer) return ServerUtils::responseMessage(*ex, 400, kMalformed);
        const auto refuse = [&](int status, const QString& message) {
            returnFreedMemorySoon(this);
            ServerUtils::responseMessage(*ex, status, message);
        };
        if (offer->files.empty()) return refuse(400, QStringLiteral("Request must contain at least one file"));
        // Another offer may have opened a session while this body was read.
        if (blocked()) return refuse(409, kBlocked);
        if (!utils_.getStateOrNull()) return refuse(500, kInvalidState);

        const SettingsState settings = services_.settings();
        QString destination;
        if (settings.destination) destination = *settings.destination;
        else if (auto fallback = getDefaultDestinationDirectory()) destination = *fallback;
        else {
            receiveControllerLog.warning(QStringLiteral("No destination folder"), fallback.error().message);
            return ex->respond(HttpResponse::text(500, "Internal Server Error"));
        }

        const QString sessionId = newRandomId();
        receiveControllerLog.info(QStringLiteral("Session Id: ***"));
        receiveControllerLog.info(QStringLiteral("Destination Directory: ") + destination);
        auto channel = std::make_shared<AnswerChannel>();

        ReceiveSessionState session;
        session.sessionId = sessionId;
        session.status = SessionStatus::waiting;
        session.sender = offer->info.toDevice(ex->request().peerAddress, own.port, own.https);
        session.files = std::move(offer.value().files);
        session.destinationDirectory = destination;
        session.saveToGallery = checkPlatformIsMobile() && settings.saveToGallery && !session.containsDirectories();
        session.responseHandler = channel;
        const bool isMessage = session.message().has_value();
        const bool ownDevice = ownDeviceProven(*ex, session.sender);

        std::shared_ptr<AnswerChannel> replaced;
        std::optional<QString> replacedId;
        withdrawAccepted();  // the cancelled session it replaces let nothing in already
        utils_.setState([&](std::optional<ServerState> state) {
            if (state->session) {
                replaced = state->session->responseHandler;
                replacedId = state->session->sessionId;
            }
            state->session = std::move(session);
            return state;
        });
        if (replaced) replaced->abandon();  // the offer of the cancelled session it replaces
        // Nothing of the cancelled session stays behind, or offers repeated by a peer would pile up.
        if (replacedId) services_.progress->removeSession(*replacedId);

        if ((settings.quickSave && !isMessage) || ownDevice) {
            FileSelection all;
            if (const ReceiveSessionState* opened = sessionWithId(sessionId)) {
                all.reserve(opened->files.size());
                for (const auto& [id, file] : opened->files) all.emplace_back(id, file.file.fileName);
            }
            return answerOffer(ex, sessionId, std::move(all), false, true);
        }
        channel->listen([this, ex, sessionId](std::optional<FileSelection> answer, bool abandoned) {
            answerOffer(ex, sessionId, std::move(answer), abandoned, false);
        });
        screens_.offerWaiting();
    }, offerDecodePool());
}

void ReceiveController::answerOffer(const ExchangePtr& ex, const QString& sessionId, std::optional<FileSelection> answer,
                                    bool abandoned, bool acceptedAtOnce) {
    if (abandoned || !sessionWithId(sessionId)) return ServerUtils::responseMessage(*ex, 500, kInvalidState);
    if (!answer) {
        closeSession();
        return ServerUtils::responseMessage(*ex, 403, QStringLiteral("File request declined by recipient"));
    }
    if (answer->empty()) {
        closeSession();
        return ServerUtils::responseJson(*ex, 204);
    }
    QHash<QString, QString> chosenNames;
    for (const auto& [id, name] : *answer) chosenNames.insert(id, name);
    updateSession(sessionId, [&](ReceiveSessionState& session) {
        session.files = session.files.withEach([&](const QString& id, ReceivingFile& file) {
            const auto chosen = chosenNames.constFind(id);
            const bool accepted = chosen != chosenNames.constEnd();
            file.status = accepted ? FileStatus::queue : FileStatus::skipped;
            file.token = accepted ? std::optional(newRandomId()) : std::nullopt;
            file.desiredName = accepted ? std::optional(*chosen) : std::nullopt;
            file.path.reset();
            file.error.reset();
            file.savedToGallery = false;
        });
        session.status = SessionStatus::sending;
        session.responseHandler.reset();
    });
    publishAccepted(sessionId);
    idleWatch_.watch(sessionId);
    if (acceptedAtOnce) screens_.acceptedAtOnce(sessionId);

    PrepareUploadResponseDto response;
    response.sessionId = sessionId;
    for (const auto& [id, file] : sessionWithId(sessionId)->files)
        if (file.token) response.files.emplace_back(id, *file.token);
    ServerUtils::responseJsonText(*ex, 200, response.toJsonBytes());
}

void ReceiveController::uploadHandler(const ExchangePtr& ex) {
    applyWaitingReports();  // a token spent on the server thread is gone here too
    const HttpRequest& request = ex->request();
    const auto& state = utils_.getStateOrNull();
    if (!state || !state->session) return ServerUtils::responseMessage(*ex, 409, QStringLiteral("No session"));
    const ReceiveSessionState& session = *state->session;
    if (request.peerAddress != session.sender.ip) {
        receiveControllerLog.warning(QStringLiteral("Invalid ip address: %1 (expected: %2)").arg(request.peerAddress, session.sender.ip));
        return ServerUtils::responseMessage(*ex, 403, QStringLiteral("Invalid IP address: ") + request.peerAddress);
    }
    if (session.status != SessionStatus::sending) {
        receiveControllerLog.warning(QStringLiteral("Wrong state: %1 (expected: %2)").arg(toString(session.status), toString(SessionStatus::sending)));
        return ServerUtils::responseMessage(*ex, 409, QStringLiteral("Recipient is in wrong state"));
    }
    const auto fileId = request.queryValue(QStringLiteral("fileId"));
    const auto token = request.queryValue(QStringLiteral("token"));
    const auto givenSessionId = request.queryValue(QStringLiteral("sessionId"));
    if (!fileId || !token || !givenSessionId) {
        receiveControllerLog.warning(QStringLiteral("Missing parameters: fileId=%1, token=%2, sessionId=%3")
                        .arg(peerText(orNull(fileId)), maskedOrNull(token), maskedOrNull(givenSessionId)));
        return ServerUtils::responseMessage(*ex, 400, QStringLiteral("Missing parameters"));
    }
    if (*givenSessionId != session.sessionId) {
        receiveControllerLog.warning(QStringLiteral("Wrong session id: *** (expected: ***)"));
        return ServerUtils::responseMessage(*ex, 403, QStringLiteral("Invalid session id"));
    }
    const ReceivingFile* file = session.file(*fileId);
    if (!file || file->token != token || !gate_->claim(session.sessionId, *fileId)) {
        const QString shown = peerText(*fileId);
        receiveControllerLog.warning(QStringLiteral("Wrong fileId: %1 (expected: %2)").arg(shown, file ? shown : QStringLiteral("null")));
        return ServerUtils::responseMessage(*ex, 403, QStringLiteral("Invalid token"));
    }

    const QString sessionId = session.sessionId;
    idleWatch_.moved();
    const FileDto offered = file->file;
    // What a file the sender is told is saved is written down with, should the session be gone by then.
    const auto accepted = std::make_shared<const AcceptedUpload>(AcceptedUpload{*file, session.sender, newRandomId()});
    const QString desiredName = file->desiredName.value_or(offered.fileName);
    const QString destination = session.destinationDirectory;
    if (!session.startTime) updateSession(sessionId, [](ReceiveSessionState& s) { s.startTime = nowMs(); });
    changeFile(sessionId, *fileId, [](ReceivingFile& f) {
        f.status = FileStatus::sending;
        f.token.reset();  // one upload per token
    });

    // A body that says it is longer or shorter than the file the user accepted is refused before
    // anything is written; one without a length is held to the offered size as it arrives.
    const auto offeredBytes = static_cast<std::uint64_t>(std::max<qint64>(offered.size, 0));
    if (request.contentLength && *request.contentLength != offeredBytes) {
        const QString wrongLength = QStringLiteral("The body of %1 bytes is %2 than the %3 bytes offered")
                                        .arg(*request.contentLength)
                                        .arg(*request.contentLength > offeredBytes ? QStringLiteral("longer")
                                                                                   : QStringLiteral("shorter"))
                                        .arg(offered.size);
        receiveControllerLog.severe(QStringLiteral("Failed to save file"), wrongLength);
        failFile(sessionId, *fileId, Error{wrongLength});
        return completeUpload(ex, sessionId, *fileId);
    }

    SaveFileOptions options;
    options.lastModifiedMilli = offered.lastModifiedMilli;
    options.expectedBytes = offered.size;
    if (offered.size > 0) {
        options.onProgress = [this, sessionId, id = *fileId, size = offered.size](qint64 written) {
            idleWatch_.moved();
            if (sessionWithId(sessionId))
                services_.progress->setProgress(sessionId, id, static_cast<double>(written) / static_cast<double>(size));
        };
    }
    options.onCreated = [offeredName = offered.fileName](const QString& path) {
        receiveControllerLog.info(QStringLiteral("Saving %1 to %2").arg(peerText(offeredName), peerText(path)));
    };
    auto answer = std::make_shared<UploadAnswer>(ex);
    options.onPlaced = [answer] { answer->answerPlaced(); };
    // The file is made and written on the disk thread; a name that cannot be saved fails the body.
    auto sink = std::make_shared<ReceivedFileSink>(destinationFor(sessionId, destination), desiredName,
                                                   std::move(options), this);
    uploadsInFlight_.emplace(ex.get(), UploadInFlight{ex, answer});
    // With no file left to begin, any upload still arriving may be the session's last, whose answer
    // waits for the session to end: that the disk thread cannot know, so it answers none of them.
    if (const ReceiveSessionState* current = sessionWithId(sessionId); current && current->files.queuedCount() == 0)
        withdrawUploadAnswers();
    ex->streamBody(sink, [this, ex, sessionId, id = *fileId, sink, accepted, answer, name = offered.fileName](Status saved) {
        if (!saved) logFailedUpload(sessionId, name, saved.error().message, sink->bodyCut());
        finishUpload(ex, sessionId, id, saved, *sink, *accepted, *answer);
    });
}

void ReceiveController::finishUpload(const ExchangePtr& ex, const QString& sessionId, const QString& fileId, Status saved,
                                     const ReceivedFileSink& sink, const AcceptedUpload& accepted, UploadAnswer& answer) {
    const QString& recordId = accepted.recordId;
    uploadsInFlight_.erase(ex.get());
    applyWaitingReports();  // counted before this file, which may be the session's last
    idleWatch_.moved();
    // Only a file in place is answered on the disk thread, and only while its session wanted it.
    const bool answeredOnDisk = !answer.take();
    if (!saved) {
        failFile(sessionId, fileId, saved.error());
        if (isNoSpaceFailure(saved.error())) tellOfFullDisk(sessionId);
        return completeUpload(ex, sessionId, fileId);
    }
    const ReceiveSessionState* current = sessionWithId(sessionId);
    const ReceivingFile* written = current ? current->file(fileId) : nullptr;
    // A file the sender was told is saved counts as received, even when its session was cancelled
    // since; one whose session was closed meanwhile has no session to count it in, but its history
    // row is written all the same.
    if (!written && answeredOnDisk) {
        ++recordsInFlight_[sessionId];
        return recordSaved(sessionId, fileId, accepted.file, sink.path(), accepted.sender, recordId);
    }
    // Any other file the session no longer wants is answered as refused and does not stay; the
    // share of it that arrived is still shown.
    if (!written || (!answeredOnDisk && current->status != SessionStatus::sending)) {
        if (written && written->file.size > 0)
            services_.progress->setProgress(sessionId, fileId,
                                            static_cast<double>(sink.written()) / static_cast<double>(written->file.size));
        discardReceivedFile(sink.path());
        ServerUtils::responseMessage(*ex, 500, kInvalidState);
        return;
    }
    // Copies, not pointers: the change below replaces the session, and a watcher may close it.
    const ReceivingFile file = *written;
    const Device sender = current->sender;
    const QString path = sink.path();

    changeFile(sessionId, fileId, [&](ReceivingFile& f) {
        f.status = FileStatus::finished;
        f.path = path;
        f.savedToGallery = false;
        f.error.reset();
    });
    // The upload is answered once its file is in place; its history row is written meanwhile, and
    // the session ends only when every row of it is written (a row that fails still fails its file).
    // Answered first: without a history the row's outcome comes at once and may end the session.
    ++recordsInFlight_[sessionId];
    completeUpload(ex, sessionId, fileId, answeredOnDisk);
    recordSaved(sessionId, fileId, file, path, sender, recordId);
}

void ReceiveController::recordSaved(const QString& sessionId, const QString& fileId, const ReceivingFile& file,
                                    const QString& path, const Device& sender, const QString& recordId) {
    records_.recordFile(file, path, sender, recordId, [this, sessionId, fileId, offeredName = file.file.fileName](Status recorded) {
        if (--recordsInFlight_[sessionId] == 0) recordsInFlight_.remove(sessionId);
        if (!recorded) {
            receiveControllerLog.severe(QStringLiteral("Failed to save file"), recorded.error().message);
            failFile(sessionId, fileId, recorded.error());
        } else {
            receiveControllerLog.info(QStringLiteral("Saved %1.").arg(peerText(offeredName)));
        }
        endSessionWhenDone(sessionId);
    });
}

// A cancel from either side is someone's choice: the upload it cuts is no failure of this device.
// The sender cuts its upload before its cancel notice arrives, so a body cut while the session runs
// is judged once the notice has had time to come.
void ReceiveController::logFailedUpload(const QString& sessionId, const QString& fileName, const QString& error,
                                        bool bodyCut) {
    const auto log = [this, sessionId, name = peerText(fileName), error = peerText(error)] {
        const ReceiveSessionState* session = sessionWithId(sessionId);
        if (!session || session->status == SessionStatus::canceledBySender)
            receiveControllerLog.info(QStringLiteral("Receiving %1 stopped: the transfer was canceled").arg(name), error);
        else
            receiveControllerLog.warning(QStringLiteral("The sender stopped sending %1 before its end").arg(name), error);
    };
    if (!bodyCut) return receiveControllerLog.severe(QStringLiteral("Failed to save file"), peerText(error));
    const ReceiveSessionState* session = sessionWithId(sessionId);
    if (session && session->status == SessionStatus::sending) QTimer::singleShot(kCancelNoticeWait, this, log);
    else log();
}

void ReceiveController::failFile(const QString& sessionId, const QString& fileId, const Error& error) {
    changeFile(sessionId, fileId, [&](ReceivingFile& f) {
        f.status = FileStatus::failed;
        f.error = error;
        f.path.reset();
        f.savedToGallery = false;
    });
}

void ReceiveController::tellOfFullDisk(const QString& sessionId) {
    if (diskFullToldFor_ == sessionId) return;
    diskFullToldFor_ = sessionId;
    if (services_.tellUser) services_.tellUser(t().progressPage.diskFull());
}

void ReceiveController::completeUpload(const ExchangePtr& ex, const QString& sessionId, const QString& fileId,
                                      bool answeredOnDisk) {
    // A file that failed keeps the share that arrived: counted as whole, a cancelled upload would
    // fill the bar and the totals.
    if (const ReceiveSessionState* session = sessionWithId(sessionId)) {
        const ReceivingFile* file = session->file(fileId);
        if (file && file->status == FileStatus::finished) services_.progress->setProgress(sessionId, fileId, 1.0);
    }
    endSessionWhenDone(sessionId);
    if (answeredOnDisk) return;
    // Looked up again: a watcher of any change may have closed the session.
    const ReceiveSessionState* session = sessionWithId(sessionId);
    const ReceivingFile* file = session ? session->file(fileId) : nullptr;
    const bool inPlace = file && file->status == FileStatus::finished;
    // Every file done and the session not ended means history rows are still being written: the
    // answer waits for the end, so that a sender told of its last file finds the server free for
    // its next offer.
    if (session && session->status == SessionStatus::sending && session->files.doneCount() == session->files.size())
        return answersAtEnd_.push_back({ex, inPlace});
    answerUpload(*ex, inPlace);
}

void ReceiveController::giveAnswersAtEnd() {
    for (const AnswerAtEnd& held : std::exchange(answersAtEnd_, {})) answerUpload(*held.exchange, held.inPlace);
}

void ReceiveController::endSessionWhenDone(const QString& sessionId) {
    // Each step looks the session up again: a watcher of any change may have closed it.
    const auto complete = [this, &sessionId] {
        const ReceiveSessionState* session = sessionWithId(sessionId);
        return session && session->status == SessionStatus::sending &&
               session->files.doneCount() == session->files.size() && !recordsInFlight_.contains(sessionId);
    };
    if (!complete()) return;
    withdrawAccepted();  // every token is spent: what it reports ends the session here, or there
    if (complete()) {
        const ReceiveSessionState* session = sessionWithId(sessionId);
        const bool anyFailed = session->files.failedCount() > 0;
        idleWatch_.stop();
        updateSession(sessionId, [&](ReceiveSessionState& s) {
            s.status = anyFailed ? SessionStatus::finishedWithErrors : SessionStatus::finished;
            s.endTime = nowMs();
        });
        if (const ReceiveSessionState* finished = sessionWithId(sessionId)) {
            const ReceiveSessionState ended = *finished;  // a cheap copy: its files share their storage
            records_.recordSession(ended);
            if (!ended.message())
                screens_.sessionComplete([this, sessionId] { return sessionWithId(sessionId) != nullptr; }, [this] { closeSession(); });
        }
        receiveControllerLog.info(QStringLiteral("Received all files."));
        giveAnswersAtEnd();
    }
}

void ReceiveController::cancelHandler(const ExchangePtr& ex) {
    applyWaitingReports();
    const auto& state = utils_.getStateOrNull();
    const QString peer = ex->request().peerAddress;
    const auto querySessionId = ex->request().queryValue(QStringLiteral("sessionId"));
    if (!state || !state->session) {
        if (querySessionId && services_.cancelSendSessionByReceiver &&
            services_.cancelSendSessionByReceiver(*querySessionId, peer))
            return ServerUtils::responseJson(*ex, 200);
        return ServerUtils::responseMessage(*ex, 403, QStringLiteral("No permission"));
    }
    const ReceiveSessionState& session = *state->session;
    if (peer != session.sender.ip) return ServerUtils::responseMessage(*ex, 403, QStringLiteral("No permission"));
    if (session.status == SessionStatus::waiting) {
        cancelBySender();
        return ServerUtils::responseJson(*ex, 200);
    }
    if (querySessionId != session.sessionId || session.status != SessionStatus::sending)
        return ServerUtils::responseMessage(*ex, 403, QStringLiteral("No permission"));
    cancelBySender();
    ServerUtils::responseJson(*ex, 200);
}

void ReceiveController::cancelBySender() {
    withdrawAccepted();  // before the status changes: no upload slips in after the cancel
    const auto& state = utils_.getStateOrNull();
    // What was counted in may have ended the session meanwhile.
    if (!state || !state->session ||
        (state->session->status != SessionStatus::waiting && state->session->status != SessionStatus::sending))
        return;
    std::shared_ptr<AnswerChannel> waiting;
    if (state->session->status == SessionStatus::waiting) {
        waiting = state->session->responseHandler;
        screens_.offerWithdrawn();
    }
    withdrawUploadAnswers();
    giveAnswersAtEnd();
    idleWatch_.stop();
    utils_.setState([](std::optional<ServerState> s) {
        if (s && s->session) {
            s->session->status = SessionStatus::canceledBySender;
            s->session->endTime = nowMs();
            s->session->responseHandler.reset();
        }
        return s;
    });
    // The withdrawn offer's request is answered now: left open, it would wait for the next session.
    if (waiting) waiting->abandon();
}

void ReceiveController::endIdleSession(const QString& sessionId) {
    withdrawAccepted();
    const ReceiveSessionState* session = sessionWithId(sessionId);
    if (!session || session->status != SessionStatus::sending) return;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(services_.senderIdleLimit).count();
    const Error reason{QStringLiteral("The sender sent nothing for %1 s").arg(seconds), ErrorKind::timeout};
    receiveControllerLog.warning(reason.message + QStringLiteral(": the session ends as failed"));
    // Its files' answers are not waited for: the sender is told below and the uploads are cut.
    withdrawUploadAnswers();
    updateSession(sessionId, [&](ReceiveSessionState& s) {
        s.files = s.files.withEach([&](const QString&, ReceivingFile& file) {
            if (file.status != FileStatus::queue && file.status != FileStatus::sending) return;
            file.status = FileStatus::failed;
            file.token.reset();
            file.error = reason;
        });
        s.status = SessionStatus::finishedWithErrors;
        s.endTime = nowMs();
    });
    cancelSession();
    screens_.senderIdle(sessionId);
}

void ReceiveController::showHandler(const ExchangePtr& ex, const Own& own) {
    if (ex->request().queryValue(QStringLiteral("token")) == own.showToken && checkPlatformIsDesktop()) {
        screens_.showWindow();
        return ServerUtils::responseJson(*ex, 200);
    }
    ServerUtils::responseMessage(*ex, 403, QStringLiteral("Invalid token"));
}

void ReceiveController::acceptFileRequest(const FileSelection& selection) {
    const auto& state = utils_.getStateOrNull();
    if (!state || !state->session || !state->session->responseHandler) return;
    auto channel = state->session->responseHandler;
    channel->answer(selection);
}

void ReceiveController::declineFileRequest() {
    const auto& state = utils_.getStateOrNull();
    if (!state || !state->session || !state->session->responseHandler) return;
    auto channel = state->session->responseHandler;
    channel->answer(std::nullopt);
}

void ReceiveController::closeSession() {
    withdrawAccepted();
    const auto& state = utils_.getStateOrNull();
    if (!state || !state->session) return;
    const QString sessionId = state->session->sessionId;
    auto waiting = state->session->responseHandler;
    idleWatch_.stop();
    giveAnswersAtEnd();
    utils_.setState([](std::optional<ServerState> s) {
        if (s) s->session.reset();
        return s;
    });
    services_.progress->removeSession(sessionId);
    if (waiting) waiting->abandon();  // an offer still waiting is answered, never left hanging
    cutUploadsInFlight();
    destination_.reset();  // the folder is not held open (a drive can be unmounted) once its uploads end
    returnFreedMemorySoon(this);
}

void ReceiveController::withdrawUploadAnswers() {
    for (const auto& [key, upload] : uploadsInFlight_) upload.answer->take();
}

// A closed session takes no more bytes: each upload still arriving loses its connection, and its
// sink removes what it wrote. Files already complete stay.
void ReceiveController::cutUploadsInFlight() {
    withdrawUploadAnswers();
    const auto uploads = std::exchange(uploadsInFlight_, {});
    for (const auto& [key, upload] : uploads)
        if (const auto exchange = upload.exchange.lock()) exchange->abort();
}

void ReceiveController::cancelSession() {
    const auto& state = utils_.getStateOrNull();
    if (!state || !state->session) return;
    if (services_.notifySenderCancel) services_.notifySenderCancel(state->session->sender, state->session->sessionId);
    closeSession();
}

void ReceiveController::setSessionSaveToGallery(bool value) {
    const auto& state = utils_.getStateOrNull();
    if (!state || !state->session) return;
    updateSession(state->session->sessionId, [value](ReceiveSessionState& s) { s.saveToGallery = value; });
}

void ReceiveController::setSessionDestinationDir(const QString& folder) {
    const auto& state = utils_.getStateOrNull();
    if (!state || !state->session) return;
    QString normalized = folder;
    normalized.replace(u'\\', u'/');
    const QString sessionId = state->session->sessionId;
    updateSession(sessionId, [&](ReceiveSessionState& s) { s.destinationDirectory = normalized; });
    // The files still to come go to the new folder, whichever thread takes them.
    if (accepted_ && accepted_->sessionId == sessionId) {
        auto moved = std::make_shared<AcceptedSession>(*accepted_);
        moved->destination = destinationFor(sessionId, normalized);
        accepted_ = moved;
        gate_->publish(accepted_);
    }
}

}  // namespace qm
