#pragma once

#include "core/foundation/result.h"

#include <QByteArray>
#include <QUrl>

namespace qm {

// The most redirects one request follows.
inline constexpr int kMaxWebDavRedirects = 5;

// Whether an answer's status asks the client to go elsewhere with a "Location" (3xx).
inline bool isRedirectStatus(int status) { return status >= 300 && status < 400; }

// Where a request to `from` answered `status` with `location` goes next: 301, 302, 307 and 308
// are followed within the same origin, or from HTTP to HTTPS on the same host; every other
// redirect fails with an error naming the address it points to.
Result<QUrl> webdavRedirectTarget(const QUrl& from, int status, const QByteArray& location);

// A MOVE's Destination names the drive the way the request's own address did; after a redirect
// from `from` to `to` it names it the way the new address does: the part the two addresses do not
// share at their ends is swapped. A destination elsewhere stays as it is.
QByteArray redirectedDestination(const QByteArray& destination, const QByteArray& from, const QByteArray& to);

}  // namespace qm
