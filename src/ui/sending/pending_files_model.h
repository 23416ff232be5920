#pragma once

#include "core/foundation/notifier.h"
#include "core/lan/cross_file.h"

#include <QAbstractListModel>

#include <vector>

namespace qm {

// A text typed for sending: a text file whose bytes are held.
bool isTextEntry(const CrossFile& entry);
// The title of an entry: a text entry's text on one line between double quotes, else its name.
QString selectedFileTitle(const CrossFile& entry);

// The pending-send list as rows, one per entry in list order: shown as the title, named for
// screen readers by the title and described by the readable size. It keeps the list it shows,
// so that each change tells the views which rows went and which came: a view keeps its current
// row and its place when an entry goes, and lays out only what changed.
class PendingFilesModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit PendingFilesModel(const Notifier<std::vector<CrossFile>>& files, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    const CrossFile& fileAt(int row) const;
    // The sizes of all entries together.
    qint64 totalSize() const { return totalSize_; }

private:
    void follow(const std::vector<CrossFile>& next);

    std::vector<CrossFile> rows_;
    qint64 totalSize_ = 0;
};

}  // namespace qm
