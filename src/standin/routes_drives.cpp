/*
 * Serves the user's drives, the catalogue of drive types and the offer of a newer program version.
 * A create or update body is parsed by driveIn into a row, stored under the caller's user id and
 * sent back through driveJson, which joins the row with its drive type by `panId`. The update
 * offer does not involve the store: it is read from a file in the data folder on each request.
 */
#include "standin/backend_service.h"

#include "core/account/app_update_data.h"

#include <QFile>
#include <QUuid>

namespace qm::standin {
namespace {

const QString kUpdateOfferFile = QStringLiteral("app-update.json");

// Used both for the catalogue page and inside each drive's "panRespVO", so a change here shows in
// both. The two server addresses may be missing, but their keys are still written.
OrderedJson typeJson(const DriveTypeRow& type) {
    return OrderedJson{{"id", type.id},
                       {"name", toJsonText(type.name)},
                       {"type", toJsonText(type.type)},
                       {"logoUrl", toJsonText(type.logoUrl)},
                       {"serverUrl", nullableJson(type.serverUrl)},
                       {"offcialUrl", nullableJson(type.officialUrl)}};
}

// The drive in a create or update body; `id` is read for updates only.
Result<DriveRow> driveIn(const OrderedJson& body, bool withId) {
    // The reads run one after another and failed() is asked once at the end, so a partly filled
    // row never leaves this function. A missing name or account becomes empty text, while `pwd`
    // and `serverUrl` stay unset and can be told from empty ones.
    JsonFields f(body, QStringLiteral("user-pan"));
    DriveRow drive;
    if (withId) drive.id = f.requiredInt("id");
    drive.panId = f.requiredInt("panId");
    drive.customName = f.optionalText("customName").value_or(QString());
    drive.pwd = f.optionalText("pwd");
    drive.serverUrl = f.optionalText("serverUrl");
    drive.account = f.optionalText("account").value_or(QString());
    if (f.failed()) return f.error();
    return drive;
}

}  // namespace

void BackendService::addDriveRoutes(HttpRouter& router) {
    // The handlers capture this lambda by copy, because the local variable is gone by the time a
    // request arrives.
    const auto driveJson = [this](const DriveRow& drive) {
        const std::optional<DriveTypeRow> type = store_.driveType(drive.panId);
        // A drive without a name of its own is shown under its type's name, but the stored name
        // stays empty, so the reply follows the type's current name. If the type is not found, the
        // name is sent as it is and "panRespVO" is null.
        return OrderedJson{{"id", drive.id},
                           {"panId", drive.panId},
                           {"customName", toJsonText(drive.customName.isEmpty() && type ? type->name : drive.customName)},
                           {"pwd", nullableJson(drive.pwd)},
                           {"serverUrl", nullableJson(drive.serverUrl)},
                           {"uuid", toJsonText(drive.uuid)},
                           {"account", toJsonText(drive.account)},
                           {"panRespVO", type ? typeJson(*type) : OrderedJson()}};
    };

    addRoute(router, QStringLiteral("GET"), QStringLiteral("/app-api/kvo/user-pan/list"), [this, driveJson](const Call& call) {
        OrderedJson list = OrderedJson::array();
        for (const DriveRow& drive : store_.drives(call.userId)) list.push_back(driveJson(drive));
        return success(list);
    });

    addRoute(router, QStringLiteral("POST"), QStringLiteral("/app-api/kvo/user-pan/create"), [this, driveJson](const Call& call) {
        Result<DriveRow> drive = driveIn(call.body, false);
        if (!drive.ok()) return badRequest(drive.error().message);
        // Checked before anything is stored, so a new drive cannot refer to a type the store
        // doesn't know.
        if (!store_.driveType(drive->panId)) return notFound(QStringLiteral("the drive type"));
        // The body has no say in either identifier: the uuid is made here and the id comes from
        // the store. Both are set on the local row, so the reply carries them without reading the
        // drive back.
        drive.value().uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        drive.value().id = store_.createDrive(call.userId, *drive);
        return success(driveJson(*drive));
    });

    addRoute(router, QStringLiteral("PUT"), QStringLiteral("/app-api/kvo/user-pan/update"), [this, driveJson](const Call& call) {
        const Result<DriveRow> drive = driveIn(call.body, true);
        if (!drive.ok()) return badRequest(drive.error().message);
        if (!store_.driveType(drive->panId)) return notFound(QStringLiteral("the drive type"));
        // The user id goes along with the drive's id, so an id that is not among the caller's
        // drives is answered with not found.
        if (!store_.updateDrive(call.userId, *drive)) return notFound(QStringLiteral("the drive"));
        // driveIn fills in no uuid, so the reply is built from the stored row and not from the
        // parsed one.
        return success(driveJson(*store_.drive(call.userId, drive->id)));
    });

    addRoute(router, QStringLiteral("DELETE"), QStringLiteral("/app-api/kvo/user-pan/delete"), [this](const Call& call) {
        bool isNumber = false;
        // A missing id becomes empty text, which is no number either, so the one test below covers
        // both cases.
        const qint64 id = call.request.queryValue(QStringLiteral("id")).value_or(QString()).toLongLong(&isNumber);
        if (!isNumber) return badRequest(QStringLiteral("id is needed"));
        if (!store_.deleteDrive(call.userId, id)) return notFound(QStringLiteral("the drive"));
        return success(true);
    });

    addRoute(router, QStringLiteral("GET"), QStringLiteral("/app-api/kvo/pan/page"), [this](const Call&) {
        OrderedJson list = OrderedJson::array();
        for (const DriveTypeRow& type : store_.driveTypes()) list.push_back(typeJson(type));
        // Taken before the list is moved into the reply, since its size could not be relied on
        // afterwards. The whole catalogue goes out as one page, so the total is the length of the
        // list.
        const auto total = static_cast<qint64>(list.size());
        return success(OrderedJson{{"list", std::move(list)}, {"total", total}});
    });

    // The newer version is whatever "app-update.json" in the data folder offers, if anything.
    addRoute(router, QStringLiteral("GET"), QStringLiteral("/app-api/kvo/api/get-app-update-data"), [this](const Call& call) {
        bool isNumber = false;
        const qint64 versionCode = call.request.queryValue(QStringLiteral("versionCode")).value_or(QString()).toLongLong(&isNumber);
        if (!isNumber) return badRequest(QStringLiteral("versionCode is needed"));
        // Opened anew on each request, so an edited offer takes effect without a restart.
        QFile file(settings_.dataDir.filePath(kUpdateOfferFile));
        // A missing file is the normal case of no offer and counts as success. A file that exists
        // but cannot be opened or parsed is an internal error that gives the reason.
        if (!file.exists()) return success();
        if (!file.open(QIODevice::ReadOnly)) return envelope(Code::internalError, file.errorString());
        const Result<OrderedJson> json = parseJsonObject(file.readAll());
        if (!json.ok()) return envelope(Code::internalError, kUpdateOfferFile + QStringLiteral(": ") + json.error().message);
        const Result<AppUpdateData> offer = AppUpdateData::fromJson(*json);
        if (!offer.ok()) return envelope(Code::internalError, kUpdateOfferFile + QStringLiteral(": ") + offer.error().message);
        // Only a strictly higher version is offered: with 12 in the file, a program at 11 gets the
        // offer, and one at 12 or 13 gets null.
        return success(offer->versionCode > versionCode ? offer->toJson() : OrderedJson());
    });
}

}  // namespace qm::standin
