/*
 * Decides whether a redirect may be followed and rewrites a MOVE's destination to match the new
 * address. The target is checked for its scheme, then the status, then the host, and the first
 * check that fails gives the error.
 */
#include "core/drive/webdav_redirect.h"

namespace qm {
namespace {

int portOf(const QUrl& url) { return url.port(url.scheme() == QStringLiteral("https") ? 443 : 80); }

bool sameHost(const QUrl& a, const QUrl& b) { return a.host().compare(b.host(), Qt::CaseInsensitive) == 0; }

// Credentials go on only where the drive is: its own origin, or the same host over TLS.
bool staysWithTheDrive(const QUrl& from, const QUrl& to) {
    if (!sameHost(from, to)) return false;
    if (from.scheme() == to.scheme()) return portOf(from) == portOf(to);
    // Ports are not compared here, since TLS listens on another one; going from HTTPS to HTTP
    // gives false.
    return from.scheme() == QStringLiteral("http") && to.scheme() == QStringLiteral("https");
}

// The codes that keep the method and the body (301 and 302 do for WebDAV servers in practice).
bool isFollowedStatus(int status) { return status == 301 || status == 302 || status == 307 || status == 308; }

}  // namespace

Result<QUrl> webdavRedirectTarget(const QUrl& from, int status, const QByteArray& location) {
    const QUrl to = from.resolved(QUrl::fromEncoded(location));
    const QString address = to.isValid() ? to.toString() : QString::fromUtf8(location);
    if (!to.isValid() || (to.scheme() != QStringLiteral("http") && to.scheme() != QStringLiteral("https")))
        return Error{QStringLiteral("the server sent the request to an address that is not HTTP(S): ") + address};
    if (!isFollowedStatus(status))
        return Error{QStringLiteral("a redirect with status %1 is not followed: %2").arg(status).arg(address)};
    if (!staysWithTheDrive(from, to)) return Error{QStringLiteral("a redirect to another server is not followed: ") + address};
    return to;
}

QByteArray redirectedDestination(const QByteArray& destination, const QByteArray& from, const QByteArray& to) {
    qsizetype shared = 0;
    while (shared < from.size() && shared < to.size() && from[from.size() - 1 - shared] == to[to.size() - 1 - shared]) ++shared;
    const QByteArray fromPrefix = from.chopped(shared);
    if (!destination.startsWith(fromPrefix)) return destination;
    return to.chopped(shared) + destination.mid(fromPrefix.size());
}

}  // namespace qm
