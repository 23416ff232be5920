#pragma once

#include "core/lan/device.h"
#include "core/lan/file_dto.h"
#include "core/lan/receive_session.h"
#include "core/net/http_client.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qm {

// Aborts the request a send session has in flight: first its offer, then the current upload.
// Cancelling before a request is attached cancels that request as soon as it is.
class SendCancelHandle {
public:
    void attach(HttpCall call);
    void cancel();
    bool cancelled() const { return cancelled_; }

private:
    HttpCall call_;
    bool cancelled_ = false;
};

// One offered file of a send session.
struct SendingFile {
    FileDto file;  // its id is the file id
    FileStatus status = FileStatus::queue;
    std::optional<QString> token;  // granted by the receiver; none for files it did not accept
    std::optional<QString> asset;
    std::optional<QString> path;       // none for a file held in memory
    std::optional<QByteArray> bytes;   // the content of a file held in memory
    std::optional<QString> errorMessage;

    bool operator==(const SendingFile&) const = default;
    QString toString() const;  // the token masked
};

// One outgoing session, under its local id.
struct SendSessionState {
    QString sessionId;
    std::optional<QString> remoteSessionId;  // answered by a version-2 peer
    bool background = false;
    SessionStatus status = SessionStatus::waiting;
    Device target;
    std::vector<std::pair<QString, SendingFile>> files;  // by file id, in the order chosen
    std::optional<qint64> startTime;
    std::optional<qint64> endTime;
    std::shared_ptr<SendCancelHandle> cancelToken;  // compared by identity
    std::optional<QString> errorMessage;           // why the offer failed

    bool operator==(const SendSessionState&) const = default;
    QString toString() const;  // the remote session id masked

    const SendingFile* file(const QString& fileId) const;
    // A copy with the file of that id changed by `change` (no change when the id is unknown).
    template <typename Change>
    SendSessionState withFile(const QString& fileId, Change&& change) const {
        SendSessionState copy = *this;
        for (auto& [id, file] : copy.files)
            if (id == fileId) change(file);
        return copy;
    }
};

// Local session id to session.
using SendSessions = std::map<QString, SendSessionState>;

}  // namespace qm
