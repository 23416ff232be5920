#pragma once

#include "core/net/client_request.h"
#include "core/net/client_response.h"

#include <QStringList>

namespace qm {

// The lines the HTTP log gets for a request, an answer and a failure. Bodies appear as their
// byte count only, and secrets in URIs are masked.
QStringList httpLogRequestLines(const ClientRequest& request);
// The same for a request known by its address and the size of its body.
QStringList httpLogRequestLines(const QString& uri, qint64 bodySize);
// The body size the request's lines give: a file's as announced, else as it is on disk now.
qint64 httpLogBodySize(const ClientRequest& request);
QStringList httpLogResponseLines(const ClientResponse& response);
QStringList httpLogFailureLines(const QString& uri, const HttpFailure& failure);

}  // namespace qm
