#pragma once

#include "core/net/http_exchange.h"

#include <QString>

#include <map>
#include <utility>

namespace qm {

// Routes by exact method and path. A GET route also answers HEAD. Built before the server starts
// and read-only afterwards, so the server thread may look routes up without locking.
class HttpRouter {
public:
    void get(const QString& path, HttpHandler handler) { add(QStringLiteral("GET"), path, std::move(handler)); }
    void post(const QString& path, HttpHandler handler) { add(QStringLiteral("POST"), path, std::move(handler)); }
    void add(const QString& method, const QString& path, HttpHandler handler) {
        routes_[{method, path}] = std::move(handler);
    }

    // The handler for the request line, or nullptr when none matches.
    const HttpHandler* find(const QString& method, const QString& path) const {
        const QString lookup = method == QStringLiteral("HEAD") ? QStringLiteral("GET") : method;
        const auto it = routes_.find({lookup, path});
        return it == routes_.end() ? nullptr : &it->second;
    }

private:
    std::map<std::pair<QString, QString>, HttpHandler> routes_;
};

}  // namespace qm
