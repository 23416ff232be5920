#include "app/single_instance.h"

#include "core/lan/api_route.h"
#include "core/net/dio_collection.h"

#include <QEventLoop>
#include <QObject>

#include <optional>

namespace qm {

QString showUrl(const ShowRequest& request) {
    return targetDirect(ApiRoute::show, QStringLiteral("127.0.0.1"), request.port, request.https,
                        QStringLiteral("2.0"), UrlQuery{{QStringLiteral("token"), request.showToken}});
}

Status askRunningInstanceToShow(const ShowRequest& request) {
    const auto engine = CurlEngine::create(QStringLiteral("single-instance"));
    // A first instance that accepts but never answers must not hold this start forever.
    const RequestBounds bounds{.connect = kShowConnectWait,
                               .idle = kShowAnswerWait,
                               .total = kShowConnectWait + kShowAnswerWait,
                               .answer = dio_bounds::probe.answer};
    const auto client = createDio(bounds, request.identity, engine);
    ClientRequest show = ClientRequest::post(showUrl(request));

    // Start-up waits here, before the first frame, so a local loop serves the answer.
    QObject receiver;
    QEventLoop loop;
    std::optional<Status> outcome;
    client->send(std::move(show), &receiver, [&](const ClientResult& result) {
        outcome = result.ok() ? Status() : Status(Error{result.failure().toString()});
        loop.quit();
    });
    if (!outcome) loop.exec();
    return *outcome;
}

}  // namespace qm
