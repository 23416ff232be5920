#pragma once

#include "core/foundation/notifier.h"
#include "core/foundation/result.h"
#include "core/lan/cross_file.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace qm {

// An installed application as the system reports it.
struct InstalledApp {
    QString packageName;
    QString displayName;
    QString apkPath;  // its package file
    std::optional<QString> versionName;
    qint64 updateTimeMillis = 0;

    bool operator==(const InstalledApp&) const = default;
};

// The app list's search text and its two filters. A value: change it by copying.
struct ApkProviderParam {
    QString query;
    bool includeSystemApps = false;
    bool onlyAppsWithLaunchIntent = true;

    bool operator==(const ApkProviderParam&) const = default;
};

// The two filters alone: the system list is fetched once per value of it.
struct CachedApkProviderParam {
    bool includeSystemApps = false;
    bool onlyAppsWithLaunchIntent = true;

    bool operator==(const CachedApkProviderParam&) const = default;
};

// The search parameters, kept for the life of the program, with the system lists held per
// filter pair and the package sizes held per path.
class ApkProvider : public Notifier<ApkProviderParam> {
public:
    using Query = std::function<std::vector<InstalledApp>(const CachedApkProviderParam&)>;
    explicit ApkProvider(Query query, QObject* parent = nullptr);

    // The filtered, sorted list for the current parameters; a new filter pair asks the system once.
    std::vector<InstalledApp> apps();
    // The size of the file at `path`, none when it cannot be read.
    std::optional<qint64> sizeOf(const QString& path);

private:
    Query query_;
    std::map<std::pair<bool, bool>, std::vector<InstalledApp>> lists_;
    std::map<QString, std::optional<qint64>> sizes_;
};

// The system's list of installed applications for the two filters, without icons. Only Android
// has one: everywhere else, as on this build's systems, the list is empty.
std::vector<InstalledApp> queryInstalledApps(const CachedApkProviderParam& filters);

// The apps whose lower-cased display name contains the trimmed, lower-cased query, or whose
// package name contains it as given; sorted by display name in character-code order.
std::vector<InstalledApp> filterApps(std::vector<InstalledApp> apps, const QString& query);

// The app as a pending file: "<name> - v<version>.apk" of kind apk, with its package file's size
// and path and the update time as modification time. Fails when the package file is unreadable.
Result<CrossFile> convertApplication(const InstalledApp& app);

}  // namespace qm
