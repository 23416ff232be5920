#pragma once

#include "core/foundation/json_fields.h"
#include "core/foundation/result.h"

#include <QString>

namespace qm {

// A newer version the backend's update query offers. Every key is required.
struct AppUpdateData {
    qint64 id = 0;
    QString versionName;
    qint64 versionCode = 0;  // the new version's build number
    QString description;
    QString dlUrlAndroid;
    QString dlUrlWindows;
    QString dlUrlAndroidV8a;
    QString dlUrlAndroidV7a;
    QString dlUrlLinux;
    QString dlUrlMacos;

    bool operator==(const AppUpdateData&) const = default;

    OrderedJson toJson() const;
    static Result<AppUpdateData> fromJson(const OrderedJson& json);
};

}  // namespace qm
