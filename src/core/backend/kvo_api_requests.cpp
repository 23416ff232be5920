/*
 * Builds the requests, reads the envelopes and writes the log lines shared by the backend
 * operations. Log text is bounded while it is being built, then masked and cut, so a huge answer
 * costs little to log.
 */
#include "core/backend/kvo_api_requests.h"

#include "core/foundation/peer_text.h"
#include "core/net/log_masking.h"

#include <string>

namespace qm::kvo {

const Logger& log() {
    static const Logger logger(QStringLiteral("kvoApi"));
    return logger;
}

ClientRequest withBody(const QByteArray& method, const QString& path, const OrderedJson& body) {
    // postJson sets up the body and the method is then replaced, so a PUT is built just like a
    // POST.
    ClientRequest request = ClientRequest::postJson(path, body);
    request.method = method;
    return request;
}

ClientRequest withoutBody(const QByteArray& method, const QString& path, const QUrlQuery& query) {
    // The "?" is added only when there are parameters.
    ClientRequest request = ClientRequest::get(query.isEmpty() ? path : path + u'?' + query.toString(QUrl::FullyEncoded));
    request.method = method;
    return request;
}

Result<Resp> readEnvelope(const QByteArray& body) {
    // With exceptions off, bad input yields a discarded value, which the next line turns into an
    // error.
    const OrderedJson json = OrderedJson::parse(body.cbegin(), body.cend(), nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) return Error{QStringLiteral("The backend's answer is not JSON")};
    return Resp::fromJson(json);
}

namespace {

// Appends the JSON text of `value` to `out` until `out` holds `limit` bytes, a secret key's text
// value written as "***"; false once the limit is reached. What is written costs no more than
// the limit, however large the value.
bool appendJsonCut(const OrderedJson& value, std::string& out, std::size_t limit) {
    if (out.size() >= limit) return false;
    if (value.is_object() || value.is_array()) {
        const bool object = value.is_object();
        out += object ? '{' : '[';
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (it != value.begin()) out += ',';
            if (object) {
                out += OrderedJson(it.key()).dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
                out += ':';
                if (isSecretJsonKey(it.key()) && it.value().is_string()) {
                    out += "\"***\"";
                    continue;
                }
            }
            if (!appendJsonCut(it.value(), out, limit)) return false;
        }
        out += object ? '}' : ']';
    } else if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        // Takes one byte more than the room left, so a cut text always reaches the limit: with 24
        // of 1024 bytes used, up to 1001 are copied. The cut may split a UTF-8 character, which
        // the replace handler turns into a replacement mark instead of throwing.
        const OrderedJson head(text.substr(0, limit - out.size() + 1));
        out += head.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
    } else {
        out += value.dump();
    }
    return out.size() < limit;
}

}  // namespace

QString answerText(const Resp& resp) {
    // Some bytes past the length kept, for what an escape or the masking takes.
    const std::size_t limit = 2 * kAnswerLogLength;
    // The code comes first so that it survives any cut. A text that hits the limit stays without
    // its closing brace.
    std::string text = "{\"code\":" + std::to_string(resp.code) + ",\"msg\":";
    if (appendJsonCut(toJsonText(resp.msg), text, limit)) {
        text += ",\"data\":";
        if (appendJsonCut(resp.data, text, limit)) text += '}';
    }
    // Masking runs before the final cut, while the text still has its spare bytes.
    return peerText(maskSecrets(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))), kAnswerLogLength);
}

void logAnswer(const QString& label, const Resp& resp) { log().info(label + answerText(resp)); }

const OrderedJson& pageList(const OrderedJson& data) {
    // A static null, so the returned reference stays valid. Otherwise the reference points into
    // `data`, which must outlive its use.
    static const OrderedJson none;
    if (!data.is_object()) return none;
    const auto list = data.find("list");
    return list == data.end() ? none : *list;
}

Error missingService(const char* name) {
    return Error{QStringLiteral("The backend client has no %1 service").arg(QString::fromLatin1(name))};
}

}  // namespace qm::kvo
