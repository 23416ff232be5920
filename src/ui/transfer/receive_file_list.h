#pragma once

#include "core/lan/file_dto.h"
#include "core/lan/receive_session.h"

#include <QAbstractListModel>
#include <QHash>
#include <QListView>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <optional>
#include <vector>

namespace qm {

// The offered files of a receive session with the user's choice for each: taken under which name,
// or skipped.
class ReceiveFileListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { StateTextRole = Qt::UserRole + 1, StateKindRole, SelectedRole, FileTypeRole, FileIdRole };
    enum class StateKind { unchanged, renamed, skipped };

    using QAbstractListModel::QAbstractListModel;

    // The offer, in its order; every file starts skipped until the selection is applied.
    void setFiles(const std::vector<FileDto>& files);
    void applySelection(const FileSelection& selection);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Each file is checkable: checked while it is taken.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QModelIndex indexOf(const QString& fileId) const;

signals:
    // A file was taken or skipped by the last selection applied.
    void checkedChanged(int row);

private:
    struct Row {
        FileDto file;
        std::optional<QString> desired;
    };
    StateKind kindOf(const Row& row) const;

    std::vector<Row> rows_;
    QHash<QString, int> rowOfId_;
};

// Paints one file: the icon of its type, its name faded out at the end, the state line, an edit
// button and a checkbox.
class ReceiveFileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 56;

    explicit ReceiveFileDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

    // Where the edit button and the checkbox of an item lie.
    static QRect editRect(const QRect& item, Qt::LayoutDirection direction = Qt::LeftToRight);
    static QRect checkRect(const QRect& item, Qt::LayoutDirection direction = Qt::LeftToRight);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const QPixmap& typeIcon(int fileType, const QWidget* widget) const;
    mutable QHash<int, QPixmap> typeIcons_;
    mutable QPixmap editIcon_;
    mutable QPixmap editIconDisabled_;
    mutable QPixmap checkIcon_;
};

// The list of offered files on the options screen. Taps on a checkbox or an enabled edit button,
// Space (take or skip) and Enter or F2 (rename) on the current file, ask the page to act.
// Screen readers hear each file's checked state change and find both as actions of the file.
class ReceiveFileList : public QListView {
    Q_OBJECT
public:
    explicit ReceiveFileList(QWidget* parent = nullptr);

    ReceiveFileListModel& files() { return model_; }
    const ReceiveFileListModel& files() const { return model_; }

    // Ask the page to take or skip the file at `index`, or to rename it while it is taken.
    void requestToggle(const QModelIndex& index);
    void requestEdit(const QModelIndex& index);

signals:
    void toggleRequested(const QString& fileId, bool select);
    void editRequested(const QString& fileId);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ReceiveFileListModel model_;
};

}  // namespace qm
