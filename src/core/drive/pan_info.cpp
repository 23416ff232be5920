/*
 * Reads the backend's drive records from JSON and writes them as text for logs. Field readers note
 * problems in a shared JsonFields object, which is asked once after the reads, so a record is
 * either returned whole or replaced by an error. A user's drive contains the record of its type,
 * which is parsed by the type's own reader.
 */
#include "core/drive/pan_info.h"

#include "core/foundation/json_record.h"

namespace qm {
namespace {

// The keys kept; "type" and "offcialUrl" are checked but not kept.
constexpr JsonField<PanInfo> kPanInfoFields[] = {
    requiredKey<&PanInfo::id>("id"),
    requiredKey<&PanInfo::name>("name"),
    requiredKey<&PanInfo::logoUrl>("logoUrl"),
    nullableKey<&PanInfo::serverUrl>("serverUrl"),
};

}  // namespace

Result<PanInfo> PanInfo::fromMap(const OrderedJson& json) {
    JsonFields f(json, QStringLiteral("PanInfo"));
    PanInfo info;
    readFields(f, info, kPanInfoFields);
    // The returned values are dropped; the calls are made so that a wrong "type" or "offcialUrl"
    // counts in the failed() check below.
    f.requiredText("type");
    f.optionalText("offcialUrl");
    if (f.failed()) return f.error();
    return info;
}

QString PanInfo::toString() const { return describeRecord(QStringLiteral("PanInfo"), writeRecord(*this, kPanInfoFields)); }

std::optional<QString> UserPanInfo::effectiveServerUrl() const {
    return serverUrl ? serverUrl : pan.serverUrl;
}

Result<UserPanInfo> UserPanInfo::fromMap(const OrderedJson& json) {
    JsonFields f(json, QStringLiteral("UserPanInfo"));
    UserPanInfo info;
    info.id = f.requiredInt("id");
    f.requiredInt("panId");
    const std::optional<QString> customName = f.optionalText("customName");
    info.pwd = f.optionalText("pwd");
    info.serverUrl = f.optionalText("serverUrl");
    info.uuid = f.requiredText("uuid");
    info.account = f.requiredText("account");
    const OrderedJson& panJson = f.requiredObject("panRespVO");
    // Asked before the nested object is parsed, so a missing "panRespVO" is reported as this
    // record's error and panJson is not used.
    if (f.failed()) return f.error();
    Result<PanInfo> pan = PanInfo::fromMap(panJson);
    // The prefix tells a fault in the nested record from one in the drive's own fields.
    if (!pan) return Error{QStringLiteral("UserPanInfo: panRespVO: ") + pan.error().message};
    info.pan = std::move(pan).value();
    // Trimming serves the test only: "  " falls back to the type's name, while " Home " is kept
    // with its spaces. It needs info.pan, so it follows the nested parse.
    info.customName = customName && !customName->trimmed().isEmpty() ? *customName : info.pan.name;
    return info;
}

QString UserPanInfo::toString() const {
    return describeRecord(QStringLiteral("UserPanInfo"), OrderedJson{{"id", id},
                                                                     {"customName", toJsonText(customName)},
                                                                     {"serverUrl", nullableJson(serverUrl)},
                                                                     {"uuid", toJsonText(uuid)},
                                                                     {"account", toJsonText(account)},
                                                                     {"pan", toJsonText(pan.toString())}});
}

}  // namespace qm
