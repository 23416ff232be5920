#pragma once

#include "core/foundation/notifier.h"
#include "core/foundation/result.h"
#include "core/foundation/device.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace qm {

// The newest message of a LAN conversation: when it was and how a list line describes it.
struct TimelineHead {
    QDateTime timestamp;
    QString description;

    bool operator==(const TimelineHead&) const = default;
};

// A LAN conversation belongs to the peer's device id, or to its alias when it has none.
QString timelineKey(const Device& device);

// The LAN conversation timelines, kept by the conversations layer; `changed` follows every change.
class LanTimelines : public NotifierSignals {
public:
    virtual std::optional<TimelineHead> newestMessage(const QString& timelineKey) const = 0;
};

// The signed-in user's other devices and their cloud conversations; `changed` follows every
// change of either.
class CloudDeviceList : public NotifierSignals {
public:
    // The devices' ids, in the backend's order.
    virtual QStringList deviceIds() const = 0;
    virtual bool hasCloudDevice(const QString& did) const = 0;
    // The LAN record discovery knows for that id, else the cloud device as a LAN record.
    virtual std::optional<Device> getParcelnetDevice(const QString& did) const = 0;
    // A preview of the conversation's newest message; none for an empty conversation.
    virtual std::optional<QString> getFirstMsgInfo(const QString& conversationKey) const = 0;
    // Drops every device with that id from the list.
    virtual void removeDevice(const QString& did) = 0;
    // Asks the backend for the devices again.
    virtual void fetchUserDevices(std::function<void(Status)> done) = 0;
    // Pulls the conversation's newer messages.
    virtual void refreshCloudMsgList(const QString& conversationKey, std::function<void(Status)> done) = 0;
};

}  // namespace qm
