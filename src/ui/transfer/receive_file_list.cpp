/*
 * Shows the files of an offer and asks the page to change the choice, without changing it itself.
 * The model keeps a row for each file, with its desired name or none; setFiles fills it and
 * applySelection then lays the current choice over it. The delegate paints rows from the model's
 * roles, and its static rectangles serve painting and hit tests alike, so both agree on where the
 * controls lie. Mouse, keys and accessibility actions end in requestToggle or requestEdit, which
 * only emit signals; a row changes when a new selection is applied.
 */
#include "ui/transfer/receive_file_list.h"

#include "core/foundation/format_utils.h"
#include "core/i18n/text_direction.h"
#include "core/i18n/translations.h"
#include "ui/transfer/receive_file_list_accessible.h"
#include "ui/transfer/transfer_widgets.h"
#include "ui/views/activatable.h"
#include "ui/views/icons.h"
#include "ui/views/theme_colors.h"
#include "ui/views/thumbnails.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include <mutex>

namespace qm {

// Replaces all rows inside a model reset, so views drop their old indexes. The id map is rebuilt
// along with them, since applySelection and indexOf find rows through it; if an id came twice, the
// later row would win.
void ReceiveFileListModel::setFiles(const std::vector<FileDto>& files) {
    beginResetModel();
    rows_.clear();
    rowOfId_.clear();
    rows_.reserve(files.size());
    for (const FileDto& file : files) {
        rowOfId_.insert(file.id, static_cast<int>(rows_.size()));
        rows_.push_back({file, std::nullopt});
    }
    endResetModel();
}

// Every row is first cleared to skipped, then the selected files get their names, so a file
// missing from the selection ends up skipped and an id that was not offered is ignored. Example:
// with row 0 taken and row 1 skipped, a selection holding only row 1's file sends checkedChanged
// for both rows.
void ReceiveFileListModel::applySelection(const FileSelection& selection) {
    std::vector<bool> wasTaken;
    wasTaken.reserve(rows_.size());
    for (Row& row : rows_) {
        wasTaken.push_back(row.desired.has_value());
        row.desired.reset();
    }
    for (const auto& [id, name] : selection) {
        const auto found = rowOfId_.constFind(id);
        if (found != rowOfId_.constEnd()) rows_[*found].desired = name;
    }
    // With no rows the last index would be row -1, so there is no valid range to report.
    if (rows_.empty()) return;
    emit dataChanged(index(0), index(static_cast<int>(rows_.size()) - 1));
    // Sent only after all rows are final, so a listener that reads any row back sees its new
    // state. A row that was only renamed stays taken and sends nothing here; dataChanged has
    // covered it.
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].desired.has_value() != wasTaken[i]) emit checkedChanged(static_cast<int>(i));
    }
}

// The flag only describes the row. The model has no setData of its own, so the check state is not
// written through the view but changes through applySelection.
Qt::ItemFlags ReceiveFileListModel::flags(const QModelIndex& index) const {
    return QAbstractListModel::flags(index) | Qt::ItemIsUserCheckable;
}

int ReceiveFileListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }

ReceiveFileListModel::StateKind ReceiveFileListModel::kindOf(const Row& row) const {
    if (!row.desired) return StateKind::skipped;
    return *row.desired == row.file.fileName ? StateKind::unchanged : StateKind::renamed;
}

// A skipped file has no desired name, so the display and accessible texts fall back to the offered
// one. The state text sits in a lambda, so translation and size formatting run only for the roles
// that use them.
QVariant ReceiveFileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    const auto stateText = [&] {
        const StateKind kind = kindOf(row);
        const QString state = kind == StateKind::skipped ? t().general.skipped()
                              : kind == StateKind::unchanged ? t().general.unchanged()
                                                             : t().general.renamed();
        return state + QStringLiteral(" - ") + isolateValue(asReadableFileSize(row.file.size));
    };
    switch (role) {
        case Qt::DisplayRole: return row.desired.value_or(row.file.fileName);
        case Qt::AccessibleTextRole: return row.desired.value_or(row.file.fileName) + QStringLiteral(", ") + stateText();
        case StateTextRole: return stateText();
        case StateKindRole: return static_cast<int>(kindOf(row));
        case SelectedRole: return row.desired.has_value();
        case Qt::CheckStateRole: return row.desired.has_value() ? Qt::Checked : Qt::Unchecked;
        case FileTypeRole: return static_cast<int>(row.file.fileType);
        case FileIdRole: return row.file.id;
        default: return {};
    }
}

