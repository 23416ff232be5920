/*
 * Finds an address at which a device answers and tells whether a peer is reachable, handing
 * results to callbacks. `target` gives a single-address device its URL at once and otherwise tries
 * the candidates in turn. `isConnect` takes the URL from `target` and then probes it, so a device
 * with several addresses is probed once more after the choice. Failed probes are reported as
 * false, with the reason going to the discovery log.
 */
#include "core/lan/lan_probes.h"

#include "core/foundation/logger.h"
#include "core/lan/multicast_service.h"
#include "core/lan/target_address.h"
#include "core/net/log_masking.h"

#include <memory>

namespace qm {
namespace {

const Logger routeLog(QStringLiteral("ApiRoute"));

// Tries the candidates one after the other until one answers.
void probeCandidates(const ProbeContext& context, ApiRoute route, const Device& device,
                     const std::optional<UrlQuery>& query, QStringList candidates, QObject* receiver,
                     std::function<void(QString)> done) {
    // The end of the recursion: no candidate answered, so the device's own `ip` is used and `done`
    // still receives a URL.
    if (candidates.isEmpty())
        return done(targetDirect(route, device.ip, device.port, device.https, device.version, query));
    const QString candidate = candidates.takeFirst();
    // The probe goes to the is-connect route whatever `route` is; the caller's route and the same
    // candidate make up the URL handed to `done`.
    const QString probe = targetDirect(ApiRoute::isConnect, candidate, device.port, device.https, device.version, query);
    routeLog.info(QStringLiteral("current test url: ") + maskSecrets(probe));
    isUrlConnect(context, probe, true, receiver,
                 [context, route, device, query, candidates, candidate, probe, receiver, done = std::move(done)](bool ok) mutable {
                     if (ok) {
                         routeLog.info(QStringLiteral("the url connect successful: ") + maskSecrets(probe));
                         return done(targetDirect(route, candidate, device.port, device.https, device.version, query));
                     }
                     routeLog.info(QStringLiteral("the url connect failed: ") + maskSecrets(probe));
                     probeCandidates(context, route, device, query, std::move(candidates), receiver, std::move(done));
                 });
}

}  // namespace

void isUrlConnect(const ProbeContext& context, const QString& url, bool fast, QObject* receiver,
                  std::function<void(bool)> done) {
    // `context.dio` is null by default and must be set before any probe; `discoveryLog` may stay
    // empty.
    const auto& client = fast ? context.dio->probeClient : context.dio->discoveryClient;
    client->send(ClientRequest::post(url), receiver, [context, url, done = std::move(done)](const ClientResult& result) {
        QString error;
        if (!result) {
            error = result.failure().toString();
        } else if (const auto json = result.response().json(); !json || !json->is_object()) {
            error = QStringLiteral("the answer is not a JSON object");
        } else {
            const auto it = json->find("is-connect");
            // A missing key or another type, such as the text "true", counts as false. The type
            // test must come first, because `get<bool>` throws on a value that is not a boolean.
            // An object is a verdict, so this returns without the error line below.
            return done(it != json->end() && it->is_boolean() && it->get<bool>());
        }
        if (context.discoveryLog)
            context.discoveryLog(QStringLiteral("[RESPONSE/UDP] send is-connect %1 \n error = %2").arg(maskSecrets(url), error));
        done(false);
    });
}

void isConnect(const ProbeContext& context, const Device& device, bool fast, QObject* receiver,
               std::function<void(bool)> done) {
    // Tested before `target`, so nothing is sent and `done` runs before this function returns.
    if (device.ip.isEmpty() || device.ip == QStringLiteral("-")) return done(false);
    target(context, ApiRoute::isConnect, device, std::nullopt, receiver,
           [context, device, fast, receiver, done = std::move(done)](const QString& url) mutable {
               isUrlConnect(context, url, fast, receiver, [context, device, done = std::move(done)](bool ok) {
                   if (ok && context.discoveryLog)
                       context.discoveryLog(QStringLiteral("[RESPONSE/TCP] send is-connect to %1 via TCP").arg(peerLabel(device)));
                   done(ok);
               });
           });
}

void target(const ProbeContext& context, ApiRoute route, const Device& device, const std::optional<UrlQuery>& query,
            QObject* receiver, std::function<void(QString)> done) {
    // With one address there is no choice to make: `done` runs within this call, and whether the
    // device answers there is not known.
    if (!device.hasMultiIPs()) return done(targetDirect(route, device.ip, device.port, device.https, device.version, query));
    routeLog.info(QStringLiteral("target device exist one more ips, choose one that can be connect"));
    probeCandidates(context, route, device, query, addressesToProbe(device), receiver, std::move(done));
}

}  // namespace qm
