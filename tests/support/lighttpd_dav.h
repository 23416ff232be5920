#pragma once

#include "support/local_dav_server.h"

namespace qm::test {

// Debian's lighttpd with mod_webdav, serving /dav/ on 127.0.0.62 without a login. It lists no
// content types, as no type table is configured.
class LighttpdDav : public LocalDavServer {
public:
    LighttpdDav();

    // http://127.0.0.62:P/dav/
    QString url() const;
};

}  // namespace qm::test
