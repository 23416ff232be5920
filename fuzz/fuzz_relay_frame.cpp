// Feeds any bytes to the reader of the frames the messaging relay sends: the answers to this
// device's requests and the messages of other devices and the backend. A message's data is read
// on as the channel reads it: a cloud message, and the device record a device event or an address
// reply carries. A cloud message that reads must write a form that reads again and writes the same.
#include "core/cloud/cloud_device.h"
#include "core/cloud/relay_frame.h"
#include "core/db/cloud_msg_data.h"
#include "core/foundation/device.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void violated(const char* what) {
    std::fprintf(stderr, "property violated: %s\n", what);
    std::abort();
}

template <typename Record>
qm::Result<Record> readJson(const QByteArray& text) {
    const qm::Result<qm::OrderedJson> json = qm::parseJsonObject(text);
    if (!json) return json.error();
    return Record::fromJson(*json);
}

void readMessageData(const QString& data) {
    const qm::Result<qm::CloudMsgData> message = readJson<qm::CloudMsgData>(data.toUtf8());
    if (!message) return;
    const QByteArray written = qm::jsonBytes(message->toJson());
    const qm::Result<qm::CloudMsgData> again = readJson<qm::CloudMsgData>(written);
    if (!again) violated("a written cloud message does not read back");
    if (qm::jsonBytes(again->toJson()) != written) violated("a written cloud message reads back as a different one");
    // What the kinds that carry a record carry.
    const QByteArray record = message->msgData.toUtf8();
    if (const qm::Result<qm::CloudDevice> device = readJson<qm::CloudDevice>(record)) (void)device->toDevice();
    if (const qm::Result<qm::Device> device = readJson<qm::Device>(record)) (void)device->toString();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qm::Result<qm::RelayFrame> frame = qm::RelayFrame::decode(text);
    if (!frame) {
        (void)frame.error().message.size();
        return 0;
    }
    switch (frame->kind) {
    case qm::RelayFrame::Kind::answer:
        if (!frame->result) (void)frame->result.error().message.size();
        break;
    case qm::RelayFrame::Kind::message:
        if (frame->message.customData) readMessageData(*frame->message.customData);
        break;
    case qm::RelayFrame::Kind::other:
        break;
    }
    return 0;
}
