/*
 * Builds the backend requests for the user's drives and the drive types, and turns the replies
 * into typed answers. Most methods only describe a route, a body or query, a log label and a
 * reader. The drive list does more: once it has arrived, the synced passwords are stored one at a
 * time, and only then does the caller's future complete.
 */
#include "core/drive/pan_api.h"

#include "core/backend/kvo_api_record.h"
#include "core/backend/kvo_api_requests.h"

#include <memory>

namespace qm {
namespace {

using kvo::withBody;
using kvo::withoutBody;

// Without a password this yields JSON null, so the request body still has its "pwd" key, with null
// as the value.
OrderedJson drivePassword(const std::optional<QString>& pwd) { return pwd ? OrderedJson(toJsonText(*pwd)) : OrderedJson(); }

// Stores the synced password of each drive, one after another, then answers.
void storeDrivePasswords(const PanApi::KeepPassword& store, QObject* context,
                         std::shared_ptr<const std::vector<UserPanInfo>> drives, std::size_t index,
                         std::function<void()> done) {
    while (index < drives->size() && !(*drives)[index].pwd) ++index;
    // The end of the list, also reached at once when it is empty or no remaining drive has a
    // password. This is the only place that calls done.
    if (index == drives->size()) return done();
    const UserPanInfo& drive = (*drives)[index];
    // The next store starts only from this continuation, so two never overlap. The lambda copies
    // store and shares drives because the call that started it has returned by the time it runs.
    // With passwords on drives 0 and 2 of three, index 0 is stored, index 1 is skipped, index 2 is
    // stored, and index 3 ends the chain.
    store(drive.uuid, *drive.pwd).then(context, [store, context, drives, index, done = std::move(done)](Status stored) {
        // A failed store is logged and the chain goes on, so one drive's password cannot hold back
        // the list or the other passwords.
        if (!stored.ok()) kvo::log().warning(QStringLiteral("cannot keep a synced drive password"), stored.error().message);
        storeDrivePasswords(store, context, drives, index + 1, done);
    });
}

}  // namespace

Future<RespOf<std::vector<UserPanInfo>>> PanApi::getUserPanList() const {
    auto [future, promise] = Future<RespOf<std::vector<UserPanInfo>>>::make();
    const auto read = [](const OrderedJson& data) { return kvo::readList<UserPanInfo>(data, &UserPanInfo::fromMap); };
    // The continuation captures the keeper by copy and the client by address, not this, so the
    // PanApi object itself may be gone when the answer arrives.
    api_.record<std::vector<UserPanInfo>>(withoutBody("GET", QStringLiteral("/app-api/kvo/user-pan/list")),
                                          QStringLiteral("getUserPanList："), read)
        .then(&api_, [keep = keepPassword_, context = &api_, promise](RespOf<std::vector<UserPanInfo>> answer) {
            // A failed request has no value and no passwords to keep, so its answer passes
            // straight through, as does any answer when no keeper was given.
            if (!answer.value || !keep) return promise.set(std::move(answer));
            auto drives = std::make_shared<const std::vector<UserPanInfo>>(*answer.value);
            // The original answer travels inside done and is delivered unchanged, whatever became
            // of the stores.
            storeDrivePasswords(keep, context, drives, 0,
                                [promise, answer = std::move(answer)] { promise.set(answer); });
        });
    return future;
}

Future<RespOf<UserPanInfo>> PanApi::createUserPan(const QString& customName, const std::optional<QString>& pwd, qint64 panId,
                                                  const QString& serverUrl, const QString& account) const {
    return api_.record<UserPanInfo>(withBody("POST", QStringLiteral("/app-api/kvo/user-pan/create"),
                                             {{"customName", toJsonText(customName)},
                                              {"pwd", drivePassword(pwd)},
                                              {"panId", panId},
                                              {"serverUrl", toJsonText(serverUrl)},
                                              {"account", toJsonText(account)}}),
                                    QStringLiteral("createUserPan："), &UserPanInfo::fromMap);
}

Future<RespOf<UserPanInfo>> PanApi::updateUserPan(qint64 id, qint64 panId, const QString& customName,
                                                  const std::optional<QString>& pwd, const QString& serverUrl,
                                                  const QString& account) const {
    return api_.record<UserPanInfo>(withBody("PUT", QStringLiteral("/app-api/kvo/user-pan/update"),
                                             {{"id", id},
                                              {"panId", panId},
                                              {"customName", toJsonText(customName)},
                                              {"pwd", drivePassword(pwd)},
                                              {"serverUrl", toJsonText(serverUrl)},
                                              {"account", toJsonText(account)}}),
                                    QStringLiteral("updateUserPan："), &UserPanInfo::fromMap);
}

Future<Resp> PanApi::deleteUserPan(qint64 id) const {
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("id"), QString::number(id));
    // The id goes in the query string, as this request has no body. The result is a plain envelope
    // without a typed value.
    return api_.envelope(withoutBody("DELETE", QStringLiteral("/app-api/kvo/user-pan/delete"), query),
                         QStringLiteral("deleteUserPan："));
}

Future<RespOf<std::vector<PanInfo>>> PanApi::getPanList() const {
    return api_.record<std::vector<PanInfo>>(withoutBody("GET", QStringLiteral("/app-api/kvo/pan/page")),
                                             QStringLiteral("getPanList："), [](const OrderedJson& data) {
                                                 // This route answers with a page, so the list is
                                                 // taken out of it before its items are read.
                                                 return kvo::readList<PanInfo>(kvo::pageList(data), &PanInfo::fromMap);
                                             });
}

}  // namespace qm
