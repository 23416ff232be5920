#pragma once

#include "core/net/http_exchange.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <utility>

namespace qm {

// Looks at a request on the server thread, before its handler would, when its whole body came
// with it (`body`; empty for a request without one). It takes the request, and answers it from any thread, or answers false to
// leave it to the route's handler on the application thread. It runs between two reads of every
// connection, so it never blocks: what may wait (a disk, a database) goes to another thread.
using ServerThreadHandler = std::function<bool(const std::shared_ptr<HttpExchange>&, const QByteArray& body)>;

struct HttpRoute {
    HttpHandler handler;                 // on the application thread
    ServerThreadHandler onServerThread;  // optional: a first look on the server thread
};

// Routes by exact method and path. A GET route also answers HEAD. Built before the server starts
// and read-only afterwards, so the server thread may look routes up without locking.
class HttpRouter {
public:
    void get(const QString& path, HttpHandler handler, ServerThreadHandler onServerThread = {}) {
        add(QStringLiteral("GET"), path, std::move(handler), std::move(onServerThread));
    }
    void post(const QString& path, HttpHandler handler, ServerThreadHandler onServerThread = {}) {
        add(QStringLiteral("POST"), path, std::move(handler), std::move(onServerThread));
    }
    void add(const QString& method, const QString& path, HttpHandler handler, ServerThreadHandler onServerThread = {}) {
        routes_[{method, path}] = HttpRoute{std::move(handler), std::move(onServerThread)};
    }

    // The route for the request line, or nullptr when none matches.
    const HttpRoute* find(const QString& method, const QString& path) const {
        const QString lookup = method == QStringLiteral("HEAD") ? QStringLiteral("GET") : method;
        const auto it = routes_.find({lookup, path});
        return it == routes_.end() ? nullptr : &it->second;
    }

private:
    std::map<std::pair<QString, QString>, HttpRoute> routes_;
};

}  // namespace qm
