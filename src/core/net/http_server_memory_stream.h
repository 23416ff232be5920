// Connections held in memory instead of sockets, so request handling can be driven without a
// network (tests and fuzz targets). Built into those only, never into the program.
#pragma once

#include "core/net/http_server.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>

namespace qm {

// A client connection held in memory; the server handles its requests like those of any other
// connection. Safe to read from any thread.
class HttpMemoryConnection {
public:
    struct Pipe;
    explicit HttpMemoryConnection(std::shared_ptr<Pipe> pipe) : pipe_(std::move(pipe)) {}

    // True once the server has closed the connection (after the last answer, or on an error).
    bool closed() const;
    // Everything the server wrote; complete once `closed` is true, empty before.
    QByteArray received() const;

private:
    std::shared_ptr<Pipe> pipe_;
};

// Opens a plain connection to `server` from `peerAddress` whose client sends `bytes` and then
// ends its side; the server receives them in reads of at most `readSize` bytes. `onClosed`, when
// given, runs on the server's thread once the connection is closed, so a caller can sleep until then.
std::shared_ptr<const HttpMemoryConnection> connectInMemory(HttpServer& server, const QByteArray& bytes,
                                                            const QString& peerAddress, std::size_t readSize,
                                                            std::function<void()> onClosed = {});

}  // namespace qm
