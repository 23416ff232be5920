/*
 * Takes a send session from the offer to its end through callbacks instead of a waiting loop.
 * startSession creates two objects: the published SendSessionState, which a cancel may remove at
 * any moment, and a SendRun, which the callbacks share and which outlives it. Control passes from
 * offer through onOfferAnswered and acceptTokens to uploadNext, which queues files until none is
 * left and then calls finishUploads. History writes go on beside the uploads, counted in
 * recordsInFlight, and finishUploads waits for them. Callbacks therefore look the session up again
 * by its id, and run->end completes the caller's future.
 */
#include "core/lan/send_notifier.h"

#include "core/account/user_provider.h"
#include "core/foundation/logger.h"
#include "core/foundation/random_id.h"
#include "core/lan/cancel_notice.h"
#include "core/lan/cloud_devices_notifier.h"
#include "core/lan/cloud_record_stores.h"
#include "core/lan/conversation_key.h"
#include "core/lan/human_error_message.h"
#include "core/lan/known_peer.h"
#include "core/lan/progress_notifier.h"
#include "core/lan/selected_sending_files_notifier.h"
#include "core/lan/send_history_notifier.h"
#include "core/lan/send_screens.h"
#include "core/lan/target_address.h"
#include "core/lan/transfer_dtos.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QTimer>
#include <QUuid>

#include <chrono>
#include <limits>

