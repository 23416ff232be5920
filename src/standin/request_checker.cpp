/*
 * Decides whether a request may reach its route and turns its encrypted body into JSON. The
 * headers are compared first, then the sign is decrypted and checked, and the body is decrypted
 * only when all of that has passed. Sign and body go through the same decryption step, with one
 * key and IV derived in the constructor. The first check that fails ends the run, and its
 * rejection is what the caller gets.
 */
#include "standin/request_checker.h"

#include "core/foundation/aes_cbc.h"
#include "core/foundation/digest.h"

#include <QStringList>

#include <algorithm>
#include <cstdlib>

namespace qm::standin {
namespace {

Rejection rejected(const QString& message) { return Rejection{Code::requestRejected, message}; }

// Digits only, so a sign, a space or an empty text is refused. The limit of 18 digits keeps the
// number within a signed 64-bit integer.
bool isWholeNumber(const std::string& text) {
    return !text.empty() && text.size() <= 18 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// iv_ is cut from key_, so key_ has to stay declared before iv_ in the class: members are
// initialised in declaration order. The digest is kept as lower-case hex because checkSign
// compares it as text, with case.
RequestChecker::RequestChecker(const BackendDeployment& deployment, Clock clock)
    : key_(deployment.requestKey.toUtf8()),
      iv_(key_.left(16)),
      cryptMethod_(deployment.cryptMethod),
      signCode_(deployment.signCode),
      constantDigest_(QString::fromLatin1(md5(deployment.signConstant.toUtf8()).toHex())),
      clock_(std::move(clock)) {}

std::variant<OrderedJson, Rejection> RequestChecker::check(const HttpRequest& request, const QByteArray& body,
                                                           bool unencryptedAllowed) const {
    if (request.header("cryptmethod").value_or("") != cryptMethod_.toStdString()) {
        return rejected(QStringLiteral("unknown encryption method"));
    }
    if (request.header("tenant-id").value_or("") != "1") return rejected(QStringLiteral("unknown tenant"));
    const std::string buildNumber = request.header("appversion").value_or("");
    if (!isWholeNumber(buildNumber)) return rejected(QStringLiteral("the build number is missing"));
    if (auto refused = checkSign(request.header("sign").value_or(""), buildNumber)) return *refused;

    const std::string encrypted = request.header("dataencrypted").value_or("");
    // The sign has been checked by now, so an unencrypted upload skips only the decryption. The
    // null JSON returned says nothing about the body.
    if (encrypted == "false" && unencryptedAllowed) return OrderedJson();
    if (encrypted != "true") return rejected(QStringLiteral("this route takes an encrypted body"));
    return decryptBody(body);
}

std::variant<OrderedJson, Rejection> RequestChecker::decryptBody(const QByteArray& body) const {
    // Trimmed because the strict Base64 decoding in decrypt would fail on a trailing line break.
    const Result<QString> text = decrypt(body.trimmed());
    if (!text.ok()) return rejected(QStringLiteral("the body cannot be decrypted"));
    // With exceptions turned off, malformed text gives a discarded value, which the next line
    // tests. An encrypted "null" passes, while arrays, numbers and strings are refused.
    OrderedJson json = OrderedJson::parse(text->toStdString(), nullptr, false);
    if (json.is_discarded() || !(json.is_object() || json.is_null())) {
        return Rejection{Code::badRequest, QStringLiteral("the body is not a JSON object")};
    }
    return json;
}

std::optional<Rejection> RequestChecker::checkSign(const std::string& sign, const std::string& buildNumber) const {
    const Result<QString> text = decrypt(QByteArray::fromStdString(sign));
    if (!text.ok()) return rejected(QStringLiteral("the sign cannot be decrypted"));
    // The plain sign has four parts: sign code, signing time in milliseconds, build number, digest
    // of the constant.
    const QStringList parts = text->split(QLatin1Char('#'));
    if (parts.size() != 4 || parts[0] != signCode_ || parts[3] != constantDigest_) {
        return rejected(QStringLiteral("the sign is not made with this backend's constants"));
    }
    // Compared as text, so "0120" and "120" are different build numbers.
    if (parts[2] != QString::fromStdString(buildNumber)) {
        return rejected(QStringLiteral("the sign's build number differs from the request's"));
    }
    bool isNumber = false;
    const qint64 signedAt = parts[1].toLongLong(&isNumber);
    // The window is open both ways, so a caller's clock may run ahead as well as behind. A sign
    // made at 1000000 is accepted while this clock reads 700000 to 1300000, both ends included.
    if (!isNumber || std::abs(clock_() - signedAt) > kSignWindowMs) {
        return rejected(QStringLiteral("the sign is outside the accepted time window"));
    }
    return std::nullopt;
}

Result<QString> RequestChecker::decrypt(const QByteArray& base64) const {
    const auto cipherText = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!cipherText || cipherText.decoded.isEmpty()) return Error{QStringLiteral("not Base64")};
    const Result<QByteArray> plain = aesCbcDecrypt(key_, iv_, cipherText.decoded);
    if (!plain.ok()) return plain.error();
    return QString::fromUtf8(*plain);
}

}  // namespace qm::standin
