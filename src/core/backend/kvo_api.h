#pragma once

#include "core/account/account.h"
#include "core/account/app_update_data.h"
#include "core/account/user_config.h"
#include "core/backend/kvo_api_services.h"
#include "core/backend/resp.h"
#include "core/cloud/cloud_device.h"
#include "core/cloud/storage_access_config.h"
#include "core/db/cloud_msg_data.h"
#include "core/drive/pan_info.h"
#include "core/foundation/future.h"
#include "core/foundation/device.h"
#include "core/net/client_request.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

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

// One operation per backend route. Each sends through the backend client (whose interceptor
// signs and encrypts), reads the envelope and answers on the application thread through the
// returned future. Failures of the request or of reading the answer become `Resp` code -1 with
// their text, except where an operation says otherwise.
class KvoApi : public QObject {
    Q_OBJECT
public:
    explicit KvoApi(KvoApiServices services, QObject* parent = nullptr);

    // Account and profile.
    Future<Resp> login(const QString& mobile, const QString& password);
    Future<Resp> registerAccount(const QString& mobile, const QString& code, const QString& password);
    Future<Resp> sendSmsCode(const QString& mobile, SmsSceneEnum scene);
    Future<Resp> resetPassword(const QString& mobile, const QString& code, const QString& password);
    // The account, or nothing when the backend refused or the sign-in did not go through; a
    // failure of the request is the error.
    Future<Result<std::optional<Account>>> getLoginUserInfo();
    Future<Resp> updateUser(const std::optional<QString>& nickName, const std::optional<QString>& avatarUrl);
    Future<Resp> logout();
    // True only when the backend answered success with a true payload.
    Future<bool> deleteUser();
    // The stored file's address as `data` on success.
    Future<Resp> uploadFile(const QString& path);

    // Devices.
    Future<RespOf<ImStateData>> registerDevice(const Device& device);
    Future<Resp> unregisterDevice(const QString& did);
    Future<RespOf<std::vector<CloudDevice>>> getUserDevices();
    Future<Resp> kickOffDevice(const QString& did);
    Future<Resp> checkDeviceValid(const QString& did);

    // Cloud messages and storage use. `message` goes as it is: its payload already in wire form.
    Future<Resp> sendMsgToFileHelper(const CloudMsgData& message);
    Future<Resp> getMsgList(bool autoDownload, const QString& chatSearchKey, bool loadNewest, qint64 syncTimestamp);
    Future<Resp> deleteMsg(const QString& msgId);
    Future<Resp> reportStorageUsage(const QString& msgId, const QString& fileId, qint64 byteSize, bool success,
                                    const QString& message);

    // Storage access configurations. `secretKey` nullopt in an update leaves it unchanged. The
    // current one is none when the user has not chosen one (the payload is null or empty).
    Future<RespOf<std::optional<StorageAccessConfig>>> getUserStorageAccessConfig();
    Future<Resp> setUserStorageAccessConfig(qint64 accessConfigId);
    Future<RespOf<std::vector<StorageAccessConfig>>> getStorageAccessConfigList();
    Future<Resp> createStorageAccessConfig(const StorageAccessConfig& config);
    Future<Resp> updateStorageAccessConfig(const StorageAccessConfig& config);
    Future<Resp> deleteStorageAccessConfig(qint64 id);

    // User configuration.
    Future<RespOf<UserConfig>> getUserConfig();
    Future<Resp> setUserConfig(bool enableAutoDownload);

    // Cloud drives. The list keeps each drive's synced password (`pwd`, as it arrives) under the
    // drive's uuid before it answers; `pwd` nullopt sends no synced password.
    Future<RespOf<std::vector<UserPanInfo>>> getUserPanList();
    Future<RespOf<UserPanInfo>> createUserPan(const QString& customName, const std::optional<QString>& pwd, qint64 panId,
                                              const QString& serverUrl, const QString& account);
    Future<RespOf<UserPanInfo>> updateUserPan(qint64 id, qint64 panId, const QString& customName,
                                              const std::optional<QString>& pwd, const QString& serverUrl,
                                              const QString& account);
    Future<Resp> deleteUserPan(qint64 id);
    // The drive types the backend offers.
    Future<RespOf<std::vector<PanInfo>>> getPanList();

    // The newer version offered for `versionCode`, or nothing; a failure of the request is the error.
    Future<Result<std::optional<AppUpdateData>>> getAppUpdateData(qint64 versionCode);

private:
    using OnEnvelope = std::function<void(Result<Resp>)>;
    // Sends `request` and reads the answer as an envelope; a failed request or an answer that is
    // no envelope is the error.
    void exchange(ClientRequest request, OnEnvelope onEnvelope);
    // The same, with `decode` run on the envelope before `done` gets it. The answer is read and
    // decoded on the decode pool, never on the application thread, where `done` runs.
    template <typename T>
    void exchangeDecoded(ClientRequest request, std::function<T(Result<Resp>)> decode, std::function<void(T)> done);
    template <typename T>
    void send(ClientRequest request, std::function<T(Result<Resp>)> decode, std::function<void(T)> done);
    static Result<Resp> readEnvelope(const ClientResponse& response);
    static bool carriesToken(const ClientRequest& request);

    // The common shape: log `label` with the answer, return the envelope; a failure becomes code -1.
    Future<Resp> envelope(ClientRequest request, const QString& label, OrderedJson failureData = OrderedJson::array());
    // The same with the payload read by `read` on success; a payload it refuses becomes code -1.
    template <typename T>
    Future<RespOf<T>> record(ClientRequest request, const QString& label,
                             std::function<Result<T>(const OrderedJson&)> read);

    // 401: the login screen, then what `then` does.
    void afterLoginPage(const Resp& resp, std::function<void()> then);
    // The relay send and the storage report: 401 opens the login screen, 4016 (relay only) the
    // storage settings, other failures are told in a toast.
    Future<Resp> relayed(ClientRequest request, const QString& label, bool opensStorageSettings);
    void continueSignIn(const Resp& resp, bool isRegistration, Promise<Resp> promise);
    void storeMessages(std::shared_ptr<MsgListPull> pull, std::size_t index);

    KvoApiServices services_;
};

}  // namespace qm