namespace qm {
namespace {

const Logger sendNotifierLog(QStringLiteral("Send"));

qint64 nowMillis() { return QDateTime::currentMSecsSinceEpoch(); }

// How long a receiver's cancel notice may trail the connection it cut.
constexpr std::chrono::milliseconds kCancelNoticeWait{1000};

// A peer with several addresses may be heard from one other than its main `ip`, so the whole list
// counts as the same device.
bool hasAddress(const Device& device, const QString& address) {
    return device.ip == address || (device.allIps && device.allIps->contains(address));
}

}  // namespace

SendNotifier::SendNotifier(SendServices services, QObject* parent)
    : Notifier(SendSessions{}, parent), services_(std::move(services)) {}

SendNotifier::~SendNotifier() {
    // Each session holds the handle of its present stage, the offer or the upload sequence, so
    // this stops whatever is still under way.
    for (const auto& [id, session] : state())
        if (session.cancelToken) session.cancelToken->cancel();
}

// The pointer leads into the current state and is good only until the next update; look the
// session up again afterwards. Null means the session was removed.
const SendSessionState* SendNotifier::session(const QString& sessionId) const {
    const auto it = state().find(sessionId);
    return it == state().end() ? nullptr : &it->second;
}

void SendNotifier::updateSession(const QString& sessionId, const std::function<void(SendSessionState&)>& change) {
    // Makes late callbacks harmless: a change for a session that has been cancelled and removed is
    // dropped, and the `at` below cannot throw.
    if (!session(sessionId)) return;
    update([&](SendSessions sessions) {
        change(sessions.at(sessionId));
        return sessions;
    });
}

void SendNotifier::withFileStatus(const QString& sessionId, size_t index, FileStatus status,
                                  std::optional<Error> error) {
    updateSession(sessionId, [&](SendSessionState& s) {
        s.changeFileAt(index, [&](SendingFile& file) {
            file.status = status;
            file.error = std::move(error);
        });
    });
}

void SendNotifier::removeSession(const QString& sessionId) {
    update([&](SendSessions sessions) {
        sessions.erase(sessionId);
        return sessions;
    });
    // Progress is kept outside the session state, so it has to be dropped separately.
    if (services_.progress) services_.progress->removeSession(sessionId);
}

void SendNotifier::routeUrl(ApiRoute route, const Device& device, std::optional<UrlQuery> query,
                            std::function<void(const QString&)> done) {
    // Choosing among addresses may mean asking the peer, so `done` can run after this call has
    // returned, and the session may have ended by then.
    const UrlProbe probe = [this](const QString& url, std::function<void(bool)> answered) {
        probeIsConnect(*services_.clients().probeClient, this, url, std::move(answered));
    };
    target(route, device, query, probe, std::move(done));
}

// --- offer

Future<Status> SendNotifier::startSession(const std::vector<CrossFile>& files, const Device& target) {
    std::optional<QString> preview;
    // Only a text sent alone travels as a preview within the offer. Two texts, or a text without
    // bytes in memory, are offered without one.
    if (files.size() == 1 && files.front().fileType == FileType::text && files.front().bytes)
        preview = QString::fromUtf8(*files.front().bytes);

    SendSessionState session;
    session.sessionId = newRandomId();
    session.target = target;
    session.cancelToken = std::make_shared<SendCancelHandle>();
    PrepareUploadRequestDto request;
    request.info = InfoRegisterDto::fromDevice(services_.ownDevice());
    for (const CrossFile& chosen : files) {
        SendingFile file;
        file.file = toFileDto(chosen, newRandomId(), preview, target.version == u"1.0");
        file.asset = chosen.asset;
        file.path = chosen.path;
        file.bytes = chosen.bytes;
        request.files.emplace_back(file.file.id, file.file);
        // Copied out before the next line, where make_shared moves the file while the arguments
        // are evaluated, in an order the language leaves open.
        const QString id = file.file.id;
        session.files.emplace_back(id, std::make_shared<const SendingFile>(std::move(file)));
    }
    auto [future, promise] = Future<Status>::make();
    auto run = std::make_shared<SendRun>(session.sessionId, target, request.toJsonBytes(), promise);
    // Published before the offer starts, because offer and the answer's handler find the session
    // by id; without it they would take the transfer for cancelled.
    update([&](SendSessions sessions) {
        sessions.emplace(session.sessionId, session);
        return sessions;
    });

    if (services_.screens) services_.screens->openSendPage(false, true, run->sessionId);
    offer(run);
    return future;
}

void SendNotifier::offer(const std::shared_ptr<SendRun>& run) {
    routeUrl(ApiRoute::prepareUpload, run->target, std::nullopt, [this, run](const QString& url) {
        const SendSessionState* current = session(run->sessionId);
        // The user may have cancelled while the address was being probed. A new handle, cancelled
        // at once, then takes the place of the session's, so the run still goes through the one
        // request whose callback completes the future.
        const std::shared_ptr<SendCancelHandle> handle =
            current ? current->cancelToken : std::make_shared<SendCancelHandle>();
        if (!current) handle->cancel();
        ClientRequest offer = ClientRequest::postJsonText(url, run->offer);
        offer.bounds = dio_bounds::waitsForPeerUser;  // the peer answers once its user has chosen
        handle->attach(services_.clients().transferClient->send(
            toKnownPeer(std::move(offer), run->target), this,
            [this, run](const ClientResult& result) { onOfferAnswered(run, result); }));
    });
}

void SendNotifier::onOfferAnswered(const std::shared_ptr<SendRun>& run, const ClientResult& result) {
    run->offer.clear();  // sent once: a large offer's text would otherwise stay for the whole session
    // Holds the files back first, since that reads their statuses from the session. The future
    // completes without an error all the same: the session keeps the failure, and it stays in the
    // state to show it.
    const auto endWithError = [&](const Error& error) {
        holdBackUndelivered(run->sessionId, SendOutcome::failed);
        updateSession(run->sessionId, [&](SendSessionState& s) {
            s.status = SessionStatus::finishedWithErrors;
            s.error = error;
        });
        run->end(Status());
    };

    if (!result.ok()) {
        const HttpFailure& failure = result.failure();
        if (failure.isConnectionFailure() && services_.peerGone) services_.peerGone(run->target);
        // Zero means that no response came at all, so a lost connection matches neither status
        // below.
        const int status = failure.response ? failure.response->status : 0;
        if (status == 403 || status == 409) {
            // A 403 is the receiver's own refusal, so the files count as skipped. With 409 nobody
            // chose against them, so they count as failed. Either way they stay in the
            // pending-send list, marked.
            holdBackUndelivered(run->sessionId, status == 403 ? SendOutcome::skipped : SendOutcome::failed);
            updateSession(run->sessionId, [&](SendSessionState& s) {
                s.status = status == 403 ? SessionStatus::declined : SessionStatus::recipientBusy;
            });
            run->end(Status());
            return;
        }
        return endWithError(humanError(failure));
    }

    const ClientResponse& response = result.response();
    FileTokenMap tokens;
    if (run->target.version == u"1.0") {
        // A "1.0" peer answers with the bare token map; an answer without one accepts nothing.
        const Result<OrderedJson> json = response.json();
        if (json.ok() && json->is_object()) {
            Result<FileTokenMap> read = PrepareUploadResponseDto::fromLegacyJson(*json);
            if (!read) return endWithError(read.error());
            tokens = std::move(read).value();
        }
    } else if (response.status != 204) {
        const Result<OrderedJson> json = response.json();
        if (!json) return endWithError(json.error());
        Result<PrepareUploadResponseDto> answer = PrepareUploadResponseDto::fromJson(*json);
        if (!answer) return endWithError(answer.error());
        // Stays unset for a "1.0" peer, whose answer names no session; uploadQuery then leaves
        // sessionId out of the address.
        run->remoteSessionId = answer->sessionId;
        tokens = answer->files;
    }
    // After a 204 the map is still empty, as that answer has no body to parse; acceptTokens takes
    // it for an offer from which nothing was chosen.
    acceptTokens(run, tokens);
}

void SendNotifier::acceptTokens(const std::shared_ptr<SendRun>& run, const FileTokenMap& tokens) {
    if (tokens.empty()) {
        holdBackUndelivered(run->sessionId, SendOutcome::skipped);
        // Set before closeSession, which closes the transfer screen only for a finished session.
        // No upload and no history record follows from this branch.
        updateSession(run->sessionId, [](SendSessionState& s) { s.status = SessionStatus::finished; });
        closeSession(run->sessionId);
        run->end(Status());
        return;
    }

    // Indexed once, so that matching does not search the whole token list again for every file.
    QHash<QString, QString> granted;
    for (const auto& [id, token] : tokens) granted.insert(id, token);
    updateSession(run->sessionId, [&](SendSessionState& s) {
        s.remoteSessionId = run->remoteSessionId;
        // A file without a token was turned down. Of files a, b and c with tokens for a and c, b
        // becomes skipped here, and passSkipped records it when its turn comes.
        for (std::size_t i = 0; i < s.files.size(); ++i) {
            s.changeFileAt(i, [&](SendingFile& file) {
                if (const auto token = granted.constFind(s.files[i].first); token != granted.constEnd()) file.token = *token;
                else file.status = FileStatus::skipped;
            });
        }
    });

    if (session(run->sessionId) && services_.screens) {
        const SendMode mode = services_.sendMode ? services_.sendMode() : SendMode::single;
        closeTransferScreen();
        services_.screens->openProgressPage(mode == SendMode::multiple, mode != SendMode::multiple, run->sessionId);
    }

    if (!session(run->sessionId)) {
        // Cancelled by the user while the answer was on its way.
        sendNotifierLog.info(QStringLiteral("Transfer was canceled."));
        run->end(Status());
        return;
    }
    run->stage = SendRun::Stage::uploading;
    // One id for the whole run: each file's cloud record carries it, and so does the message that
    // recordCloudMessage saves at the end.
    run->messageId = newRandomId();
    // Has to come before uploadNext: passSkipped and nextUploads go on only while the status is
    // sending, and finishUploads would take any other for a cancel.
    updateSession(run->sessionId, [](SendSessionState& s) {
        s.status = SessionStatus::sending;
        s.startTime = nowMillis();
    });
    uploadNext(run);
}

// --- uploads

void SendNotifier::uploadNext(const std::shared_ptr<SendRun>& run) {
    // The largest possible limit means none, so true is returned only at a file with a token. This
    // runs at the start and again after each upload sequence, until no file is left or the session
    // has stopped.
    if (passSkipped(run, std::numeric_limits<std::size_t>::max())) return queueUploads(run);
    finishUploads(run);
}

// Moves nextFile over files without a token, marking and recording each, and stops at `limit` or
// at a file with a token. With tokens on files 0 and 3 only, nextFile is 1 once file 0 has ended;
// the start of file 3 calls this with limit 3, which records 1 and 2 and stops. False means there
// is nothing more to send.
bool SendNotifier::passSkipped(const std::shared_ptr<SendRun>& run, std::size_t limit) {
    for (;;) {
        if (run->recordFailure) return false;
        const SendSessionState* current = session(run->sessionId);
        // A session the sender removed or the receiver cancelled sends nothing more.
        if (!current || current->status != SessionStatus::sending || run->nextFile >= current->files.size()) return false;
        const std::shared_ptr<const SendingFile>& file = current->files[run->nextFile].second;
        if (run->nextFile >= limit || file->token) return true;
        settleInSelection(*file, SendOutcome::skipped);
        // Recorded too, so the conversation shows the file the receiver turned down.
        if (services_.history) writeRecords(run, run->nextFile, file, SendOutcome::skipped, QDateTime::currentDateTime());
        ++run->nextFile;
    }
}

// The file must hold a token, which is read unchecked. queueUploads gets one from passSkipped, and
// nextUploads leaves out files without one.
UrlQuery SendNotifier::uploadQuery(const std::shared_ptr<SendRun>& run, const SendingFile& file) {
    UrlQuery query;
    if (run->remoteSessionId) query.emplace_back(QStringLiteral("sessionId"), *run->remoteSessionId);
    query.emplace_back(QStringLiteral("fileId"), file.file.id);
    query.emplace_back(QStringLiteral("token"), *file.token);
    return query;
}

// A file with a path is read from disk even when it also holds bytes; memory serves the files
// without a path.
ClientRequest SendNotifier::uploadRequest(const std::shared_ptr<SendRun>& run, const SendingFile& file, const QString& url) {
    ClientRequest request = ClientRequest::post(url);
    request.headers.emplace_back("Content-Type", file.file.lookupMime().toUtf8());
    // From disk in blocks, never whole; Content-Length is the size that was offered.
    if (file.path) request.body = FileBody{*file.path, file.file.size};
    else request.body = file.bytes.value_or(QByteArray());
    return toKnownPeer(std::move(request), run->target);
}

void SendNotifier::queueUploads(const std::shared_ptr<SendRun>& run) {
    // The next file holds a token: the files before it without one have been recorded.
    const std::size_t first = run->nextFile;
    // Read without a check, since uploadNext comes here only after passSkipped found the session
    // and a file at nextFile. The shared pointer keeps the file alive when the updates below
    // replace the state.
    const std::shared_ptr<const SendingFile> firstFile = session(run->sessionId)->files[first].second;
    // Each sequence gets a handle of its own. It is stored in the session before any request
    // starts, so cancelSession and the destructor reach this sequence and not the one before.
    const auto handle = std::make_shared<SendCancelHandle>();
    fileBegins(run, first, *firstFile);
    updateSession(run->sessionId, [&](SendSessionState& s) {
        s.changeFileAt(first, [](SendingFile& sending) {
            sending.status = FileStatus::sending;
            sending.error = std::nullopt;
        });
        s.cancelToken = handle;
    });
    // Reports number the requests of a sequence from 0, so the bookkeeping that maps them to files
    // starts over with each one.
    run->queued.clear();
    run->queuedFrom = 0;

    // A device with several addresses gets its files one at a time, each to the address that
    // answers at its turn; one with a single address gets the rest of the session's accepted
    // files, a chunk at a time as the client thread asks for them.
    if (run->target.hasMultiIPs()) {
        // One file per sequence: when it is over, onUploadReports calls uploadNext, which comes
        // back here and probes the addresses again for the next file.
        run->queued.emplace_back(first, firstFile);
        routeUrl(ApiRoute::upload, run->target, uploadQuery(run, *firstFile), [this, run, handle, firstFile](const QString& url) {
            startUploads(run, handle, [request = uploadRequest(run, *firstFile, url)](std::size_t) {
                return std::vector<ClientRequest>{request};
            });
        });
        return;
    }
    // Runs ahead of nextFile: handOver is how far requests have been given to the client, nextFile
    // how far the reports have come.
    run->handOver = first;
    startUploads(run, handle, [this, run](std::size_t most) { return nextUploads(run, most); });
}

std::vector<ClientRequest> SendNotifier::nextUploads(const std::shared_ptr<SendRun>& run, std::size_t most) {
    std::vector<ClientRequest> requests;
    const SendSessionState* current = session(run->sessionId);
    // A session the sender removed, the receiver cancelled or whose records fail hands over no more.
    if (!current || current->status != SessionStatus::sending || run->recordFailure) return requests;
    const Device& to = run->target;
    // Carries on where the last call stopped. With files 0 to 4, no token on 2 and `most` at 2,
    // the first call gives 0 and 1, the second passes over 2 and gives 3 and 4.
    for (; run->handOver < current->files.size() && requests.size() < most; ++run->handOver) {
        const std::shared_ptr<const SendingFile>& file = current->files[run->handOver].second;
        if (!file->token) continue;
        // One queue entry per request, in the same order: onUploadReports finds a report's file by
        // this position, not by its index in the session.
        run->queued.emplace_back(run->handOver, file);
        requests.push_back(uploadRequest(
            run, *file, targetDirect(ApiRoute::upload, to.ip, to.port, to.https, to.version, uploadQuery(run, *file))));
    }
    return requests;
}

void SendNotifier::startUploads(const std::shared_ptr<SendRun>& run, const std::shared_ptr<SendCancelHandle>& handle,
                                HttpClient::RequestSource requests) {
    // 409 is the receiver saying it holds no session for these files any more: the client thread
    // starts no further file, before this thread learns of it.
    const auto receiverGaveUp = [](const ClientResult& result) {
        return !result.ok() && result.failure().response && result.failure().response->status == 409;
    };
    // The run keeps the sequence too, so that a history failure can stop it without going through
    // the session's handle.
    run->uploads = services_.clients().transferClient->sendInOrder(
        std::move(requests), this, receiverGaveUp,
        [this, run](std::vector<SequenceReport> reports) { onUploadReports(run, std::move(reports)); });
    handle->attach(run->uploads);
}

void SendNotifier::fileBegins(const std::shared_ptr<SendRun>& run, std::size_t index, const SendingFile& file) {
    // Restarting the clock here holds back this file's first progress report until about 100 ms
    // have passed.
    run->nextFile = index;
    run->sinceProgress.start();
    sendNotifierLog.info(QStringLiteral("Sending ") + file.file.fileName);
}

void SendNotifier::onUploadReports(const std::shared_ptr<SendRun>& run, std::vector<SequenceReport> reports) {
    // The files' statuses change in one step per batch.
    std::vector<FileChange> changes;
    bool over = false;
    for (SequenceReport& report : reports) {
        if (report.kind == SequenceReport::Kind::over) {
            // This report belongs to no file, so it must not reach the queue lookup below. It is
            // acted on after the loop.
            over = true;
            continue;
        }
        // Ended uploads have left the front of the queue, and queuedFrom counts them: after three
        // of them, report index 4 is found at position 1. The entry is copied because pop_front
        // below destroys the original while index and file are still in use.
        const auto [index, file] = run->queued.at(report.index - run->queuedFrom);
        switch (report.kind) {
        case SequenceReport::Kind::started:
            if (report.index == 0) break;  // shown as sending when the queue was handed over
            // Records the files without a token that lie between the last upload and this one, so
            // the history keeps the order of the offer.
            passSkipped(run, index);
            fileBegins(run, index, *file);
            changes.push_back({index, FileStatus::sending, std::nullopt});
            break;
        case SequenceReport::Kind::progress:
            // Passes on a step only when at least 100 ms have gone by, to spare the listeners, and
            // ignores a total that is not positive, by which the fraction could not be formed.
            if (run->sinceProgress.elapsed() <= 99 || report.progress.sendTotal <= 0) break;
            run->sinceProgress.restart();
            if (session(run->sessionId) && services_.progress)
                services_.progress->setProgress(run->sessionId, file->file.id,
                                                static_cast<double>(report.progress.sent) / report.progress.sendTotal);
            break;
        case SequenceReport::Kind::ended:
            uploadEnded(run, index, file, *report.result, changes);
            run->queued.pop_front();  // uploads end in order
            ++run->queuedFrom;
            break;
        case SequenceReport::Kind::over: break;
        }
    }
    // Applied before the end of the sequence is handled, because uploadNext may close the session.
    if (!changes.empty()) {
        updateSession(run->sessionId, [&](SendSessionState& s) {
            for (const FileChange& change : changes) {
                s.changeFileAt(change.index, [&](SendingFile& sending) {
                    sending.status = change.status;
                    sending.error = change.error;
                });
            }
        });
    }
    if (over) {
        // Dropped first, so a history failure that arrives between two sequences does not try to
        // stop one that has ended.
        run->uploads.reset();
        uploadNext(run);
    }
}

// Settles one upload in one of three ways: delivered, failed with the reason known, or cut off
// without a response, where the reason is decided later. All three move nextFile past the file, so
// passSkipped goes on behind it.
void SendNotifier::uploadEnded(const std::shared_ptr<SendRun>& run, std::size_t index,
                               const std::shared_ptr<const SendingFile>& file, const ClientResult& result,
                               std::vector<FileChange>& changes) {
    std::optional<Error> error;
    SendOutcome outcome = SendOutcome::sent;
    if (result.ok()) {
        // The last step may have been held back by the 100 ms limit, so completion is set here
        // outright.
        if (session(run->sessionId) && services_.progress) services_.progress->setProgress(run->sessionId, file->file.id, 1.0);
    } else {
        error = humanError(result.failure());
        run->anyFileFailed = true;
        outcome = outcomeOfFailure(run, result.failure());
        if (outcome == SendOutcome::failed && !result.failure().response) {
            // A receiver that cancels cuts the connection before its notice arrives: whether the
            // file failed or was cancelled is known once the notice had its time to come.
            changes.push_back({index, FileStatus::failed, error});
            ++run->recordsInFlight;  // the session's end waits for this file's record
            // The time is taken now, so the record shows when the upload broke off and not when
            // the wait ended. Binding the timer to `this` keeps it from firing after the notifier
            // is destroyed.
            QTimer::singleShot(kCancelNoticeWait, this, [this, run, index, file, error, at = QDateTime::currentDateTime()] {
                const SendSessionState* current = session(run->sessionId);
                const bool cancelled = !current || current->status == SessionStatus::canceledByReceiver;
                settleFailedUpload(run, index, file, cancelled ? SendOutcome::cancelled : SendOutcome::failed, *error, at);
                // Gives back the count taken before the wait, and only after settleFailedUpload
                // has added one for its own record. The count goes from 1 to 2 and back to 1, so
                // the run cannot finish before that record is written.
                recordWritten(run);
            });
            run->nextFile = index + 1;
            return;
        }
        settleFailedUpload(run, index, file, outcome, *error, QDateTime::currentDateTime());
        changes.push_back({index, FileStatus::failed, error});
        run->nextFile = index + 1;
        return;
    }
    changes.push_back({index, FileStatus::finished, std::nullopt});
    // Every failure has returned above, so the outcome is still sent here, and the file leaves the
    // pending-send list.
    settleInSelection(*file, outcome);
    // The next file is on its way meanwhile; the records stay in order, since the database takes
    // its work in the order given.
    if (services_.history) writeRecords(run, index, file, outcome, QDateTime::currentDateTime());
    run->nextFile = index + 1;
}

void SendNotifier::settleFailedUpload(const std::shared_ptr<SendRun>& run, std::size_t index,
                                      const std::shared_ptr<const SendingFile>& file, SendOutcome outcome,
                                      const Error& error, const QDateTime& at) {
    // A cancel from either side is someone's choice, not a failure of the transfer.
    if (outcome == SendOutcome::cancelled)
        sendNotifierLog.info(QStringLiteral("Sending %1 stopped: the transfer was canceled").arg(file->file.fileName), error.message);
    else
        sendNotifierLog.warning(QStringLiteral("Error while sending file ") + file->file.fileName, error.message);
    // Touches the pending-send list and the history only. The file's status in the session is the
    // caller's part, as uploadEnded may have set it a second earlier.
    settleInSelection(*file, outcome);
    if (services_.history) writeRecords(run, index, file, outcome, at);
}

// Does more than judge: on a 409 it also ends the session as cancelled by the receiver. From then
// on later failures of the run take the first branch, and passSkipped and nextUploads stop.
SendOutcome SendNotifier::outcomeOfFailure(const std::shared_ptr<SendRun>& run, const HttpFailure& failure) {
    const SendSessionState* current = session(run->sessionId);
    // Removed: the sender cancelled while the file was on its way.
    if (!current || current->status == SessionStatus::canceledByReceiver) return SendOutcome::cancelled;
    // 409 is the receiver saying it holds no session for these files any more: it gave the
    // session up even when its notice did not reach this device. No further file is tried.
    if (failure.response && failure.response->status == 409) {
        cancelSessionByReceiver(run->sessionId);
        return SendOutcome::cancelled;
    }
    return SendOutcome::failed;
}

void SendNotifier::writeRecords(const std::shared_ptr<SendRun>& run, size_t index,
                                const std::shared_ptr<const SendingFile>& attempted, SendOutcome outcome,
                                const QDateTime& at) {
    // Taken from the file as offered: the session may be gone already (the sender cancelled).
    SendHistoryEntry entry;
    entry.id = attempted->file.id;
    entry.fileName = attempted->file.fileName;
    entry.fileType = attempted->file.fileType;
    entry.path = attempted->path;
    entry.fileSize = attempted->file.size;
    entry.receiverAlias = run->target.alias;
    entry.receiverDeviceId = run->target.did;
    entry.timestamp = at;
    entry.outcome = outcome;
    // Raised before the call, since addEntry's future is already complete when saving to history
    // is off, and the count must not drop below zero.
    ++run->recordsInFlight;
    // Capturing the shared pointer keeps the file readable here even if the session has been
    // removed meanwhile.
    services_.history->addEntry(entry).then(this, [this, run, index, attempted](Result<std::optional<SendHistoryEntry>> recorded) {
        onHistoryRecorded(run, index, *attempted, std::move(recorded));
    });
}

// Each way through leads to exactly one recordWritten. A path without it would leave the count
// above zero, and finishUploads would wait for good.
void SendNotifier::onHistoryRecorded(const std::shared_ptr<SendRun>& run, size_t index, const SendingFile& attempted,
                                     Result<std::optional<SendHistoryEntry>> recorded) {
    if (!recorded) {
        // A file whose record cannot be written fails with the reason, like on the receiving side.
        withFileStatus(run->sessionId, index, FileStatus::failed, recorded.error());
        // The transfer cannot be recorded: end it here rather than leave it sending.
        if (!run->recordFailure) {
            // Only the first failure gets here and is the one reported; later ones merely mark
            // their file. There is no sequence to stop between two of them or after the last.
            if (run->uploads) run->uploads->stop();
            sendNotifierLog.warning(QStringLiteral("Transfer finished with errors."), recorded.error().message);
            run->recordFailure = recorded.error();
            updateSession(run->sessionId, [&](SendSessionState& s) {
                s.status = SessionStatus::finishedWithErrors;
                s.error = recorded.error();
                s.endTime = nowMillis();
            });
        }
        return recordWritten(run);
    }
    // A skipped file was never uploaded: the transfer's cloud message does not list it.
    if (!*recorded || !services_.fileMessages || (*recorded)->outcome == SendOutcome::skipped) return recordWritten(run);
    MsgFileData cloudFile;
    cloudFile.fileId = attempted.file.id;
    cloudFile.msgId = run->messageId;
    cloudFile.fileName = attempted.file.fileName;
    cloudFile.fileType = MsgFileData::fileTypeCode(attempted.file.fileType);
    cloudFile.fileSize = attempted.file.size;
    cloudFile.maxDownloadTimes = -1;
    cloudFile.isUpload = true;
    cloudFile.fileLocalPath = attempted.path;
    // The record counts as in flight until this second write has ended too, so recordCloudMessage
    // finds cloudFiles filled.
    services_.fileMessages->saveParcelnetFileMsg(cloudFile).then(this, [this, run, cloudFile](Status) {
        run->cloudFiles.push_back(cloudFile);
        recordWritten(run);
    });
}

void SendNotifier::recordWritten(const std::shared_ptr<SendRun>& run) {
    --run->recordsInFlight;
    // The count may touch zero between two uploads as well. The stage tells that apart from the
    // end, when finishUploads has already asked and is waiting.
    if (run->recordsInFlight == 0 && run->stage == SendRun::Stage::awaitingRecords) finishUploads(run);
}

void SendNotifier::finishUploads(const std::shared_ptr<SendRun>& run) {
    // With the last upload over and one record still being written, this sets the stage and
    // returns; recordWritten then calls again with the count at zero.
    if (run->recordsInFlight > 0) {
        run->stage = SendRun::Stage::awaitingRecords;  // the last record written comes back here
        return;
    }
    // Unlike a file that failed to upload, a history failure reaches the caller as an error.
    if (run->recordFailure) return run->end(*run->recordFailure);
    const SendSessionState* current = session(run->sessionId);
    // Either the sender cancelled and the session is gone, or it is still there with another
    // status, such as cancelled by the receiver. Both were dealt with where they happened, so only
    // the run is left to end.
    if (!current || current->status != SessionStatus::sending) {
        sendNotifierLog.info(QStringLiteral("Transfer was canceled."));
        return run->end(Status());
    }
    const bool failed = run->anyFileFailed;
    updateSession(run->sessionId, [&](SendSessionState& s) {
        s.status = failed ? SessionStatus::finishedWithErrors : SessionStatus::finished;
        s.endTime = nowMillis();
    });
    // With a failed file the session stays in the state with its errors, and no cloud message is
    // written. cancelSession removes it later without telling the peer.
    if (failed) {
        sendNotifierLog.info(QStringLiteral("Transfer finished with errors."));
        return run->end(Status());
    }
    // The status was set to finished just above, which is what makes closeSession close the
    // transfer screen too.
    closeSession(run->sessionId);
    sendNotifierLog.info(QStringLiteral("Transfer finished and session removed."));
    recordCloudMessage(run);
}

void SendNotifier::recordCloudMessage(const std::shared_ptr<SendRun>& run) {
    bool own = false;
    if (services_.cloudDevices) {
        const Result<bool> mine = services_.cloudDevices->isMyDevice(run->target);
        // A lookup that fails counts as not the user's own device: the transfer then ends
        // normally, without a cloud message.
        own = mine.ok() && mine.value();
    }
    if (!own || !services_.messages || !services_.user) return run->end(Status());
    const QString self = services_.ownDevice().did.value_or(QString());
    const QString peer = run->target.did.value_or(QString());
    CloudMsgData message;
    message.msgId = run->messageId;
    message.msgType = 1;
    message.sourceType = 1;
    // One message lists every file of the run that was recorded with the cloud files, under the id
    // those records already carry.
    message.msgData = FileMsgReqBody{run->cloudFiles}.toJsonText();
    message.timestamp = QDateTime::currentDateTime();
    message.senderDeviceId = self;
    message.receiverDeviceId = peer;
    message.chatSearchKey = generateConversationKey(self, peer);
    // The caller's future waits for this write and takes its result, although the session itself
    // is already closed.
    services_.messages->saveMsg(services_.user->getUserId(), message, true, 1).then(this, [run](Status saved) { run->end(saved); });
}

// --- ending a session

Future<Status> SendNotifier::cancelSession(QString sessionId) {
    const SendSessionState* current = session(sessionId);
    if (!current) return ready(Status());
    // Copied because closeSession below removes the session that `current` points into, while the
    // notice still needs its target.
    const Device target = current->target;
    // Unset while the offer is unanswered, and throughout for a "1.0" peer; the notice then goes
    // out without a session id.
    const std::optional<QString> remoteSessionId = current->remoteSessionId;
    // A session that has ended (finished, failed, declined, cancelled by the receiver) is gone on
    // the receiver too, which refuses a cancel for it: closing it tells nobody.
    const bool running = current->status == SessionStatus::waiting || current->status == SessionStatus::sending;
    if (current->cancelToken) current->cancelToken->cancel();
    // Has to run before closeSession, as it reads the files and their statuses from the session.
    if (running) holdBackUndelivered(sessionId, SendOutcome::cancelled);
    // Removed before the peer is told, so the upload loop sends nothing more meanwhile.
    closeSession(sessionId);
    if (!running) return ready(Status());

    sendNotifierLog.info(QStringLiteral("Canceling session"));
    auto [future, promise] = Future<Status>::make();
    // A notice that does not get through is only logged and the future still succeeds, because the
    // session has already ended on this side.
    sendCancelNotice(services_.clients(), this, target, remoteSessionId, [promise = promise](const ClientResult& result) {
        if (!result.ok()) sendNotifierLog.warning(QStringLiteral("Error while canceling session"), result.failure().message);
        promise.set(Status());
    });
    return future;
}

void SendNotifier::cancelSessionByReceiver(const QString& sessionId) {
    const SendSessionState* current = session(sessionId);
    if (!current) return;
    if (current->cancelToken) current->cancelToken->cancel();
    holdBackUndelivered(sessionId, SendOutcome::cancelled);
    // The session is marked, not removed, so it can still be shown. The delayed check in
    // uploadEnded reads this status to tell a cancelled file from a failed one.
    updateSession(sessionId, [](SendSessionState& s) {
        s.status = SessionStatus::canceledByReceiver;
        s.endTime = nowMillis();
    });
}

bool SendNotifier::cancelSessionByRemote(const QString& remoteSessionId, const QString& peerAddress) {
    for (const auto& [id, s] : state()) {
        // The id alone is not enough: the session must be sending, and the notice must come from
        // an address of its own target, so another device cannot end it.
        if (s.remoteSessionId == remoteSessionId && s.status == SessionStatus::sending &&
            hasAddress(s.target, peerAddress)) {
            // The id is copied because the original is a key in the map that the update replaces.
            // Returning right after also avoids going on through the old map.
            cancelSessionByReceiver(QString(id));
            return true;
        }
    }
    return false;
}

void SendNotifier::closeSession(const QString& sessionId) {
    const SendSessionState* current = session(sessionId);
    if (!current) return;
    // Read before the removal, after which `current` no longer points to a session.
    const bool finished = current->status == SessionStatus::finished;
    removeSession(sessionId);
    // The pending-send list has followed each file already: the delivered ones left it, the
    // others wait there marked, and files added meanwhile stay for the next send.
    if (finished) closeTransferScreen();
}

void SendNotifier::settleInSelection(const SendingFile& file, SendOutcome outcome) {
    // The pending-send list is addressed by path, so a file sent purely from memory has nothing to
    // settle there.
    if (!services_.selection || !file.path) return;
    if (outcome != SendOutcome::sent) return services_.selection->notDelivered(*file.path, outcome);
    services_.selection->delivered(*file.path).then(this, [](Status removed) {
        if (!removed) sendNotifierLog.warning(QStringLiteral("Could not take a sent file off the pending-send list"), removed.error().message);
    });
}

void SendNotifier::holdBackUndelivered(const QString& sessionId, SendOutcome why) {
    const SendSessionState* current = session(sessionId);
    if (!current) return;
    // Finished and failed files are passed over, as uploadEnded settles them. Given a finished, a
    // sending, a queued and a skipped file with `why` cancelled, the second and third are marked
    // cancelled, the last skipped, and the first is left alone.
    for (const auto& [id, file] : current->files) {
        if (file->status == FileStatus::skipped) settleInSelection(*file, SendOutcome::skipped);
        else if (file->status == FileStatus::queue || file->status == FileStatus::sending) settleInSelection(*file, why);
    }
}

void SendNotifier::closeTransferScreen() {
    if (!services_.screens) return;
    // Desktop goes back to the root page in one step, elsewhere only the top page is closed.
    // acceptTokens relies on this to clear the waiting page before it opens the progress page.
    if (services_.desktop) services_.screens->popToRoot();
    else services_.screens->popTop();
}

}  // namespace qm
