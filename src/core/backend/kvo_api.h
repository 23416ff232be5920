#pragma once

#include "core/backend/kvo_api_services.h"
#include "core/backend/resp.h"
#include "core/db/cloud_msg_data.h"
#include "core/foundation/device.h"
#include "core/foundation/future.h"
#include "core/net/client_request.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace qm {

struct MsgListPull;

// An envelope with its payload read into the operation's record: `value` is present exactly
// when `resp` succeeded. `resp.data` keeps the payload as it came.
template <typename T>
struct RespOf {
    Resp resp;
    std::optional<T> value;
};

// The purpose of an SMS code, sent as the route's integer "scene".
enum class SmsSceneEnum { login = 1, resetPassword = 4 };
QString enumText(SmsSceneEnum scene);  // "SmsSceneEnum.login"

// The backend client: it sends each request through the backend HTTP client (whose interceptor
// signs and encrypts), reads the envelope and answers on the application thread through the
// returned future. Failures of the request or of reading the answer become `Resp` code -1 with
// their text, except where an operation says otherwise. It moves requests and answers; the
// routes whose payloads are records of the layers above are theirs, built on `envelope`,
// `record` and `exchange`.
class KvoApi : public QObject {
    Q_OBJECT
public:
    explicit KvoApi(KvoApiServices services, QObject* parent = nullptr);

    // Account and profile.
    Future<Resp> sendSmsCode(const QString& mobile, SmsSceneEnum scene);
    Future<Resp> resetPassword(const QString& mobile, const QString& code, const QString& password);
    Future<Resp> updateUser(const std::optional<QString>& nickName, const std::optional<QString>& avatarUrl);
    Future<Resp> logout();
    // True only when the backend answered success with a true payload.
    Future<bool> deleteUser();
    // The stored file's address as `data` on success.
    Future<Resp> uploadFile(const QString& path);

    // Devices. A registration that succeeded carries the registered device as `data`; too many
    // devices signs out and fails, 401 opens the login screen first.
    Future<Resp> registerDevice(const Device& device);
    Future<Resp> unregisterDevice(const QString& did);
    Future<Resp> kickOffDevice(const QString& did);
    Future<Resp> checkDeviceValid(const QString& did);

    // Cloud messages and storage use. `message` goes as it is: its payload already in wire form.
    Future<Resp> sendMsgToFileHelper(const CloudMsgData& message);
    Future<Resp> getMsgList(bool autoDownload, const QString& chatSearchKey, bool loadNewest, qint64 syncTimestamp);
    Future<Resp> deleteMsg(const QString& msgId);
    Future<Resp> reportStorageUsage(const QString& msgId, const QString& fileId, qint64 byteSize, bool success,
                                    const QString& message);

    // The shapes the operations take, for the layers that give a route's payload its meaning.
    using OnEnvelope = std::function<void(Result<Resp>)>;
    // Sends `request` and reads the answer as an envelope; a failed request or an answer that is
    // no envelope is the error.
    void exchange(ClientRequest request, OnEnvelope onEnvelope);
    // Logs `label` with the answer and returns the envelope; a failure becomes code -1 with `failureData`.
    Future<Resp> envelope(ClientRequest request, const QString& label, OrderedJson failureData = OrderedJson::array());
    // The same with the payload read by `read` on success; a payload it refuses becomes code -1.
    // The answer is read on the decode pool, never on the application thread (kvo_api_record.h).
    template <typename T>
    Future<RespOf<T>> record(ClientRequest request, const QString& label,
                             std::function<Result<T>(const OrderedJson&)> read);
    // 401: the login screen, then what `then` does.
    void afterLoginPage(const Resp& resp, std::function<void()> then);

private:
    // `exchange` with `decode` run on the envelope before `done` gets it, on the decode pool.
    template <typename T>
    void exchangeDecoded(ClientRequest request, std::function<T(Result<Resp>)> decode, std::function<void(T)> done);
    template <typename T>
    void send(ClientRequest request, std::function<T(Result<Resp>)> decode, std::function<void(T)> done);
    static Result<Resp> readEnvelope(const ClientResponse& response);
    static bool carriesToken(const ClientRequest& request);

    // The relay send and the storage report: 401 opens the login screen, 4016 (relay only) the
    // storage settings, other failures are told in a toast.
    Future<Resp> relayed(ClientRequest request, const QString& label, bool opensStorageSettings);
    void storeMessages(std::shared_ptr<MsgListPull> pull, std::size_t index);

    KvoApiServices services_;
};

}  // namespace qm
