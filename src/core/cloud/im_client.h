#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace qm {

// The messaging id the backend sends its notices under; no device can log in with it.
inline constexpr char kImBackendSender[] = "administrator";

// The result of a messaging operation: 0 is success, anything else comes with a description.
struct ImResult {
    int code = 0;
    QString desc;

    bool ok() const { return code == 0; }
};

// A message the channel delivered: its element type (2 a custom element), the custom data, and
// the messaging user id of its sender as the relay vouches for it.
struct ImMessage {
    static constexpr int kCustomElement = 2;

    int elemType = kCustomElement;
    std::optional<QString> customData;
    QString sender;
};

// The connection events of the channel; each is only logged.
struct ImConnectionListener {
    std::function<void(int code, const QString& error)> onConnectFailed;
    std::function<void()> onConnectSuccess;
    std::function<void()> onConnecting;
    std::function<void()> onKickedOffline;
    std::function<void()> onUserSigExpired;
    std::function<void()> onUserStatusChanged;
};

// The messaging channel's client as the program uses it. Every answer and message arrives on the
// application thread.
class ImClient {
public:
    virtual ~ImClient() = default;
    virtual ImResult initSDK(const QString& appId, ImConnectionListener listener) = 0;
    virtual void addAdvancedMsgListener(std::function<void(const ImMessage&)> onRecvNewMessage) = 0;
    virtual void login(const QString& userId, const QString& userSig, std::function<void(ImResult)> done) = 0;
    virtual void logout(std::function<void(ImResult)> done) = 0;
    // The new message's id on success.
    virtual ImResult createCustomMessage(const QString& data, QString& messageId) = 0;
    virtual void sendMessage(const QString& messageId, const QString& receiver, std::function<void(ImResult)> done) = 0;
};

}  // namespace qm
