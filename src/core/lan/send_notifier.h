#pragma once

#include "core/foundation/future.h"
#include "core/foundation/notifier.h"
#include "core/foundation/platform.h"
#include "core/foundation/result.h"
#include "core/lan/api_route.h"
#include "core/lan/cross_file.h"
#include "core/lan/send_history_notifier.h"
#include "core/foundation/send_mode.h"
#include "core/lan/send_run.h"
#include "core/lan/send_session_state.h"
#include "core/net/dio_collection.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace qm {

class CloudDevicesNotifier;
class ImFileMsgProvider;
class ImMsgProvider;
class ProgressNotifier;
class SelectedSendingFilesNotifier;
class SendScreens;
class UserProvider;

// What the send sessions read and call. Every member is used on the application thread.
struct SendServices {
    std::function<Device()> ownDevice;      // this device as offers describe it
    std::function<DioCollection()> clients;  // the HTTP clients of the moment
    std::function<SendMode()> sendMode;
    std::function<void(const Device&)> peerGone;  // the peer's server could not be reached
    ProgressNotifier* progress = nullptr;
    SendHistoryNotifier* history = nullptr;
    SelectedSendingFilesNotifier* selection = nullptr;
    SendScreens* screens = nullptr;
    const UserProvider* user = nullptr;
    const CloudDevicesNotifier* cloudDevices = nullptr;
    ImFileMsgProvider* fileMessages = nullptr;
    ImMsgProvider* messages = nullptr;
    bool desktop = checkPlatformIsDesktop();
};

// The outgoing sessions: each offers its files to one peer, waits for the answer, then uploads
// the accepted files one after another. Several sessions may run at once, each under its own
// local id. Application thread only.
class SendNotifier : public Notifier<SendSessions> {
public:
    explicit SendNotifier(SendServices services, QObject* parent = nullptr);
    ~SendNotifier() override;

    // Completes when the session has ended its uploads, or earlier when it ended before
    // uploading; fails only when its history or local records could not be written.
    Future<Status> startSession(const std::vector<CrossFile>& files, const Device& target);
    // The sender gives the session up: nothing more is sent, the peer is told (best effort) and
    // the session is removed. Completes when the peer has answered or given up.
    // Takes the id by value: a caller may pass the id held in the session this call removes.
    Future<Status> cancelSession(QString sessionId);
    // The peer gave the session up: the running upload is aborted and no further file is sent.
    void cancelSessionByReceiver(const QString& sessionId);
    // The same, found by the peer's session id and the address the notice came from; false when
    // no sending session matches.
    bool cancelSessionByRemote(const QString& remoteSessionId, const QString& peerAddress);
    // Removes the session; a finished one also resets the selection and closes its screen.
    void closeSession(const QString& sessionId);

private:
    void updateSession(const QString& sessionId, const std::function<void(SendSessionState&)>& change);
    void withFileStatus(const QString& sessionId, size_t index, FileStatus status, std::optional<Error> error);
    void removeSession(const QString& sessionId);
    const SendSessionState* session(const QString& sessionId) const;

    void routeUrl(ApiRoute route, const Device& device, std::optional<UrlQuery> query,
                  std::function<void(const QString&)> done);
    void offer(const std::shared_ptr<SendRun>& run);
    void onOfferAnswered(const std::shared_ptr<SendRun>& run, const ClientResult& result);
    void acceptTokens(const std::shared_ptr<SendRun>& run, const FileTokenMap& tokens);
    void uploadNext(const std::shared_ptr<SendRun>& run);
    // Records the files without a token from the next file on, up to `limit`; true when the
    // session still sends and the next file holds a token or is at `limit`.
    bool passSkipped(const std::shared_ptr<SendRun>& run, std::size_t limit);
    UrlQuery uploadQuery(const std::shared_ptr<SendRun>& run, const SendingFile& file);
    ClientRequest uploadRequest(const std::shared_ptr<SendRun>& run, const SendingFile& file, const QString& url);
    // Hands the accepted files from the next one on to the client thread.
    void queueUploads(const std::shared_ptr<SendRun>& run);
    // The uploads of the next accepted files, at most `most`, queued on `run` as they are made.
    std::vector<ClientRequest> nextUploads(const std::shared_ptr<SendRun>& run, std::size_t most);
    void startUploads(const std::shared_ptr<SendRun>& run, const std::shared_ptr<SendCancelHandle>& handle,
                      HttpClient::RequestSource requests);
    void fileBegins(const std::shared_ptr<SendRun>& run, std::size_t index, const SendingFile& file);
    void onUploadReports(const std::shared_ptr<SendRun>& run, std::vector<SequenceReport> reports);
    struct FileChange {
        std::size_t index;
        FileStatus status;
        std::optional<Error> error;
    };
    void uploadEnded(const std::shared_ptr<SendRun>& run, std::size_t index, const std::shared_ptr<const SendingFile>& file,
                     const ClientResult& result, std::vector<FileChange>& changes);
    // How a failed upload ended: cancelled when either side gave the session up, else failed.
    SendOutcome outcomeOfFailure(const std::shared_ptr<SendRun>& run, const HttpFailure& failure);
    // Logs, settles in the pending-send list and records an upload that did not deliver its file.
    void settleFailedUpload(const std::shared_ptr<SendRun>& run, std::size_t index,
                            const std::shared_ptr<const SendingFile>& file, SendOutcome outcome, const Error& error,
                            const QDateTime& at);
    void writeRecords(const std::shared_ptr<SendRun>& run, size_t index, const std::shared_ptr<const SendingFile>& attempted,
                      SendOutcome outcome, const QDateTime& at);
    void onHistoryRecorded(const std::shared_ptr<SendRun>& run, size_t index, const SendingFile& attempted,
                           Result<std::optional<SendHistoryEntry>> recorded);
    void recordWritten(const std::shared_ptr<SendRun>& run);
    void finishUploads(const std::shared_ptr<SendRun>& run);
    void recordCloudMessage(const std::shared_ptr<SendRun>& run);
    void closeTransferScreen();
    // The pending-send list follows each file: a delivered one leaves it, one that was not keeps
    // its place marked with why.
    void settleInSelection(const SendingFile& file, SendOutcome outcome);
    // Every file of the session still waiting or on its way stays, marked `why`; the files the
    // receiver did not accept are marked skipped.
    void holdBackUndelivered(const QString& sessionId, SendOutcome why);

    SendServices services_;
};

}  // namespace qm
