#pragma once

#include "support/local_dav_server.h"

namespace qm::test {

// Debian's nginx with its WebDAV module and the PROPFIND extension, serving /dav/ on 127.0.0.61
// without a login. It lists no content types and takes folder addresses only with a trailing "/".
class NginxDav : public LocalDavServer {
public:
    NginxDav();

    // http://127.0.0.61:P/dav/
    QString url() const;
};

}  // namespace qm::test
