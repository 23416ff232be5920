#pragma once

#include "core/foundation/json_fields.h"
#include "core/net/http_message.h"

#include <QString>

namespace qm::standin {

// The stand-in's own answer codes. 0, 401, 4016 and 4022 mean what the program acts on; every
// other refusal uses one of the rest, so a client never mistakes it for one of those four.
enum class Code : int {
    success = 0,
    badRequest = 400,          // a field is missing or malformed
    internalError = 500,       // the stand-in itself failed
    storageFailed = 502,       // the user's object store did not do what was asked of it
    notSignedIn = 401,         // no bearer token, or an unknown or expired one
    requestRejected = 403,     // the sign, the encryption label or the body encryption does not check out
    notFound = 404,            // no such record of this user
    conflict = 409,            // the record exists already
    tooManyRequests = 429,     // the caller's address or the phone number has used up its budget for now
    wrongCredentials = 1001,   // mobile number and password do not match
    wrongSmsCode = 1002,       // no such code, or an expired one
    storageNotConfigured = 4016,
    tooManyDevices = 4022,
};

// The envelope every route answers with, as HTTP 200: {"code", "msg", "data"}.
HttpResponse envelope(Code code, const QString& msg, const OrderedJson& data = nullptr);
inline HttpResponse success(const OrderedJson& data = nullptr) { return envelope(Code::success, QString(), data); }

}  // namespace qm::standin