QModelIndex ReceiveFileListModel::indexOf(const QString& fileId) const {
    const auto found = rowOfId_.constFind(fileId);
    return found == rowOfId_.constEnd() ? QModelIndex() : index(*found);
}

// Worked out for left to right, then mirrored within the item if needed. For an item 400 wide at x
// 0, right() is 399, so the button covers x 329 to 356, or 43 to 70 when mirrored.
QRect ReceiveFileDelegate::editRect(const QRect& item, Qt::LayoutDirection direction) {
    return QStyle::visualRect(direction, item, {item.right() - 70, item.center().y() - 14, 28, 28});
}

// In the same 400 wide item the box covers x 369 to 392, which leaves 12 pixels between it and the
// edit button.
QRect ReceiveFileDelegate::checkRect(const QRect& item, Qt::LayoutDirection direction) {
    return QStyle::visualRect(direction, item, {item.right() - 30, item.center().y() - 12, 24, 24});
}

// The reference points into the hash, and a later insert may move its entries, so use it before
// asking for another type.
const QPixmap& ReceiveFileDelegate::typeIcon(int fileType, const QWidget* widget) const {
    auto found = typeIcons_.find(fileType);
    if (found == typeIcons_.end()) {
        const qreal ratio = widget ? widget->devicePixelRatioF() : 1.0;
        found = typeIcons_.insert(fileType, iconPixmap(fileTypeIcon(static_cast<FileType>(fileType)), themeColors(widget).onBackground, 32, ratio));
    }
    return *found;
}

void ReceiveFileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QWidget* widget = option.widget;
    const ThemeColors colors = themeColors(widget);
    const QRect item = option.rect;
    painter->save();
    // With the painter's direction set, AlignLeft means the right edge in right-to-left layouts,
    // in step with the mirrored rectangles.
    painter->setLayoutDirection(option.direction);
    painter->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_MouseOver) painter->fillRect(item, withOpacity(colors.onBackground, 0.04));
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(withOpacity(colors.primary, 0.6), 1));
        painter->drawRoundedRect(QRectF(item).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }

    // Laid out left to right, then mirrored for right-to-left layouts.
    const Qt::LayoutDirection direction = option.direction;
    const auto visual = [&](const QRect& logical) { return QStyle::visualRect(direction, item, logical); };
    painter->drawPixmap(visual(QRect(item.left() + 4, item.center().y() - 16, 32, 32)).topLeft(),
                        typeIcon(index.data(ReceiveFileListModel::FileTypeRole).toInt(), widget));

    const int textLeft = item.left() + 48;
    // Taken from the unmirrored edit rectangle, because visual() mirrors the finished text
    // rectangle. For the 400 wide item this is 329 - 8 - 48 = 273.
    const int textWidth = editRect(item).left() - 8 - textLeft;
    QFont nameFont = option.font;
    nameFont.setPixelSize(15);
    painter->setFont(nameFont);
    painter->setPen(colors.onBackground);
    const QString name = QFontMetrics(nameFont).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textWidth);
    painter->drawText(visual(QRect(textLeft, item.top() + 8, textWidth, 22)), Qt::AlignLeft | Qt::AlignVCenter, isolateValue(name));

    QFont stateFont = option.font;
    stateFont.setPixelSize(13);
    painter->setFont(stateFont);
    const auto kind = static_cast<ReceiveFileListModel::StateKind>(index.data(ReceiveFileListModel::StateKindRole).toInt());
    painter->setPen(kind == ReceiveFileListModel::StateKind::skipped   ? colors.muted
                    : kind == ReceiveFileListModel::StateKind::renamed ? kOrange
                                                                       : colors.primary);
    painter->drawText(visual(QRect(textLeft, item.top() + 30, textWidth, 18)), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(ReceiveFileListModel::StateTextRole).toString());

    const bool selected = index.data(ReceiveFileListModel::SelectedRole).toBool();
    if (editIcon_.isNull()) {
        const qreal ratio = widget ? widget->devicePixelRatioF() : 1.0;
        editIcon_ = iconPixmap(IconKind::edit, colors.onBackground, 20, ratio);
        editIconDisabled_ = iconPixmap(IconKind::edit, withOpacity(colors.onBackground, 0.3), 20, ratio);
    }
    const QRect edit = editRect(item, direction);
    painter->drawPixmap(edit.center().x() - 9, edit.center().y() - 9, selected ? editIcon_ : editIconDisabled_);

    // The checkbox as the theme draws check boxes: filled in the primary colour when on.
    const QRectF box = QRectF(checkRect(item, direction)).adjusted(3.5, 3.5, -3.5, -3.5);
    if (selected) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(colors.primary);
        painter->drawRoundedRect(box, 3, 3);
        if (checkIcon_.isNull())
            checkIcon_ = iconPixmap(IconKind::check, contentColorOn(colors.primary), 14, widget ? widget->devicePixelRatioF() : 1.0);
        painter->drawPixmap(QPointF(box.center().x() - 7, box.center().y() - 7), checkIcon_);
    } else {
        painter->setPen(QPen(colors.onBackground, 1.6));
        painter->setBrush(Qt::NoBrush);
        // Half of the 1.6 pen lies outside the path, so moving the path in by 0.8 gives the empty
        // box the same 17 pixel outer size as the filled one.
        painter->drawRoundedRect(box.adjusted(0.8, 0.8, -0.8, -0.8), 3, 3);
    }
    painter->restore();
}

