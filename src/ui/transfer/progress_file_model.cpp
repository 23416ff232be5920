/*
 * Holds the file rows of a transfer with running totals, and paints them. setRows rebuilds the
 * rows, the lookup by id and the totals; updateRows swaps single rows, corrects the totals by the
 * difference and emits dataChanged for the rows that changed. The delegate reads the rows straight
 * from the model and draws thumbnail, name, size and either a progress bar or a state text.
 * Thumbnails arrive later: a miss starts a load whose callback asks for a repaint, and that
 * repaint looks in the cache again.
 */
#include "ui/transfer/progress_file_model.h"

#include "core/foundation/format_utils.h"
#include "core/i18n/text_direction.h"
#include "core/i18n/translations.h"
#include "ui/transfer/transfer_status.h"
#include "ui/transfer/transfer_widgets.h"
#include "ui/views/theme_colors.h"
#include "ui/views/thumbnail_loader.h"
#include "ui/views/thumbnails.h"

#include <QPainter>
#include <QPainterPath>
#include <QPersistentModelIndex>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace qm {
namespace {

// paint and infoMarkRect both compute the text position from these sizes, so the formulas there
// have to stay in step.
constexpr int kThumbnail = 50;
constexpr int kInset = 15;
constexpr int kTextGap = 15;
constexpr int kInfoMark = 16;
// The cache lookup and the load must use the same width, so that a repaint asks for the picture
// that was loaded.
constexpr int kPreviewDecodeWidth = 64;

}  // namespace

ProgressTotals& ProgressTotals::operator+=(const ProgressTotals& other) {
    finishedFiles += other.finishedFiles;
    bytesDone += other.bytesDone;
    return *this;
}

ProgressTotals& ProgressTotals::operator-=(const ProgressTotals& other) {
    finishedFiles -= other.finishedFiles;
    bytesDone -= other.bytesDone;
    return *this;
}

// A finished row counts in full whatever its fraction says, and a skipped one not at all. With
// size 1000, a row sending at 0.25 adds 0 files and 250 bytes; a failed row at 1.0 adds its 1000
// bytes but no file.
ProgressTotals progressShare(const ProgressFileRow& row) {
    if (row.status == FileStatus::skipped) return {};
    const double fraction = row.status == FileStatus::finished ? 1.0 : qBound(0.0, row.fraction, 1.0);
    return {fraction == 1.0 && row.status != FileStatus::failed ? 1 : 0,
            std::llround(fraction * static_cast<double>(row.size))};
}

void ProgressFileModel::setRows(std::vector<ProgressFileRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    positions_.clear();
    positions_.reserve(static_cast<qsizetype>(rows_.size()));
    totals_ = {};
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // A multi-hash, because one id may stand in several rows.
        positions_.insert(rows_[i].id, static_cast<int>(i));
        totals_ += progressShare(rows_[i]);
    }
    endResetModel();
}

