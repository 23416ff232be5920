#pragma once

#include "core/foundation/notifier.h"
#include "core/foundation/result.h"
#include "core/lan/file_dto.h"
#include "core/lan/receive_session.h"
#include "core/lan/receiving_files.h"

#include <QElapsedTimer>
#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

namespace qm {

// The user's choice on the receive screens: which offered files to accept (file id to the name
// to save under, in listing order). Application thread only.
class SelectedReceivingFilesNotifier : public Notifier<FileSelection> {
public:
    using Notifier::Notifier;

    // Every offered file, selected under its own name.
    void setFiles(const std::vector<FileDto>& files);
    // Every file of the offer, selected under its own name, added a batch per turn of the event
    // loop: an offer may list hundreds of thousands. The first batch is there at once; while the
    // rest follows, watchers hear of it at most ten times a second, and once it is whole. Every
    // other change, and `whole()`, completes it first.
    void selectAll(ReceivingFiles files);
    bool filling() const { return fill_.has_value(); }
    // The selection with every file still to be added.
    const FileSelection& whole();
    // A new id goes last; a selected one keeps its place and gets its offered name back.
    void select(const FileDto& file);
    void unselect(const QString& fileId);
    // Fails, changing nothing, when the id is not selected.
    Status rename(const QString& fileId, const QString& newName);
    // prefix + counter (zero-padded to the width of the count when asked) + "." + extension.
    void applyCounter(bool padZero, const QString& prefix, bool sortFirst);
    // A random UUID version 4 + "." + extension for every selected file.
    void applyRandom();

    static constexpr std::size_t kFillBatch = 4096;

private:
    struct Fill {
        ReceivingFiles files;
        std::size_t next = 0;
        QElapsedTimer sinceHeard;
    };
    // Adds the next batch; the fill ends with the last one.
    void addBatch(FileSelection& selection);
    void fillLater();
    void completeFill();
    void dropFill();

    std::optional<Fill> fill_;
    quint64 fillRound_ = 0;  // a turn of an earlier fill finds it changed and does nothing
};

}  // namespace qm
