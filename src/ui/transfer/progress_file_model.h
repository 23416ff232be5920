#pragma once

#include "core/foundation/file_type.h"
#include "core/lan/receiving_files.h"

#include <QAbstractListModel>
#include <QMultiHash>
#include <QStyledItemDelegate>

#include <optional>
#include <utility>
#include <vector>

namespace qm {

// What one file row of the progress screen shows.
struct ProgressFileRow {
    QString id;
    QString name;  // the name it is saved under when known, else the offered one
    qint64 size = 0;
    FileType fileType = FileType::other;
    FileStatus status = FileStatus::queue;
    double fraction = 0;
    std::optional<QString> path;  // where it can be opened from, when known
    bool savedToGallery = false;
    std::optional<QString> errorMessage;
    // Never started because the session was cancelled; shown so rather than as waiting.
    bool cancelled = false;

    bool operator==(const ProgressFileRow&) const = default;
};

// What the card of a transfer counts: the share of each file that went over; a file that failed
// or was skipped never counts as done, whatever share it reached.
struct ProgressTotals {
    int finishedFiles = 0;
    qint64 bytesDone = 0;

    ProgressTotals& operator+=(const ProgressTotals& other);
    ProgressTotals& operator-=(const ProgressTotals& other);
    bool operator==(const ProgressTotals&) const = default;
};
// What one row adds to the totals.
ProgressTotals progressShare(const ProgressFileRow& row);

// The file rows of a transfer, with their totals kept as rows change. A change of some rows is
// told to the view as the runs of rows that really changed, so a redraw of a session of
// thousands of files costs what moved, not the whole list.
class ProgressFileModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // The whole list anew.
    void setRows(std::vector<ProgressFileRow> rows);
    // The rows at those positions replaced.
    void updateRows(std::vector<std::pair<std::size_t, ProgressFileRow>> changed);
    const ProgressFileRow& row(int index) const { return rows_.at(static_cast<size_t>(index)); }
    // The positions of the rows of that file id.
    QList<int> positionsOf(const QString& id) const { return positions_.values(id); }
    const ProgressTotals& totals() const { return totals_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    static QString accessibleRowName(const ProgressFileRow& file);

    std::vector<ProgressFileRow> rows_;
    QMultiHash<QString, int> positions_;
    ProgressTotals totals_;
};

// Paints a file row: the thumbnail, the name with its size, and below it the file's bar while it
// is sent or else its state, with an info mark when it has an error message.
class ProgressFileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 66;

    explicit ProgressFileDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the info mark of a row drawn in `rowRect` is, for a row whose state text is `statusText`.
    static QRect infoMarkRect(const QRect& rowRect, const QFont& font, const QString& statusText,
                              Qt::LayoutDirection direction = Qt::LeftToRight);
    // The text below the name of a row that is not being sent.
    static QString statusText(const ProgressFileRow& row);
};

}  // namespace qm
