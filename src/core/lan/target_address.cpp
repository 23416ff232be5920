/*
 * Finds which address of a device with several IPs answers, and hands the route's URL on that
 * address to a callback. target() collects the candidates, and tryNext() probes them one at a
 * time, moving on when a probe reports failure. The first that answers ends the search; if none
 * does, the URL uses the device's own ip, so a result is no proof that the device was reached.
 */
#include "core/lan/target_address.h"

#include "core/foundation/logger.h"
#include "core/net/http_client.h"
#include "core/net/log_masking.h"

#include <memory>

namespace qm {
namespace {

const Logger targetAddressLog(QStringLiteral("ApiRoute"));

// The probing of one request: candidates in order, tried one after another.
struct Probing {
    ApiRoute route;
    Device device;
    std::optional<UrlQuery> query;
    UrlProbe probe;
    std::function<void(const QString&)> done;
    QStringList candidates;
    qsizetype next = 0;

    QString addressAt(ApiRoute r, const QString& ip) const {
        return targetDirect(r, ip, device.port, device.https, device.version, query);
    }
};

// The probe's callback holds the shared Probing, which keeps it alive between answers. A probe
// must call back exactly once: without a call `done` never runs, and a second call could run it
// twice.
void tryNext(const std::shared_ptr<Probing>& probing) {
    if (probing->next >= probing->candidates.size()) {
        probing->done(probing->addressAt(probing->route, probing->device.ip));
        return;
    }
    const QString candidate = probing->candidates.at(probing->next++);
    const QString probeUrl = probing->addressAt(ApiRoute::isConnect, candidate);
    targetAddressLog.info(QStringLiteral("current test url: ") + maskSecrets(probeUrl));
    probing->probe(probeUrl, [probing, candidate, probeUrl](bool answered) {
        if (answered) {
            targetAddressLog.info(QStringLiteral("the url connect successful: ") + maskSecrets(probeUrl));
            probing->done(probing->addressAt(probing->route, candidate));
            return;
        }
        targetAddressLog.info(QStringLiteral("the url connect failed: ") + maskSecrets(probeUrl));
        tryNext(probing);
    });
}

}  // namespace

// The device's current ip goes first, but only if allIps lists it; the rest follow in their order
// without duplicates, up to the limit.
QStringList addressesToProbe(const Device& device) {
    QStringList candidates;
    if (!device.allIps) return candidates;
    if (device.allIps->contains(device.ip)) candidates.append(device.ip);
    for (const QString& ip : *device.allIps) {
        if (candidates.size() == kMaxProbedAddresses) break;
        if (!candidates.contains(ip)) candidates.append(ip);
    }
    return candidates;
}

void probeIsConnect(const HttpClient& client, QObject* receiver, const QString& url, std::function<void(bool)> done) {
    client.send(ClientRequest::post(url), receiver, [done = std::move(done)](const ClientResult& result) {
        if (!result.ok()) return done(false);
        const Result<OrderedJson> json = result.response().json();
        // Only a JSON object whose "is-connect" is the boolean true counts; a missing key or the
        // string "true" is a no.
        done(json.ok() && json->is_object() && json->value("is-connect", OrderedJson()) == true);
    });
}

void target(ApiRoute route, const Device& device, const std::optional<UrlQuery>& query, const UrlProbe& probe,
            std::function<void(const QString&)> done) {
    // With nothing to choose from, `done` runs before target() returns, so callers must be ready
    // for that.
    if (!device.hasMultiIPs()) {
        done(targetDirect(route, device.ip, device.port, device.https, device.version, query));
        return;
    }
    targetAddressLog.info(QStringLiteral("target device exist one more ips, choose one that can be connect"));
    auto probing = std::make_shared<Probing>(Probing{route, device, query, probe, std::move(done), addressesToProbe(device), 0});
    tryNext(probing);
}

}  // namespace qm
