#pragma once

#include "core/backend/resp.h"
#include "core/foundation/future.h"
#include "core/foundation/json_fields.h"
#include "core/foundation/logger.h"
#include "core/net/client_request.h"

#include <QString>
#include <QUrlQuery>

#include <functional>
#include <vector>

// Small pieces the backend operations share.
namespace qm::kvo {

const Logger& log();

// A request with a JSON body (encrypted on its way out).
ClientRequest withBody(const QByteArray& method, const QString& path, const OrderedJson& body);
// A request without body, with `query` as plain parameters.
ClientRequest withoutBody(const QByteArray& method, const QString& path, const QUrlQuery& query = {});

// The envelope of a backend answer's body; a body that is no JSON or no envelope is the error.
Result<Resp> readEnvelope(const QByteArray& body);

// How much of a backend answer a log line keeps.
inline constexpr qsizetype kAnswerLogLength = 512;

// The log text of an answer, secrets masked, cut to kAnswerLogLength characters ("…" at the cut).
QString answerText(const Resp& resp);
void logAnswer(const QString& label, const Resp& resp);

// `data` as a list of records read one by one; the first refused item fails the whole list.
template <typename T>
Result<std::vector<T>> readList(const OrderedJson& data, const std::function<Result<T>(const OrderedJson&)>& read) {
    if (!data.is_array()) return Error{QStringLiteral("the answer's data is not a list")};
    std::vector<T> items;
    for (const OrderedJson& item : data) {
        Result<T> value = read(item);
        if (!value.ok()) return value.error();
        items.push_back(std::move(value).value());
    }
    return items;
}

// The list under `data`."list".
const OrderedJson& pageList(const OrderedJson& data);

Error missingService(const char* name);

}  // namespace qm::kvo
