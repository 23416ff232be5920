#pragma once

#include "core/lan/info_card.h"
#include "core/lan/offer_slot.h"
#include "core/lan/receive_records.h"
#include "core/lan/receive_screen_handoffs.h"
#include "core/lan/receive_services.h"
#include "core/lan/receive_session.h"
#include "core/lan/sender_idle_watch.h"
#include "core/lan/server_utils.h"
#include "core/lan/upload_gate.h"
#include "core/net/http_router.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace qm {

class ReceivedFileSink;
class ReceiveDestination;
class UploadAnswer;

// The receiving side of the transfer protocol: info, register, prepare-upload, upload, cancel
// and show. The session lives in the server state; the controller only knows the uploads still
// streaming, so that closing the session cuts them. Every handler
// remembers the session it serves and, after each wait, acts only while that session is current.
// What is written down goes through `ReceiveRecords`, what the user sees through
// `ReceiveScreenHandoffs`. What an accepted session lets in is published to an `UploadGate`, so
// that small uploads are taken on the server and disk threads (small_upload.h); their reports
// come back in batches and change the session like the uploads taken here.
class ReceiveController : public QObject {
public:
    // What the start of the server fixes for its routes.
    struct Own {
        QString alias;
        QString fingerprint;
        bool https = false;
        int port = 0;
        QString showToken;
    };

    ReceiveController(ServerUtils& utils, ReceiveServices& services);

    void installRoutes(HttpRouter& router, const Own& own);

    void acceptFileRequest(const FileSelection& selection);
    void declineFileRequest();
    void closeSession();
    void cancelSession();
    void setSessionSaveToGallery(bool value);
    void setSessionDestinationDir(const QString& folder);
    // The server stops: its session goes with the state, and nothing more is let in.
    void serverStopping();

private:
    using ExchangePtr = std::shared_ptr<HttpExchange>;

    void infoHandler(const ExchangePtr& exchange, const Own& own);
    void registerHandler(const ExchangePtr& exchange, const Own& own);
    void prepareUploadHandler(const ExchangePtr& exchange, const Own& own);
    void uploadHandler(const ExchangePtr& exchange);
    void cancelHandler(const ExchangePtr& exchange);
    void showHandler(const ExchangePtr& exchange, const Own& own);

    // An upload as its file was accepted, and the id of its history row.
    struct AcceptedUpload {
        ReceivingFile file;
        Device sender;
        QString recordId;
    };

    void answerOffer(const ExchangePtr& exchange, const QString& sessionId, std::optional<FileSelection> answer,
                     bool abandoned, bool acceptedAtOnce);
    void finishUpload(const ExchangePtr& exchange, const QString& sessionId, const QString& fileId, Status saved,
                      const ReceivedFileSink& sink, const AcceptedUpload& accepted, UploadAnswer& answer);
    void failFile(const QString& sessionId, const QString& fileId, const Error& error);
    // A file could not be saved for want of space: the user hears it once a session, wherever the window is.
    void tellOfFullDisk(const QString& sessionId);
    void logFailedUpload(const QString& sessionId, const QString& fileName, const QString& error, bool bodyCut);
    // Counts the file's outcome in; answers the upload unless the disk thread has (`answeredOnDisk`).
    void completeUpload(const ExchangePtr& exchange, const QString& sessionId, const QString& fileId,
                        bool answeredOnDisk = false);
    // Gives the answers kept for the session's end.
    void giveAnswersAtEnd();
    // Finishes the session once every file is done and every history row of it is written.
    void endSessionWhenDone(const QString& sessionId);
    void cancelBySender();
    // The sender of the session moved no byte for the idle limit: its unfinished files fail, the
    // sender is told, and the session closes so that the next offer finds the server free.
    void endIdleSession(const QString& sessionId);
    // The session wants none of the files still arriving: their answers wait for their outcomes.
    void withdrawUploadAnswers();
    void cutUploadsInFlight();
    bool ownDeviceProven(const HttpExchange& exchange, const Device& sender) const;

    // What the session with `sessionId` accepted, published for the server and disk threads.
    void publishAccepted(const QString& sessionId);
    // Nothing more is let in without the application thread; what was is counted in first.
    void withdrawAccepted();
    // Applies what the gate reports of the uploads taken without this thread, in one change of
    // the session per batch; uploads of a session gone are answered as refused.
    void applyReports(std::vector<UploadReport> reports);
    void applyWaitingReports() { applyReports(gate_->take()); }
    // The history row of a saved file; the session ends only once every row of it is written.
    void recordSaved(const QString& sessionId, const QString& fileId, const ReceivingFile& file, const QString& path,
                     const Device& sender, const QString& recordId);
    // The destination of the session's files, opened once for all of them.
    std::shared_ptr<ReceiveDestination> destinationFor(const QString& sessionId, const QString& path);

    // The open session when it is the one with `sessionId`.
    const ReceiveSessionState* sessionWithId(const QString& sessionId) const;
    void updateSession(const QString& sessionId, const std::function<void(ReceiveSessionState&)>& change);
    // Changes one file of the open session with `sessionId` in place (see ServerUtils::editSession).
    void changeFile(const QString& sessionId, const QString& fileId, const std::function<void(ReceivingFile&)>& change);
    OrderedJson infoJson(const Own& own, bool withAddresses) const;
    bool webShareOn() const;
    // Builds the /info body anew for the server thread, where the services report every change of it.
    void publishInfoCard();

    ServerUtils& utils_;
    ReceiveServices& services_;
    ReceiveRecords records_;
    ReceiveScreenHandoffs screens_;
    SenderIdleWatch idleWatch_;
    OfferSlot offerSlot_;
    // The uploads whose outcomes are still to come, by their exchange.
    struct UploadInFlight {
        std::weak_ptr<HttpExchange> exchange;
        std::shared_ptr<UploadAnswer> answer;
    };
    std::map<const HttpExchange*, UploadInFlight> uploadsInFlight_;
    // History rows being written, by session id.
    QHash<QString, int> recordsInFlight_;
    // Uploads that completed the session's files while rows of it were still being written: answered
    // once it ends, is cancelled or closes, as their files were then (a row refused later fails
    // its file in the session, as for a file answered at once).
    struct AnswerAtEnd {
        ExchangePtr exchange;
        bool inPlace = false;
    };
    std::vector<AnswerAtEnd> answersAtEnd_;
    // The open session's destination folder, kept open for its files while it lasts.
    QString destinationSessionId_;
    QString diskFullToldFor_;  // the session whose full disk the user was told of
    std::shared_ptr<ReceiveDestination> destination_;
    std::shared_ptr<UploadGate> gate_;
    std::shared_ptr<const AcceptedSession> accepted_;  // what the gate holds; none while withdrawn
    std::shared_ptr<InfoCard> infoCard_ = std::make_shared<InfoCard>();
    std::optional<Own> cardOwn_;  // what the running server's routes fixed
    bool cardShowsWebShare_ = false;
    // Runs while reports are taken in batches: the disk thread wakes this thread for the first
    // report only, and later ones wait for the next batch.
    QTimer reportBatch_;
};

}  // namespace qm
