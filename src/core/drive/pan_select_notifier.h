#pragma once

#include "core/db/pan_entity_dao.h"
#include "core/drive/pan_selector_data.h"
#include "core/drive/webdav_client.h"
#include "core/foundation/notifier.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qm {

class AppDatabase;
class PanLoadingNotifier;

using PanSelectorDataRef = std::shared_ptr<const PanSelectorData>;

// The shown folder of every drive opened so far: a drive listed for the first time goes to the
// front, one listed again keeps its place.
struct PanSelections {
    std::vector<PanSelectorDataRef> entries;

    bool operator==(const PanSelections&) const = default;
};

// Lists drive folders and keeps what each drive shows. Application thread only; when two
// listings of one drive overlap, the one asked for last decides, whichever ends last: a listing
// asked for before a delete must not bring the deleted entry back.
class PanSelectNotifier : public Notifier<PanSelections> {
public:
    PanSelectNotifier(AppDatabase& database, PanLoadingNotifier& loading);

    void setShowToast(std::function<void(const QString&)> showToast) { showToast_ = std::move(showToast); }

    // Lists the folder and makes it the drive's shown one; `done` (optional) hears whether it
    // could. A failure, or a later listing of the same drive asked for meanwhile, keeps what is shown.
    void selectFolder(const WebDavClient& client, const QString& path, std::function<void(bool)> done = {});
    // Lists the shown folder again ("/" for a drive not shown yet); with `targetPath`, only when
    // that is the folder the drive shows.
    void selectCurrent(const WebDavClient& client, const std::optional<QString>& targetPath = std::nullopt);
    void selectCurrentParentDir(const WebDavClient& client);
    PanSelectorDataRef getPanSelectorData(const QString& clientId) const;

private:
    void listed(const WebDavClient& client, const QString& path, std::uint64_t request,
                std::vector<WebDavEntry> files, std::function<void(bool)> done);
    void failed(const QString& path, const Error& error, const std::function<void(bool)>& done);
    void show(PanSelectorDataRef data);

    PanEntityDao panEntityDao_;
    PanLoadingNotifier& loading_;
    std::function<void(const QString&)> showToast_;
    QHash<QString, std::uint64_t> latestRequest_;  // by drive id: the number of its newest listing
};

}  // namespace qm