QSize ReceiveFileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // Rows take the view's width as it is now; a width given here would stay after the window
    // narrows and push the rows' ends out of sight.
    return {1, kRowHeight};
}

ReceiveFileList::ReceiveFileList(QWidget* parent) : QListView(parent) {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(receiveFileListAccessible); });
    setObjectName(QStringLiteral("receiveFileList"));
    setModel(&model_);
    setItemDelegate(new ReceiveFileDelegate(this));
    setUniformItemSizes(true);
    // Whether a file is taken is kept in the model, not in the view's selection. The current index
    // still moves, and the keys act on it.
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(&model_, &ReceiveFileListModel::checkedChanged, this, [this](int row) {
        QAccessible::State changed;
        // The bit names which state changed, not its new value, so it is set also when a file
        // becomes skipped; the value itself comes from the row's state().
        changed.checked = true;
        QAccessibleStateChangeEvent event(this, changed);
        event.setChild(row);
        tellAssistiveTechnologies(event);
    });
}

// A left click on a control ends here and other releases go on to the base class. The rectangles
// must be asked for in the view's direction, or clicks would miss the mirrored controls.
void ReceiveFileList::mouseReleaseEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid()) {
        const QRect item = visualRect(index);
        const QPoint at = event->position().toPoint();
        if (ReceiveFileDelegate::checkRect(item, layoutDirection()).contains(at)) return requestToggle(index);
        if (ReceiveFileDelegate::editRect(item, layoutDirection()).contains(at)) return requestEdit(index);
    }
    QListView::mouseReleaseEvent(event);
}

void ReceiveFileList::keyPressEvent(QKeyEvent* event) {
    if (currentIndex().isValid()) {
        if (event->key() == Qt::Key_Space) return requestToggle(currentIndex());
        if (event->key() == Qt::Key_F2 || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            return requestEdit(currentIndex());
    }
    QListView::keyPressEvent(event);
}

// Asks for the opposite of the present state. The row follows only when the page applies the
// updated selection.
void ReceiveFileList::requestToggle(const QModelIndex& index) {
    emit toggleRequested(index.data(ReceiveFileListModel::FileIdRole).toString(), !index.data(ReceiveFileListModel::SelectedRole).toBool());
}

void ReceiveFileList::requestEdit(const QModelIndex& index) {
    // The edit button works only while the file is taken.
    if (index.data(ReceiveFileListModel::SelectedRole).toBool()) emit editRequested(index.data(ReceiveFileListModel::FileIdRole).toString());
}

}  // namespace qm
