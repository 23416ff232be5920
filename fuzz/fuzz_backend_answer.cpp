// Feeds any bytes to the reading of a backend answer: the envelope, then its payload as each
// operation reads it. The first byte picks the reader, the rest is the body. An envelope that
// reads writes a form that reads back equal; the log text of any envelope is one line of at most
// its length, with no secret a payload carried in the clear.
#include "core/account/account.h"
#include "core/account/app_update_data.h"
#include "core/account/token.h"
#include "core/account/user_config.h"
#include "core/backend/kvo_api_requests.h"
#include "core/backend/resp.h"
#include "core/cloud/cloud_device.h"
#include "core/cloud/storage_access_config.h"
#include "core/db/cloud_msg_data.h"
#include "core/drive/pan_info.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

[[noreturn]] void violated(const char* what) {
    std::fprintf(stderr, "property violated: %s\n", what);
    std::abort();
}

using PayloadReader = std::function<void(const qm::OrderedJson& data)>;

template <typename T>
PayloadReader record(qm::Result<T> (*read)(const qm::OrderedJson&)) {
    return [read](const qm::OrderedJson& data) { (void)read(data); };
}

template <typename T>
PayloadReader list(qm::Result<T> (*read)(const qm::OrderedJson&), bool paged) {
    return [read, paged](const qm::OrderedJson& data) {
        (void)qm::kvo::readList<T>(paged ? qm::kvo::pageList(data) : data, read);
    };
}

const std::array<PayloadReader, 10>& readers() {
    static const std::array<PayloadReader, 10> all{
        record(&qm::Token::fromJson),
        record(&qm::Account::fromJson),
        record(&qm::UserConfig::fromJson),
        record(&qm::AppUpdateData::fromJson),
        record(&qm::StorageAccessConfig::fromJson),
        record(&qm::UserPanInfo::fromMap),
        list(&qm::CloudDevice::fromJson, false),
        list(&qm::UserPanInfo::fromMap, false),
        list(&qm::PanInfo::fromMap, true),
        list(&qm::CloudMsgData::fromJson, true),
    };
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const PayloadReader& read = readers()[data[0] % readers().size()];
    const QByteArray body(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    const qm::Result<qm::Resp> envelope = qm::kvo::readEnvelope(body);
    if (!envelope) return 0;
    read(envelope->data);

    const QString logged = qm::kvo::answerText(*envelope);
    if (logged.size() > qm::kvo::kAnswerLogLength + 1) violated("the log text is longer than its length");
    if (logged.contains(u'\n') || logged.contains(u'\r')) violated("the log text spans lines");
    if (envelope->data.is_object()) {
        const auto token = envelope->data.find("token");
        if (token != envelope->data.end() && token->is_string() && token->get_ref<const std::string&>().size() >= 8 &&
            logged.contains(QString::fromStdString(token->get<std::string>())))
            violated("a token reached the log text");
    }

    const qm::Result<qm::Resp> again = qm::Resp::fromJson(envelope->toJson());
    if (!again || !(*again == *envelope)) violated("an envelope does not read back equal");
    return 0;
}
