#pragma once

#include "core/cloud/im_client.h"
#include "core/db/cloud_msg_data.h"

#include <QString>

#include <functional>
#include <memory>

namespace qm {

// The instant-messaging channel as start-up sees it.
class ImService {
public:
    virtual ~ImService() = default;
    // Initialises the messaging SDK and installs its message listener. Reports its own failures
    // in the log and never fails to its caller.
    virtual void initIM() = 0;
    // The channel's client for logins and sends; none without a channel.
    virtual ImClient* client() { return nullptr; }
};

// The channel over a messaging client: initialised once, every custom message handed on with
// the sender the channel vouches for.
class ChannelImService : public ImService {
public:
    using OnMessage = std::function<void(const CloudMsgData& message, const QString& sender)>;

    ChannelImService(std::unique_ptr<ImClient> client, QString appId, OnMessage onMessage);
    ~ChannelImService() override;

    void initIM() override;
    ImClient* client() override { return client_.get(); }

private:
    void setIMReceiveListener();

    std::unique_ptr<ImClient> client_;
    QString appId_;
    OnMessage onMessage_;
};

// This build carries no messaging SDK: initialising logs the attempt and its failure.
class UnavailableImService : public ImService {
public:
    void initIM() override;
};

}  // namespace qm
