#pragma once

#include "core/db/cloud_msg_data.h"
#include "core/foundation/future.h"
#include "core/foundation/result.h"
#include "core/net/http_client.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace qm {

// What the backend operations ask of the rest of the program: the backend client, the signed-in
// user, the screens they open and the message store they fill. Each layer fills its part; an unset
// service fails the operation that needs it with a clear error.
struct KvoApiServices {
    // The backend client of the current client collection, read anew on every call.
    std::function<std::shared_ptr<const HttpClient>()> client;

    // Runs `send` once the stored sign-in has been read (at once when it has been): a request sent
    // before it would go out without the token it is to carry. Unset: at once.
    std::function<void(QObject* receiver, std::function<void()> send)> whenTokenKnown;

    // The signed-in user's backend id; none while no one is signed in.
    std::function<std::optional<qint64>()> userId;
    // Signs out without an alert.
    std::function<Future<Status>()> logout;
    std::function<void(const std::optional<QString>& avatarUrl, const std::optional<QString>& nickName)> saveUserInfo;

    // Screens: each completes when the user has closed it.
    std::function<Future<Status>()> openLoginPage;
    std::function<Future<Status>()> openFileHelperSettingsPage;
    std::function<void(const QString& text)> showToast;

    // Cloud message store.
    std::function<Future<bool>(bool showTips)> requestStoragePermission;
    std::function<Future<bool>(const QString& msgId)> pureExistMsg;
    std::function<Future<Status>(const CloudMsgData& message, bool autoDownload, bool atHead, qint64 userId)>
        handleReceiveMsg;
    std::function<Future<Status>(const QString& chatSearchKey, bool refresh, qint64 userId)> loadLocalMsgList;
};

}  // namespace qm
