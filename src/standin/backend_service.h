#pragma once

#include "core/net/http_router.h"
#include "standin/backend_store.h"
#include "standin/envelope.h"
#include "standin/object_remover.h"
#include "standin/request_checker.h"
#include "standin/request_window.h"
#include "standin/s3_presigner.h"

#include <QDir>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace qm::standin {

struct ServiceSettings {
    QDir dataDir;                   // uploads and the update offer live here
    bool testRoutes = false;        // serve the routes only tests may use (the last SMS code)
    int maxDevices = 3;             // signed-in devices per user; one more is refused with 4022
    qint64 tokenLifetimeMs = 7LL * 24 * 60 * 60 * 1000;
    // How long a presigned address works: an upload address minutes only, so that no object can be
    // put back once its message is deleted; a download address for a day after its pull.
    int uploadLinkSeconds = 15 * 60;
    int downloadLinkSeconds = 24 * 60 * 60;
    // The SMS code routes (send, registration, reset) take guesses at a six-digit code: a code is
    // void after a few wrong tries, a number is sent a few codes, and each address has a small
    // budget of requests to these routes.
    int smsCodeWrongTries = 5;
    int codesPerNumber = 5;
    int codeRequestsPerAddress = 30;
    // The password sign-in takes guesses at a password: each number and each address may give a few
    // wrong ones, after which even the right one waits until the oldest leaves the window.
    int wrongPasswordsPerNumber = 5;
    int wrongPasswordsPerAddress = 30;
    qint64 limitWindowMs = 15 * 60 * 1000;  // the span each of the budgets above counts in
};

// What a route sees of a request that passed the checks.
struct Call {
    const HttpRequest& request;
    const OrderedJson& body;  // the decrypted JSON body; null for none
    const QByteArray& rawBody;  // as it came (the file upload's form)
    qint64 userId = 0;        // the signed-in user; 0 on routes open to anyone
    QString accessToken;
};

// Serves every backend route the program calls: checks what the request pipeline adds, finds
// the signed-in user, runs the route against the store and answers with the envelope. Runs on
// the thread that handles the server's requests.
class BackendService {
public:
    using Clock = RequestChecker::Clock;

    BackendService(BackendStore& store, const BackendDeployment& deployment, ServiceSettings settings, Clock clock);

    // The routes; the service must outlive the server that uses them.
    std::shared_ptr<const HttpRouter> router();
    // The address the server is reached at, for the addresses of uploaded files.
    void setPublicUrl(const QString& url) { publicUrl_ = url; }
    // How the backend's notices reach a messaging user id.
    using Notify = std::function<void(const QString& receiver, const QString& data)>;
    void setNotify(Notify notify) { notify_ = std::move(notify); }
    // Whether a messaging user id has its connection open; the device list says so of each device.
    using Presence = std::function<bool(const QString& imUserId)>;
    void setPresence(Presence presence) { presence_ = std::move(presence); }
    // The relay's word that the messaging user `imUserId` (a device of an account) went offline
    // or came back: the account's other devices are told as they are at sign-out and registration.
    void relayPresenceChanged(const QString& imUserId, bool online);

private:
    using Route = std::function<HttpResponse(const Call&)>;
    using Respond = std::function<void(HttpResponse)>;
    // A route that answers later, through `respond`; what it keeps of the call it must copy.
    using DeferredRoute = std::function<void(const Call&, Respond)>;

    // Routes the program calls without a token are open to anyone; the others need a signed-in
    // user. Only the routes the program sends unencrypted take an unencrypted body.
    void addRoute(HttpRouter& router, const QString& method, const QString& path, Route route);
    void addDeferredRoute(HttpRouter& router, const QString& method, const QString& path, DeferredRoute route);
    void answer(const HttpRequest& request, const QByteArray& body, const DeferredRoute& route, const Respond& respond);
    std::optional<SessionRow> session(const HttpRequest& request);

    void addAccountRoutes(HttpRouter& router);
    void addUploadRoutes(HttpRouter& router);
    void addDeviceRoutes(HttpRouter& router);
    void addMessageRoutes(HttpRouter& router);
    void addStorageRoutes(HttpRouter& router);
    void addDriveRoutes(HttpRouter& router);
    void addTestRoutes(HttpRouter& router);

    HttpResponse signIn(qint64 userId);
    // Count a request of the SMS code routes against the caller's address, and a code sent to a
    // number against the number; a refusal once that budget is used up for now.
    std::optional<HttpResponse> refusedForAddress(const Call& call);
    std::optional<HttpResponse> refusedForNumber(const QString& mobile);
    // A refusal while the number or the caller's address has given its wrong passwords for now;
    // a wrong one is counted against both.
    std::optional<HttpResponse> refusedSignIn(const Call& call, const QString& mobile) const;
    void countWrongPassword(const Call& call, const QString& mobile);
    HttpResponse smsCodeRefusal(BackendStore::SmsCodeCheck check) const;
    // The presigned address of an object at the place it was first presigned for, signed with its
    // configuration's keys, or why there is none.
    Result<QString> presign(qint64 userId, const StoredObject& object, const QString& method);
    OrderedJson historyItem(qint64 userId, const MessageRow& message);
    // A notice (a full cloud message) to each of the user's devices named, as it is online.
    void notifyDevices(qint64 userId, const QStringList& dids, const MessageRow& notice);
    // A notice about `device` to every other device of its user (kick-offs: to it as well).
    void notifyDeviceEvent(qint64 msgType, const CloudDevice& device, bool toItself);
    QStringList receiversOf(qint64 userId, const MessageRow& message);

    BackendStore& store_;
    RequestChecker checker_;
    ServiceSettings settings_;
    Clock clock_;
    QString publicUrl_;
    Notify notify_;
    Presence presence_;
    ObjectRemover objectRemover_;
    RequestWindow codesByNumber_;
    RequestWindow codeRequestsByAddress_;
    RequestWindow wrongPasswordsByNumber_;
    RequestWindow wrongPasswordsByAddress_;
};

// Reads the route's fields; the first missing or malformed one becomes a bad-request answer.
HttpResponse badRequest(const QString& message);
HttpResponse notFound(const QString& what);
// A device of the user as the device list and the device notices show it.
OrderedJson listedDevice(const CloudDevice& device);
// A random text of `bytes` random bytes in hexadecimal.
QString randomHex(int bytes);

}  // namespace qm::standin
