/*
 * Draws the outbox rows and computes where their buttons lie. Layout is done in left-to-right
 * coordinates and mirrored within the row by QStyle::visualRect; deleteRect() and editRect()
 * follow the same rule and also serve paint(), so a click tested against them meets the button as
 * painted. Icons come from two cached slots refilled on demand, pictures from a ViewPictures tied
 * to the viewport.
 */
#include "ui/sending/outbox_entry_delegate.h"

#include "core/foundation/format_utils.h"
#include "core/i18n/text_direction.h"
#include "ui/sending/pending_files_model.h"
#include "ui/views/activatable.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"
#include "ui/views/thumbnails.h"
#include "ui/views/view_pictures.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyle>

namespace qm {
namespace {

constexpr int kThumbnailSize = 48;
// Twice kThumbnailSize: a 48-pixel square covers 96 device pixels at a pixel ratio of 2.
constexpr int kIconDecodeWidth = 96;
constexpr int kButtonSize = 36;
constexpr int kEntryIconSize = 20;
constexpr int kLeadingPadding = 12;
constexpr int kTrailingPadding = 10;
constexpr int kEntryGap = 12;

// The gap under a card belongs to its row: a row 76 high holds a card 68 high.
QRect cardOf(const QRect& row) { return row.adjusted(0, 0, 0, -OutboxEntryDelegate::kRowGap); }

QFont designSized(QFont font, int pixelSize, QFont::Weight weight) {
    setDesignSize(font, pixelSize);
    font.setWeight(weight);
    return font;
}

}  // namespace

OutboxEntryDelegate::OutboxEntryDelegate(QAbstractItemView* view)
    : QStyledItemDelegate(view), view_(view), pictures_(new ViewPictures(view->viewport(), kIconDecodeWidth)) {}

// Gives 68 + 8 = 76 whatever the index, which the list's uniform item sizes rely on.
QSize OutboxEntryDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // Rows take the view's width; only their height counts.
    return {1, kCardHeight + kRowGap};
}

// For a row at 0,0 that is 400 wide, card.right() is 399, so the button starts at 399 - 10 - 36 +
// 1 = 354 and 16 down, leaving 10 pixels free after it. The + 1 is there because QRect::right() is
// the last pixel inside. Right to left, the same button starts at 10.
QRect OutboxEntryDelegate::deleteRect(const QRect& row, Qt::LayoutDirection direction) {
    const QRect card = cardOf(row);
    const QRect logical(card.right() - kTrailingPadding - kButtonSize + 1, card.top() + (card.height() - kButtonSize) / 2,
                        kButtonSize, kButtonSize);
    return QStyle::visualRect(direction, row, logical);
}

// Shifts the unmirrored delete button, then mirrors once: 354 becomes 318, or 46 right to left.
// Shifting the mirrored one by -36 would push it from 10 to -26, off the row.
QRect OutboxEntryDelegate::editRect(const QRect& row, Qt::LayoutDirection direction) {
    const QRect remove = deleteRect(row, Qt::LeftToRight);
    return QStyle::visualRect(direction, row, remove.translated(-kButtonSize, 0));
}

// Redraws when the theme colour or the screen's pixel ratio differs from the cached one. The kind
// is not compared, so a slot must serve a single kind.
const QPixmap& OutboxEntryDelegate::iconOf(CachedIcon& cached, IconKind kind, const QColor& color) const {
    const qreal ratio = view_->devicePixelRatioF();
    if (cached.pixmap.isNull() || cached.color != color || cached.pixmap.devicePixelRatio() != ratio) {
        cached = {iconPixmap(kind, color, kEntryIconSize, ratio), color};
    }
    return cached.pixmap;
}

void OutboxEntryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const PendingFilesModel*>(index.model());
    // The rows are read through fileAt(), so a proxy model between view and model would leave them
    // unpainted.
    if (!model) return;
    const CrossFile& entry = model->fileAt(index.row());
    const ThemeColors colors = themeColors(view_);
    const Qt::LayoutDirection direction = option.direction;
    const QRect row = option.rect;
    const QRect card = cardOf(row);
    const auto visual = [&](const QRect& logical) { return QStyle::visualRect(direction, row, logical); };
    // Resolved against the row's direction here; the result is absolute, so drawText does not flip
    // it a second time.
    const Qt::Alignment leading = QStyle::visualAlignment(direction, Qt::AlignLeft) | Qt::AlignVCenter;

    painter->save();
    painter->setLayoutDirection(option.direction);
    painter->setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, so the one-pixel outline, centred on the path, stays within the card.
    const QRectF cardShape = QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5);
    painter->setPen(QPen(withOpacity(colors.outline, 0.35), 1));
    painter->setBrush(colors.surface);
    painter->drawRoundedRect(cardShape, 12, 12);
    if (option.state & QStyle::State_MouseOver) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(withOpacity(colors.primary, 0.05));
        painter->drawRoundedRect(cardShape, 12, 12);
    }
    if (option.state & QStyle::State_HasFocus) paintFocusRing(*painter, QRectF(card).adjusted(2, 2, -2, -2), 10, view_);

    const QRect thumb = visual(QRect(card.left() + kLeadingPadding, card.top() + (card.height() - kThumbnailSize) / 2,
                                     kThumbnailSize, kThumbnailSize));
    const QImage picture = entry.fileType == FileType::image && entry.path ? pictures_->pictureOf(*entry.path) : QImage();
    paintThumbnail(*painter, QRectF(thumb), 8, picture, entry.fileType, 26, colors.inputFill, colors.muted,
                   painter->device()->devicePixelRatioF());

    // The title and the size stop before the buttons.
    const bool editable = isTextEntry(entry);
    // Unmirrored on purpose, since the text width is worked out in left-to-right coordinates. In a
    // 400 wide row the text starts at 72 and gets 318 - 8 - 72 = 238 with an edit button, 274
    // without; a very narrow row gets 0.
    const QRect firstButton = editable ? editRect(row, Qt::LeftToRight) : deleteRect(row, Qt::LeftToRight);
    const int textLeft = card.left() + kLeadingPadding + kThumbnailSize + kEntryGap;
    const int textWidth = qMax(0, firstButton.left() - 8 - textLeft);
    const QFont titleFont = designSized(option.font, 14, QFont::Medium);
    const QFont sizeFont = designSized(option.font, 12, QFont::Normal);
    const int titleHeight = QFontMetrics(titleFont).height();
    const int sizeHeight = QFontMetrics(sizeFont).height();
    const int textTop = card.top() + (card.height() - titleHeight - 4 - sizeHeight) / 2;
    painter->setFont(titleFont);
    painter->setPen(colors.onBackground);
    const QString title = QFontMetrics(titleFont).elidedText(selectedFileTitle(entry), Qt::ElideRight, textWidth);
    painter->drawText(visual(QRect(textLeft, textTop, textWidth, titleHeight)), leading, isolateValue(title));
    painter->setFont(sizeFont);
    painter->setPen(colors.muted);
    painter->drawText(visual(QRect(textLeft, textTop + titleHeight + 4, textWidth, sizeHeight)), leading,
                      isolateValue(asReadableFileSize(entry.size)));

    const auto paintButton = [&](const QRect& place, const QPixmap& icon) {
        const QPointF corner = QRectF(place).center() - QPointF(kEntryIconSize / 2.0, kEntryIconSize / 2.0);
        painter->drawPixmap(corner, icon);
    };
    // These places are mirrored already; sending them through visual() would flip them back.
    if (editable) paintButton(editRect(row, direction), iconOf(editIcon_, IconKind::edit, colors.onBackground));
    paintButton(deleteRect(row, direction), iconOf(deleteIcon_, IconKind::trash, colors.error));
    painter->restore();
}

}  // namespace qm
