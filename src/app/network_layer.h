#pragma once

#include "core/foundation/result.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace qm {

class DioProvider;
class HttpLogsNotifier;
class NetworkStateNotifier;
class SecurityNotifier;
class StartValues;

// This device's TLS identity, its addresses and the HTTP clients that present the identity, with
// their log. Each is made on first use.
class NetworkLayer {
public:
    // The bearer token the backend client sends; none while nobody is signed in.
    using BearerToken = std::function<std::optional<QString>()>;

    explicit NetworkLayer(StartValues& start);
    ~NetworkLayer();

    HttpLogsNotifier& httpLogs();
    // This device's addresses and connection kind; the first read starts watching them.
    NetworkStateNotifier& networkState();
    // The TLS identity of the settings store; fails as the store does.
    Result<SecurityNotifier*> security();
    // The HTTP clients, rebuilt when the TLS identity changes; fails as `security` does.
    Result<DioProvider*> dio();

    // Set by the account, which holds the token; an empty one (the default) sends none.
    void setBearerToken(BearerToken token) { bearerToken_ = std::move(token); }

private:
    StartValues& start_;
    BearerToken bearerToken_;
    std::unique_ptr<HttpLogsNotifier> httpLogs_;
    std::unique_ptr<NetworkStateNotifier> networkState_;
    std::unique_ptr<SecurityNotifier> security_;
    std::unique_ptr<DioProvider> dio_;
};

}  // namespace qm
