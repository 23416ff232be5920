/*
 * Converts an update offer to JSON and back through one field table.
 */
#include "core/account/app_update_data.h"

#include "core/foundation/json_record.h"

namespace qm {
namespace {

// Reading needs every row: an answer that lacks just one address, say `dlUrlLinux`, is refused as
// a whole on every platform, and `getAppUpdateData` then returns an error in place of the offer.
constexpr JsonField<AppUpdateData> kAppUpdateDataFields[] = {
    requiredKey<&AppUpdateData::id>("id"),
    requiredKey<&AppUpdateData::versionName>("versionName"),
    requiredKey<&AppUpdateData::versionCode>("versionCode"),
    requiredKey<&AppUpdateData::description>("description"),
    requiredKey<&AppUpdateData::dlUrlAndroid>("dlUrlAndroid"),
    requiredKey<&AppUpdateData::dlUrlWindows>("dlUrlWindows"),
    requiredKey<&AppUpdateData::dlUrlAndroidV8a>("dlUrlAndroidV8a"),
    requiredKey<&AppUpdateData::dlUrlAndroidV7a>("dlUrlAndroidV7a"),
    requiredKey<&AppUpdateData::dlUrlLinux>("dlUrlLinux"),
    requiredKey<&AppUpdateData::dlUrlMacos>("dlUrlMacos"),
};

}  // namespace

OrderedJson AppUpdateData::toJson() const { return writeRecord(*this, kAppUpdateDataFields); }

Result<AppUpdateData> AppUpdateData::fromJson(const OrderedJson& json) {
    return readRecord<AppUpdateData>(json, QStringLiteral("AppUpdateData"), kAppUpdateDataFields);
}

}  // namespace qm