// Sorting by position lets one pass join neighbours: changes at 3, 4, 5 and 9 are told as 3..5 and
// 9..9. The lookup by id is not rebuilt, so a replacement has to keep the id of the row it
// replaces.
void ProgressFileModel::updateRows(std::vector<std::pair<std::size_t, ProgressFileRow>> changed) {
    std::sort(changed.begin(), changed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Runs of neighbouring rows that changed are told as one range.
    int runStart = -1;
    int runEnd = -1;
    const auto tell = [&] {
        if (runStart >= 0) emit dataChanged(index(runStart), index(runEnd));
    };
    for (auto& [position, next] : changed) {
        // Positions past the end and rows that are equal to the stored ones are dropped, which
        // also splits a run at an unchanged row.
        if (position >= rows_.size() || rows_[position] == next) continue;
        // The old share has to be taken off before the row is overwritten, or the totals would
        // drift.
        totals_ -= progressShare(rows_[position]);
        totals_ += progressShare(next);
        rows_[position] = std::move(next);
        const int at = static_cast<int>(position);
        if (at == runEnd) continue;  // the same row twice
        // The runStart test is for row 0: runEnd starts at -1, so row 0 looks like a continuation,
        // and without the test no run would start there.
        if (at != runEnd + 1 || runStart < 0) {
            tell();
            runStart = at;
        }
        runEnd = at;
    }
    // The loop tells a run only when the next one begins, so the last is still open here.
    tell();
}

int ProgressFileModel::rowCount(const QModelIndex& parent) const {
    // A flat list: rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ProgressFileModel::data(const QModelIndex& index, int role) const {
    // Checked first because row() uses at(), which throws for a position out of range.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const ProgressFileRow& file = row(index.row());
    switch (role) {
    case Qt::DisplayRole: return file.name;
    case Qt::AccessibleTextRole: return accessibleRowName(file);
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole: return file.errorMessage ? QVariant(*file.errorMessage) : QVariant();
    default: return {};
    }
}

// What a screen reader says of a row: the name and what the row shows of it, its state or, while it
// goes over, the share done.
QString ProgressFileModel::accessibleRowName(const ProgressFileRow& file) {
    // Clamped before rounding, so 0.456 reads as 46% and a fraction above 1 as 100%.
    const QString state = file.status == FileStatus::sending
                              ? isolateValue(QString::number(std::lround(qBound(0.0, file.fraction, 1.0) * 100)) + u'%')
                              : ProgressFileDelegate::statusText(file);
    return state.isEmpty() ? file.name : file.name + QStringLiteral(", ") + state;
}

// Saved to the gallery wins over cancelled, and both win over the plain status. paint picks the
// text colour in the same order, so change the two together.
QString ProgressFileDelegate::statusText(const ProgressFileRow& row) {
    if (row.savedToGallery) return t().progressPage.savedToGallery();
    if (row.cancelled) return t().progressPage.fileCancelled();
    return fileStatusLook(row.status, nullptr).text;
}

// Worked out left to right, then mirrored. In a row at 0, 0 that is 400 wide and 66 high, a text
// 40 wide puts the mark at x 80 + 40 + 6 = 126 and y 33 + 4 = 37; right to left, x becomes 258.
QRect ProgressFileDelegate::infoMarkRect(const QRect& rowRect, const QFont& font, const QString& statusText,
                                         Qt::LayoutDirection direction) {
    const int textLeft = rowRect.left() + kInset + kThumbnail + kTextGap;
    const int lineY = rowRect.top() + rowRect.height() / 2 + 4;
    const int textWidth = QFontMetrics(font).horizontalAdvance(statusText);
    return QStyle::visualRect(direction, rowRect, QRect(textLeft + textWidth + 6, lineY, kInfoMark, kInfoMark));
}

QSize ProgressFileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // Rows take the view's width as it is now; a width given here would stay after the window
    // narrows and push the rows' ends out of sight.
    return {1, kRowHeight};
}

void ProgressFileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The cast gives null for a proxy model, and then nothing is drawn, so the view has to use
    // ProgressFileModel directly.
    const auto* model = qobject_cast<const ProgressFileModel*>(index.model());
    if (!model) return;
    const ProgressFileRow& row = model->row(index.row());
    const auto* widget = option.widget;
    const ThemeColors colors = themeColors(widget);
    const QRect area = option.rect;
    // Laid out left to right, then mirrored for right-to-left layouts.
    const auto visual = [&](const QRect& logical) { return QStyle::visualRect(option.direction, area, logical); };
    painter->save();
    // Makes AlignLeft mean the leading side, so text goes to the right edge in right-to-left
    // layouts.
    painter->setLayoutDirection(option.direction);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);

    // Thumbnail: the picture of a finished image file, else the icon of its kind.
    const QRectF box(visual(QRect(area.left() + kInset, area.top() + (area.height() - kThumbnail) / 2, kThumbnail, kThumbnail)));
    QPainterPath rounded;
    rounded.addRoundedRect(box, 10, 10);
    painter->fillPath(rounded, colors.inputFill);
    std::optional<QImage> picture;
    if (row.fileType == FileType::image && row.path) {
        picture = ThumbnailLoader::instance().cachedFile(*row.path, kPreviewDecodeWidth);
        // An empty optional means not cached yet and starts a load. A cached null image does not
        // load again and falls through to the icon.
        if (!picture) {
            auto* self = const_cast<ProgressFileModel*>(model);
            // Rows may be reset while the picture loads; a persistent index then turns invalid,
            // where a plain one could point at another row.
            const QPersistentModelIndex at(index);
            ThumbnailLoader::instance().loadFile(*row.path, kPreviewDecodeWidth, self, [self, at](const QImage&) {
                if (at.isValid()) emit self->dataChanged(at, at);
            });
        }
    }
    if (picture && !picture->isNull()) {
        // A save of its own, so the rounded clip ends before the text is drawn.
        painter->save();
        painter->setClipPath(rounded);
        // Fills the box and lets the longer side overhang: a 64 x 48 picture becomes about 66.7 x
        // 50, centred, and the clip cuts some 8.3 off each side.
        const QSizeF scaled = QSizeF(picture->size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        painter->drawImage(QRectF(box.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled), *picture);
        painter->restore();
    } else {
        constexpr int kIcon = 32;
        const qreal ratio = widget ? widget->devicePixelRatioF() : 1.0;
        painter->drawPixmap(box.center() - QPointF(kIcon / 2.0, kIcon / 2.0),
                            iconPixmap(fileTypeIcon(row.fileType), colors.muted, kIcon, ratio));
    }

    // Name and size on the first line, cut with a fade-like ellipsis when too long.
    const int textLeft = area.left() + kInset + kThumbnail + kTextGap;
    const int textWidth = area.right() - kInset - textLeft;
    QFont font = option.font;
    const QFontMetrics metrics(font);
    const QString sizeText = QStringLiteral(" (") + isolateValue(asReadableFileSize(row.size)) + u')';
    // The size text is measured first, so only the name is shortened; in a very narrow row its
    // room stops at 0.
    const int nameRoom = std::max(0, textWidth - metrics.horizontalAdvance(sizeText));
    const QString name = isolateValue(metrics.elidedText(row.name, Qt::ElideRight, nameRoom));
    const QRect nameLine(textLeft, area.top() + area.height() / 2 - metrics.height() - 2, textWidth, metrics.height());
    painter->setPen(colors.onBackground);
    painter->drawText(visual(nameLine), Qt::AlignLeft | Qt::AlignVCenter, name + sizeText);

    // Second line: the bar while sending, else the state in its colour.
    const int lineY = area.top() + area.height() / 2 + 4;
    if (row.status == FileStatus::sending) {
        const QRect track(textLeft, lineY + 3, textWidth, 10);
        QPainterPath trackPath;
        trackPath.addRoundedRect(QRectF(visual(track)), 5, 5);
        painter->fillPath(trackPath, withOpacity(colors.primary, 0.18));
        // The bar fills from the leading side.
        const int filled = static_cast<int>(std::lround(track.width() * std::clamp(row.fraction, 0.0, 1.0)));
        QPainterPath done;
        done.addRoundedRect(QRectF(visual(QRect(track.topLeft(), QSize(filled, track.height())))), 5, 5);
        painter->fillPath(done, colors.primary);
    } else {
        const QString text = statusText(row);
        const QColor color = row.savedToGallery ? colors.primary
                             : row.cancelled    ? fileStatusLook(FileStatus::skipped, widget).color
                                                : fileStatusLook(row.status, widget).color;
        painter->setPen(color);
        painter->drawText(visual(QRect(textLeft, lineY, textWidth, metrics.height())), Qt::AlignLeft | Qt::AlignVCenter, text);
        if (row.errorMessage) {
            const qreal ratio = widget ? widget->devicePixelRatioF() : 1.0;
            // Needs the very font and text drawn above, as the mark's place depends on the text's
            // width.
            painter->drawPixmap(infoMarkRect(area, font, text, option.direction), infoMarkPixmap(kInfoMark, ratio));
        }
    }
    painter->restore();
}

}  // namespace qm
