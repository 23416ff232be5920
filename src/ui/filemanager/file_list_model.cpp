/*
 * Holds the entries of the file list and serves them to the view, to screen readers and to drags.
 * Rows change only through reset and append, which announce the change to attached views around
 * it. The delegate reads entries through entry() and shares detailsOf and sourceTextOf with the
 * accessible text, so both say the same.
 */
#include "ui/filemanager/file_list_model.h"

#include "core/foundation/format_utils.h"
#include "core/i18n/file_type_names.h"
#include "core/i18n/text_direction.h"
#include "core/i18n/translations.h"

#include <QMimeData>
#include <QUrl>

namespace qm {

// Views drop their selection and indexes on a reset; append keeps them. References from entry()
// end here.
void FileListModel::reset(std::vector<FileManagerEntry> entries) {
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
}

void FileListModel::append(std::vector<FileManagerEntry> entries) {
    // Without rows the last index would lie before the first, which beginInsertRows does not
    // allow.
    if (entries.empty()) return;
    const int first = static_cast<int>(entries_.size());
    // Both ends are inclusive: 20 entries added to 50 are announced as rows 50 to 69.
    beginInsertRows({}, first, first + static_cast<int>(entries.size()) - 1);
    // The vector may reallocate, so references from an earlier entry() must not be kept across
    // this.
    entries_.insert(entries_.end(), std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
    endInsertRows();
}

// The list is flat: a valid parent is a row, and rows have no children.
int FileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

// The time is shown in the user's zone, in a fixed numeric pattern that does not follow the
// locale.
QString FileListModel::detailsOf(const FileManagerEntry& entry) {
    return fileKindName(entry.fileType) + QStringLiteral(" · ") + isolateValue(asReadableFileSize(entry.size)) +
           QStringLiteral(" · ") + isolateValue(entry.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
}

QString FileListModel::sourceTextOf(FileManagerEntrySource source) {
    switch (source) {
    case FileManagerEntrySource::localNetwork: return t().general.localNetwork();
    case FileManagerEntrySource::cloudAssistant: return t().general.wanNetwork();
    case FileManagerEntrySource::cloudDisk: return t().general.cloudDisk();
    }
    return {};
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    // entry() does not check its row, so an index past the end has to be caught here.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const FileManagerEntry& shown = entry(index.row());
    switch (role) {
    case Qt::DisplayRole: return shown.name;
    case Qt::AccessibleTextRole:
        return shown.name + QStringLiteral(", ") + sourceTextOf(shown.source) + QStringLiteral(", ") + detailsOf(shown);
    case Qt::ToolTipRole: return shown.path;
    // Gives the row number, not the entry itself; entry() turns it into one.
    case EntryRole: return QVariant::fromValue(index.row());
    default: return {};
    }
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList FileListModel::mimeTypes() const {
    return {QStringLiteral("text/uri-list"), QStringLiteral("text/plain")};
}

// Only the first index is carried, even if several are dragged. The caller owns the returned
// object; null means there is nothing to drag.
QMimeData* FileListModel::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty()) return nullptr;
    const FileManagerEntry& dragged = entry(indexes.first().row());
    auto* data = new QMimeData;
    if (dragged.isEntryExist()) data->setUrls({QUrl::fromLocalFile(dragged.path)});
    else data->setText(dragged.name);
    return data;
}

}  // namespace qm
