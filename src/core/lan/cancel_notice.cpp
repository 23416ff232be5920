/*
 * Sends a cancel request in two asynchronous steps: target finds the peer's URL, probing with the
 * probe client if needed, then the discovery client posts to it.
 */
#include "core/lan/cancel_notice.h"

#include "core/lan/api_route.h"
#include "core/lan/known_peer.h"
#include "core/lan/target_address.h"

namespace qm {

void sendCancelNotice(const DioCollection& clients, QObject* context, const Device& peer,
                      const std::optional<QString>& sessionId, HttpClient::Done done) {
    std::optional<UrlQuery> query;
    // Without a session id the request carries no query at all.
    if (sessionId) query = UrlQuery{{QStringLiteral("sessionId"), *sessionId}};
    // The callbacks can run after this function returns, so they hold copies of its arguments.
    const UrlProbe probe = [clients, context](const QString& url, std::function<void(bool)> answered) {
        probeIsConnect(*clients.probeClient, context, url, std::move(answered));
    };
    target(ApiRoute::cancel, peer, query, probe, [clients, context, peer, done = std::move(done)](const QString& url) {
        clients.discoveryClient->send(toKnownPeer(ClientRequest::post(url), peer), context, [done](const ClientResult& result) {
            if (done) done(result);
        });
    });
}

}  // namespace qm
