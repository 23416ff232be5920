/*
 * Lists applications from a pluggable query, narrows them by search text and turns one into a file
 * entry. The query's raw lists are held per filter pair and searched afresh on each call, so a
 * change of the search text alone does not ask the system again.
 */
#include "core/lan/installed_apps.h"

#include <QFileInfo>

#include <algorithm>

namespace qm {

ApkProvider::ApkProvider(Query query, QObject* parent) : Notifier(ApkProviderParam{}, parent), query_(std::move(query)) {}

std::vector<InstalledApp> ApkProvider::apps() {
    const ApkProviderParam& param = state();
    const std::pair key{param.includeSystemApps, param.onlyAppsWithLaunchIntent};
    auto held = lists_.find(key);
    if (held == lists_.end()) {
        // Without a query function the list is empty, and is held like any other.
        held = lists_.emplace(key, query_ ? query_({param.includeSystemApps, param.onlyAppsWithLaunchIntent})
                                          : std::vector<InstalledApp>{}).first;
    }
    // `filterApps` takes its list by value, so its erasing and sorting leave the held list whole.
    return filterApps(held->second, param.query);
}

std::optional<qint64> ApkProvider::sizeOf(const QString& path) {
    auto held = sizes_.find(path);
    if (held == sizes_.end()) {
        const QFileInfo file(path);
        // A path that is not a file is remembered as none, and is not looked up again either.
        held = sizes_.emplace(path, file.isFile() ? std::optional<qint64>(file.size()) : std::nullopt).first;
    }
    return held->second;
}

std::vector<InstalledApp> queryInstalledApps(const CachedApkProviderParam& /*filters*/) { return {}; }

std::vector<InstalledApp> filterApps(std::vector<InstalledApp> apps, const QString& query) {
    // " Mail " becomes "mail", which finds the name "My Mail" and the package "com.example.mail";
    // a blank query keeps the whole list.
    const QString wanted = query.trimmed().toLower();
    if (!wanted.isEmpty()) {
        std::erase_if(apps, [&wanted](const InstalledApp& app) {
            return !app.displayName.toLower().contains(wanted) && !app.packageName.contains(wanted);
        });
    }
    std::sort(apps.begin(), apps.end(),
              [](const InstalledApp& a, const InstalledApp& b) { return a.displayName < b.displayName; });
    return apps;
}

Result<CrossFile> convertApplication(const InstalledApp& app) {
    const QFileInfo package(app.apkPath);
    if (!package.isFile()) return Error{QStringLiteral("%1 is not a readable file").arg(app.apkPath)};
    CrossFile entry;
    // "Notes " with version "1.2" becomes "Notes - v1.2.apk"; without a version it is "Notes -
    // v.apk".
    entry.name = app.displayName.trimmed() + QStringLiteral(" - v") + app.versionName.value_or(QString()) + QStringLiteral(".apk");
    entry.fileType = FileType::apk;
    entry.size = package.size();
    entry.path = app.apkPath;
    entry.lastModifiedMilli = app.updateTimeMillis;
    return entry;
}

}  // namespace qm
