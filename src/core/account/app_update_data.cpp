#include "core/account/app_update_data.h"

namespace qm {

OrderedJson AppUpdateData::toJson() const {
    return {{"id", id},
            {"versionName", toJsonText(versionName)},
            {"versionCode", versionCode},
            {"description", toJsonText(description)},
            {"dlUrlAndroid", toJsonText(dlUrlAndroid)},
            {"dlUrlWindows", toJsonText(dlUrlWindows)},
            {"dlUrlAndroidV8a", toJsonText(dlUrlAndroidV8a)},
            {"dlUrlAndroidV7a", toJsonText(dlUrlAndroidV7a)},
            {"dlUrlLinux", toJsonText(dlUrlLinux)},
            {"dlUrlMacos", toJsonText(dlUrlMacos)}};
}

Result<AppUpdateData> AppUpdateData::fromJson(const OrderedJson& json) {
    JsonFields f(json, QStringLiteral("AppUpdateData"));
    AppUpdateData data{f.requiredInt("id"),           f.requiredText("versionName"),     f.requiredInt("versionCode"),
                       f.requiredText("description"), f.requiredText("dlUrlAndroid"),    f.requiredText("dlUrlWindows"),
                       f.requiredText("dlUrlAndroidV8a"), f.requiredText("dlUrlAndroidV7a"), f.requiredText("dlUrlLinux"),
                       f.requiredText("dlUrlMacos")};
    if (f.failed()) return f.error();
    return data;
}

}  // namespace qm
