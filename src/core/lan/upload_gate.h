#pragma once

#include "core/foundation/result.h"
#include "core/lan/file_dto.h"
#include "core/lan/receiving_files.h"
#include "core/net/http_message.h"

#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace qm {

class HttpExchange;
class ReceiveDestination;

// What a receive session accepted, as the application thread last published it: the server and
// disk threads check uploads against it without asking that thread. Never changed once made.
struct AcceptedSession {
    QString sessionId;
    QString senderIp;
    ReceivingFiles files;       // as accepted: a file holding a token may be uploaded once
    std::size_t accepted = 0;   // files holding a token
    std::shared_ptr<ReceiveDestination> destination;
};

// An upload let in by the gate, with what its save needs.
struct AdmittedUpload {
    QString sessionId;
    QString fileId;
    FileDto offered;
    QString desiredName;
    std::shared_ptr<ReceiveDestination> destination;
};

// What the application thread learns of an upload taken without it: that it began (`claimed`)
// or how it ended.
struct UploadReport {
    QString sessionId;
    QString fileId;
    bool claimed = false;   // the upload began: the file's token is spent
    qint64 at = 0;          // when it began, milliseconds since the epoch
    Status outcome;         // how it ended (not for `claimed`)
    QString path;           // where the saved file lies
    qint64 written = 0;
    // Set when the application thread answers the upload: it may be the session's last.
    std::shared_ptr<HttpExchange> exchange;
};

// Between the application thread, which owns the receive session, and the server and disk
// threads, which take small uploads without a round trip through it. The application thread
// publishes what the session accepted, replaced whole, and withdraws it before the session leaves
// `sending`, so nothing is let in after a cancel. Spending a token happens here, under one lock,
// for both ways an upload can take, so a token serves once. Reports of uploads taken here wait
// in order for the application thread, which is woken by the first of a batch.
class UploadGate {
public:
    // How an upload taken here is answered once its file is saved or has failed.
    enum class Answer {
        here,         // the thread that saved it answers at once
        application,  // every token is spent: the exchange went with the report, as this may be the last
        withdrawn,    // the session stopped meanwhile: the upload is answered as refused
    };

    // `wake` runs, on whatever thread reports, when a report arrives while the application
    // thread is not about to take reports anyway: from a wake until `takeOrRest` finds none, it
    // is taking them in batches and no report wakes it.
    explicit UploadGate(std::function<void()> wake) : wake_(std::move(wake)) {}

    // Application thread. A session of another id starts with no token spent.
    void publish(std::shared_ptr<const AcceptedSession> session);
    // Application thread: nothing more is let in; the reports not yet taken.
    std::vector<UploadReport> withdraw();
    // Application thread: the reports not yet taken.
    std::vector<UploadReport> take();
    // Application thread: as `take`; when there is none, later reports wake it again.
    std::vector<UploadReport> takeOrRest();
    // Application thread: spends the token of an upload the application thread takes itself;
    // false when it was spent already. True while no session of that id is published.
    bool claim(const QString& sessionId, const QString& fileId);

    // Server thread: lets in an upload whose body of `bodySize` bytes is here, spending its token,
    // when it passes every test of the upload route and is not the last to begin; otherwise
    // nothing, and the route's handler on the application thread answers it as ever.
    std::optional<AdmittedUpload> admit(const HttpRequest& request, qint64 bodySize);
    // The thread that saved an admitted upload (server or disk): its outcome, and who answers it.
    Answer report(UploadReport report);

private:
    std::vector<UploadReport> takeLocked(bool rest);
    void push(UploadReport report, bool wakes);

    const std::function<void()> wake_;
    std::mutex mutex_;
    // Guarded by `mutex_`. The published session is released on the application thread only:
    // its files share storage with the session the application thread changes.
    std::shared_ptr<const AcceptedSession> session_;
    QString claimsOf_;  // the session id the claims belong to
    QSet<QString> claimed_;
    std::vector<UploadReport> reports_;
    bool awake_ = false;  // the application thread will take reports without being woken
};

}  // namespace qm
