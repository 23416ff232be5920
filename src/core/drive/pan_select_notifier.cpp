/*
 * Lists a drive's folder over WebDAV, looks up the local transfer records of the listed files and
 * publishes both as the folder that drive shows. The work passes through two asynchronous steps,
 * the listing and then the database, and each request carries a number so that an outdated answer
 * can be told from the newest. A failure in either step ends in the same place, which marks the
 * loading bar, logs, shows a toast and leaves the published folders alone.
 */
#include "core/drive/pan_select_notifier.h"

#include "core/drive/pan_loading_notifier.h"
#include "core/foundation/logger.h"
#include "core/foundation/path_folder.h"
#include "core/i18n/failure_in_words.h"
#include "core/i18n/translations.h"

#include <algorithm>

namespace qm {
namespace {

const Logger panSelectNotifierLog(QStringLiteral("PanSelectNotifier"));

// A 500 answer gives the toast with its reason, a 404 the plain one, and so does an error that is
// neither an HTTP status nor over the limit.
QString listingFailureToast(const QString& path, const Error& error) {
    // A listing over the limit is neither a missing folder nor the network: the toast names the
    // limit. A server that refuses the folder for another reason than its absence says which.
    const bool refused = error.kind == ErrorKind::httpStatus && error.httpStatus != 404;
    if (error.kind == ErrorKind::tooLarge || refused) return t().driveScreens.cannotReadFolderBecause(path, failureInWords(error));
    return t().driveScreens.cannotReadFolder(path);
}

}  // namespace

PanSelectNotifier::PanSelectNotifier(AppDatabase& database, PanLoadingNotifier& loading)
    : panEntityDao_(database), loading_(loading) {}

void PanSelectNotifier::selectFolder(const WebDavClient& client, const QString& path, std::function<void(bool)> done) {
    // setProgress puts the bar back to 0 and setFinish fills it from there, so their order
    // matters. The filling does not wait for the answer.
    loading_.setProgress(client.id());
    loading_.setFinish(client.id());
    // A drive's first listing gets number 1. If number 2 is asked for while 1 is still under way,
    // 1 is dropped when its records arrive, even if it ends last.
    const std::uint64_t request = ++latestRequest_[client.id()];
    // The client, path and callback are captured by value, as the caller's references may be gone
    // when the answer comes.
    client.readDir(path, this, [this, client, path, request, done = std::move(done)](Result<std::vector<WebDavEntry>> files) {
        if (!files) return failed(path, files.error(), done);
        listed(client, path, request, std::move(files).value(), done);
    });
}

void PanSelectNotifier::listed(const WebDavClient& client, const QString& path, std::uint64_t request,
                               std::vector<WebDavEntry> files, std::function<void(bool)> done) {
    // One look-up for the whole folder: a folder of 100,000 files is one answer to this thread, not 100,000.
    std::vector<QString> paths;
    paths.reserve(files.size());
    // The paths are copied out before the next statement moves the files away.
    for (const WebDavEntry& file : files) paths.push_back(file.path);
    auto data = std::make_shared<PanSelectorData>(PanSelectorData{client.id(), path, std::move(files), {}});
    panEntityDao_.getPanLocalEntities(std::move(paths))
        .then(this, [this, data, path, request, done](Result<std::vector<std::optional<PanLocalEntity>>> found) {
            if (!found) return failed(path, found.error(), done);
            // Checked after the look-up, since a newer listing can be asked for during either
            // step. An outdated one is no error: it reports false without a toast.
            if (latestRequest_.value(data->clientId) != request) {
                if (done) done(false);
                return;
            }
            // Paths without a record are skipped, so records can be shorter than files and must
            // not be matched to them by index.
            for (std::optional<PanLocalEntity>& record : found.value())
                if (record) data->records.push_back(std::move(*record));
            show(data);
            if (done) done(true);
        });
}

void PanSelectNotifier::failed(const QString& path, const Error& error, const std::function<void(bool)>& done) {
    loading_.setFail();
    panSelectNotifierLog.warning(QStringLiteral("unable read path: ") + path + QStringLiteral(", exceptinon = ") + error.message);
    if (showToast_) showToast_(listingFailureToast(path, error));
    if (done) done(false);
}

// Works on a copy of the list and replaces the drive's pointer, so a holder of the earlier state
// keeps the folder it was given.
void PanSelectNotifier::show(PanSelectorDataRef data) {
    std::vector<PanSelectorDataRef> entries = state().entries;
    const auto same = std::find_if(entries.begin(), entries.end(),
                                   [&](const PanSelectorDataRef& e) { return e->clientId == data->clientId; });
    if (same != entries.end()) *same = std::move(data);
    else entries.insert(entries.begin(), std::move(data));
    setState(PanSelections{std::move(entries)});
}

void PanSelectNotifier::selectCurrent(const WebDavClient& client, const std::optional<QString>& targetPath) {
    const PanSelectorDataRef shown = getPanSelectorData(client.id());
    if (!targetPath) {
        selectFolder(client, shown ? shown->getSelectPath() : QStringLiteral("/"));
        return;
    }
    // With "/a/" shown, a target of "/b/" does nothing, and neither does a target for a drive that
    // shows no folder yet.
    if (shown && PathFolder::isSameDir(shown->getSelectPath(), *targetPath)) selectFolder(client, *targetPath);
}

void PanSelectNotifier::selectCurrentParentDir(const WebDavClient& client) {
    if (const PanSelectorDataRef shown = getPanSelectorData(client.id())) selectFolder(client, shown->getParentPath());
}

// Gives null for a drive that has not had a folder listed successfully.
PanSelectorDataRef PanSelectNotifier::getPanSelectorData(const QString& clientId) const {
    const auto found = std::find_if(state().entries.begin(), state().entries.end(),
                                    [&](const PanSelectorDataRef& e) { return e->clientId == clientId; });
    return found == state().entries.end() ? nullptr : *found;
}

}  // namespace qm
