#pragma once

#include "core/lan/cross_file.h"
#include "core/lan/receive_services.h"
#include "core/lan/server_utils.h"
#include "core/net/http_router.h"

#include <QString>

#include <memory>
#include <vector>

namespace qm {

// Web share: the page, its texts, and the two routes through which a browser the user let in
// lists and downloads the shared files. It keeps no state of its own: the files and the browser
// visits live in the server state.
class SendController {
public:
    // What the start of the server fixes for its routes.
    struct Own {
        QString alias;
        QString fingerprint;
    };

    SendController(ServerUtils& utils, ReceiveServices& services);

    void installRoutes(HttpRouter& router, const Own& own);

    // Shares `files` anew on the running server; every earlier visit is dropped.
    void initializeWebSend(const std::vector<CrossFile>& files);
    void acceptRequest(const QString& sessionId);
    void declineRequest(const QString& sessionId);

private:
    using ExchangePtr = std::shared_ptr<HttpExchange>;

    void pageHandler(const ExchangePtr& exchange, const QString& assetPath, const std::string& contentType);
    void textsHandler(const ExchangePtr& exchange);
    void prepareDownloadHandler(const ExchangePtr& exchange, const Own& own);
    void downloadHandler(const ExchangePtr& exchange);

    void answerVisit(const ExchangePtr& exchange, const Own& own, const QString& sessionId, bool accepted);
    void answerFiles(HttpExchange& exchange, const Own& own, const QString& sessionId) const;
    void decide(const QString& sessionId, bool accepted);

    ServerUtils& utils_;
    ReceiveServices& services_;
};

}  // namespace qm
