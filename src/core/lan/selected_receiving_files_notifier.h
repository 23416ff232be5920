#pragma once

#include "core/foundation/notifier.h"
#include "core/foundation/result.h"
#include "core/lan/file_dto.h"
#include "core/lan/receive_session.h"

#include <QString>

#include <vector>

namespace qm {

// The user's choice on the receive screens: which offered files to accept (file id to the name
// to save under, in listing order). Application thread only.
class SelectedReceivingFilesNotifier : public Notifier<FileSelection> {
public:
    using Notifier::Notifier;

    // Every offered file, selected under its own name.
    void setFiles(const std::vector<FileDto>& files);
    // A new id goes last; a selected one keeps its place and gets its offered name back.
    void select(const FileDto& file);
    void unselect(const QString& fileId);
    // Fails, changing nothing, when the id is not selected.
    Status rename(const QString& fileId, const QString& newName);
    // prefix + counter (zero-padded to the width of the count when asked) + "." + extension.
    void applyCounter(bool padZero, const QString& prefix, bool sortFirst);
    // A random UUID version 4 + "." + extension for every selected file.
    void applyRandom();
};

}  // namespace qm
