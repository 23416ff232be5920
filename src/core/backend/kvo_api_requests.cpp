#include "core/backend/kvo_api_requests.h"

#include "core/net/log_masking.h"

namespace qm::kvo {

const Logger& log() {
    static const Logger logger(QStringLiteral("kvoApi"));
    return logger;
}

ClientRequest withBody(const QByteArray& method, const QString& path, const OrderedJson& body) {
    ClientRequest request = ClientRequest::postJson(path, body);
    request.method = method;
    return request;
}

ClientRequest withoutBody(const QByteArray& method, const QString& path, const QUrlQuery& query) {
    ClientRequest request = ClientRequest::get(query.isEmpty() ? path : path + u'?' + query.toString(QUrl::FullyEncoded));
    request.method = method;
    return request;
}

QString answerText(const Resp& resp) { return maskSecrets(QString::fromUtf8(jsonBytes(resp.toJson()))); }

void logAnswer(const QString& label, const Resp& resp) { log().info(label + answerText(resp)); }

const OrderedJson& pageList(const OrderedJson& data) {
    static const OrderedJson none;
    if (!data.is_object()) return none;
    const auto list = data.find("list");
    return list == data.end() ? none : *list;
}

Error missingService(const char* name) {
    return Error{QStringLiteral("The backend client has no %1 service").arg(QString::fromLatin1(name))};
}

}  // namespace qm::kvo
