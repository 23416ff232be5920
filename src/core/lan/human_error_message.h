#pragma once

#include "core/net/client_response.h"

#include <QString>

namespace qm {

// What a failed request tells the user: "[<status>] <message>" when the peer answered (the
// "message" of a JSON object, or the body's text), else the failure's own text.
QString humanErrorMessage(const HttpFailure& failure);
// The failure as an Error of its kind, in those words.
Error humanError(const HttpFailure& failure);

}  // namespace qm
