#pragma once

#include "core/filemanager/file_manager_entry.h"

#include <QAbstractListModel>

#include <vector>

namespace qm {

// The rows on screen: a prefix of the filtered list that grows a page at a time. A dragged row
// carries its file when the file is there, else its name as text.
class FileListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { EntryRole = Qt::UserRole + 1 };

    using QAbstractListModel::QAbstractListModel;

    // Replaces every row.
    void reset(std::vector<FileManagerEntry> entries);
    // Adds rows at the end.
    void append(std::vector<FileManagerEntry> entries);
    const FileManagerEntry& entry(int row) const { return entries_[static_cast<size_t>(row)]; }
    const std::vector<FileManagerEntry>& entries() const { return entries_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

    // The second line of a row: the type's name, the size and the time.
    static QString detailsOf(const FileManagerEntry& entry);
    static QString sourceTextOf(FileManagerEntrySource source);

private:
    std::vector<FileManagerEntry> entries_;
};

}  // namespace qm
