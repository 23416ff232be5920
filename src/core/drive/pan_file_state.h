#pragma once

#include "core/db/pan_local_entity.h"
#include "core/drive/pan_resp.h"
#include "core/foundation/notifier.h"
#include "core/foundation/result.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace qm {

// One transfer's live state, changed in place.
struct PanFileState {
    PanLocalEntity entity;  // with its row id
    double percent = 0;  // negative while the total is unknown
    bool isUpload = true;
    std::optional<PanResp> result;  // none while it runs
    std::optional<Error> failure = std::nullopt;  // a failed transfer's, whose kind tells the user why
    qint64 bytes = 0;               // moved so far, as last reported

    QString key() const { return QString::number(entity.id); }
};

using PanFileStateRef = std::shared_ptr<PanFileState>;

// Every transfer since the program started, in the order they were added. Progress changes an
// entry in place and publishes a new revision of the same list, so it costs the same however
// many transfers there were.
struct PanFileStates {
    std::shared_ptr<const std::vector<PanFileStateRef>> entries = std::make_shared<std::vector<PanFileStateRef>>();
    quint64 revision = 0;

    bool operator==(const PanFileStates&) const = default;
};

class PanFileStateNotifier : public Notifier<PanFileStates> {
public:
    // Adds the state under its key unless one is there (that one is kept).
    void addNewFile(const PanFileState& state);
    void setFilePercent(const QString& key, double percent, qint64 bytes = 0);
    void setFileResult(const QString& key, const PanResp& result, const std::optional<Error>& failure = std::nullopt);
    // The transfer starts over: no progress, no result.
    void restartFile(const QString& key);
    PanFileStateRef getPanFileState(const QString& key) const;

private:
    void publish(std::shared_ptr<const std::vector<PanFileStateRef>> entries);

    std::map<QString, PanFileStateRef> byKey_;
};

}  // namespace qm
