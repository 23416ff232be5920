#pragma once

#include "support/local_dav_server.h"

namespace qm::test {

// Debian's Apache with mod_dav on 127.0.0.1 and a free port, serving one folder under several
// locations: /digest and /basic ask for those schemes, /open asks for none, /slow sends at most
// 64 KiB/s, /nodav has no WebDAV (uploads there answer 405), /readonly forbids changes (403),
// /moved (302) and /permanent (301) redirect to /basic, /away to the same server under another
// host name. Every request is logged with the bytes that came in for it.
class ApacheDav : public LocalDavServer {
public:
    static constexpr const char* kUser = "alice";
    static constexpr const char* kPassword = "s3cret ü";

    ApacheDav();

    // The address of a location, with a trailing "/": url("digest") is http://127.0.0.1:P/digest/.
    QString url(const QString& location) const;

    // One answered request as the access log has it, with the bytes that came in for it
    // (request line, headers and body).
    struct Logged {
        QByteArray method;
        QByteArray path;
        int status = 0;
        qint64 bytesIn = 0;
    };
    QList<Logged> accessLog() const;
};

}  // namespace qm::test
