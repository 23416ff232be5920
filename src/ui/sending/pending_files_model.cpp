/*
 * Mirrors a notifier's list of pending entries as model rows. The constructor copies the present
 * list and watches for later ones; follow() compares such a list with rows_ and reports the
 * difference as at most one removal and one insertion. totalSize_ changes before the matching end
 * call, so a slot on rowsRemoved or rowsInserted reads a sum that fits the rows.
 */
#include "ui/sending/pending_files_model.h"

#include "core/foundation/format_utils.h"
#include "core/i18n/text_direction.h"

#include <algorithm>
#include <numeric>

namespace qm {
namespace {

// The qint64 start value keeps the sum in 64 bits; an empty range gives 0.
qint64 sizeOf(std::vector<CrossFile>::const_iterator first, std::vector<CrossFile>::const_iterator last) {
    return std::accumulate(first, last, qint64{0}, [](qint64 sum, const CrossFile& entry) { return sum + entry.size; });
}

}  // namespace

// A text file known by its path alone, without held bytes, does not count.
bool isTextEntry(const CrossFile& entry) { return entry.fileType == FileType::text && entry.bytes.has_value(); }

QString selectedFileTitle(const CrossFile& entry) {
    if (!isTextEntry(entry)) return entry.name;
    QString text = QString::fromUtf8(*entry.bytes);
    // The pair goes first, so "a\r\nb" becomes "a b" with one space instead of two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\n', u' ');
    text.replace(u'\r', u' ');
    return u'"' + text + u'"';
}

PendingFilesModel::PendingFilesModel(const Notifier<std::vector<CrossFile>>& files, QObject* parent)
    : QAbstractListModel(parent), rows_(files.state()), totalSize_(sizeOf(rows_.begin(), rows_.end())) {
    files.watch(this, [this](const std::vector<CrossFile>& next) { follow(next); });
}

// A flat list: a row has no children, so a valid parent gives 0.
int PendingFilesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

// Throws for a row out of range, negative ones included, as the cast makes them huge. The
// reference holds until follow() next changes rows_.
const CrossFile& PendingFilesModel::fileAt(int row) const { return rows_.at(static_cast<std::size_t>(row)); }

QVariant PendingFilesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const CrossFile& file = fileAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return selectedFileTitle(file);
    case Qt::AccessibleDescriptionRole:
        if (file.notSent) return sendOutcomeLabel(*file.notSent) + QStringLiteral(", ") + asReadableFileSize(file.size);
        return asReadableFileSize(file.size);
    case Qt::ToolTipRole: {
        QString tip = isolateValue(selectedFileTitle(file)) + QLatin1Char('\n') + isolateValue(asReadableFileSize(file.size));
        if (file.notSent) tip += QLatin1Char('\n') + sendOutcomeLabel(*file.notSent);
        return tip;
    }
    default: return {};
    }
}

// From A B C D to A C D, front is 1 and back is 2, so just row 1 is removed. From A B C to A X C,
// row 1 is removed and a new row 1 inserted. Equal lists signal nothing.
void PendingFilesModel::follow(const std::vector<CrossFile>& next) {
    // The entries both lists share at the front and at the back stay; the old ones between them
    // go and the new ones between them come. Removing an entry or adding entries in front thus
    // touches only those rows.
    const std::size_t shorter = std::min(rows_.size(), next.size());
    std::size_t front = 0;
    while (front < shorter && rows_[front] == next[front]) ++front;
    // Stopping at shorter - front keeps the two shared parts from overlapping. From A A to A,
    // front takes the one shared entry and back stays 0; counting it twice would turn the ranges
    // inside out.
    std::size_t back = 0;
    while (back < shorter - front && rows_[rows_.size() - 1 - back] == next[next.size() - 1 - back]) ++back;

    const auto gone = std::pair(rows_.cbegin() + static_cast<std::ptrdiff_t>(front),
                                rows_.cend() - static_cast<std::ptrdiff_t>(back));
    if (gone.first != gone.second) {
        beginRemoveRows({}, static_cast<int>(front), static_cast<int>(rows_.size() - back) - 1);
        // Summed before the erase, which invalidates these iterators.
        totalSize_ -= sizeOf(gone.first, gone.second);
        rows_.erase(gone.first, gone.second);
        endRemoveRows();
    }
    const auto come = std::pair(next.cbegin() + static_cast<std::ptrdiff_t>(front),
                                next.cend() - static_cast<std::ptrdiff_t>(back));
    if (come.first != come.second) {
        // By now rows_ holds just the shared front and back, so the new entries go in at `front`.
        beginInsertRows({}, static_cast<int>(front), static_cast<int>(next.size() - back) - 1);
        totalSize_ += sizeOf(come.first, come.second);
        rows_.insert(rows_.cbegin() + static_cast<std::ptrdiff_t>(front), come.first, come.second);
        endInsertRows();
    }
}

}  // namespace qm
