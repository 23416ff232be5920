/*
 * Draws the rows of the file list by hand. For each row paint fetches the entry straight from the
 * FileListModel, lays out the thumbnail and three lines of text in left-to-right coordinates and
 * mirrors each rectangle for right-to-left layouts. Pictures come from the ViewPictures shared by
 * all rows. The row height is fixed, so the vertical offsets in paint and kRowHeight have to be
 * changed together.
 */
#include "ui/filemanager/file_list_delegate.h"

#include "core/i18n/text_direction.h"
#include "ui/filemanager/file_list_filter.h"
#include "ui/filemanager/file_list_model.h"
#include "ui/views/theme_colors.h"
#include "ui/views/thumbnails.h"
#include "ui/views/view_pictures.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace qm {
namespace {

constexpr int kPadding = 16;
constexpr int kGap = 12;

// Works on a copy, so family and other traits of the view's font are kept while size and weight
// change.
QFont sized(QFont font, int pixelSize, QFont::Weight weight = QFont::Normal) {
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

}  // namespace

QColor sourceBadgeTone(FileManagerEntrySource source, bool dark) {
    // Blue, green and purple: light shades on the dark page, deep ones on the light page.
    switch (source) {
    case FileManagerEntrySource::localNetwork: return dark ? QColor(0x90, 0xCA, 0xF9) : QColor(0x15, 0x65, 0xC0);
    case FileManagerEntrySource::cloudAssistant: return dark ? QColor(0xA5, 0xD6, 0xA7) : QColor(0x1B, 0x5E, 0x20);
    case FileManagerEntrySource::cloudDisk: return dark ? QColor(0xCE, 0x93, 0xD8) : QColor(0x7B, 0x1F, 0xA2);
    }
    // Reached only for a source without a case above.
    return dark ? Qt::lightGray : Qt::darkGray;
}

// Pictures are decoded 80 pixels wide, twice the 40 of the thumbnail, which gives enough pixels
// for a screen scale of 2.
FileListDelegate::FileListDelegate(QWidget* view)
    : QStyledItemDelegate(view), view_(view), pictures_(new ViewPictures(view, kDecodeWidth)) {}

QSize FileListDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // Rows take the view's width; only their height counts.
    return {1, kRowHeight};
}

void FileListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The view must use the FileListModel itself: with a proxy model in between the cast gives
    // null and the row stays blank.
    const auto* model = qobject_cast<const FileListModel*>(index.model());
    if (!model) return;
    const FileManagerEntry& entry = model->entry(index.row());
    const ThemeColors colors = themeColors(view_);
    const Qt::LayoutDirection direction = option.direction;
    const QRect row = option.rect;
    // Mirrors a rectangle inside the row when the layout is right to left. In a row 400 wide, the
    // thumbnail at 16 with width 40 moves to 344, again 16 from the edge.
    const auto visual = [&](const QRect& logical) { return QStyle::visualRect(direction, row, logical); };
    // visualAlignment returns an absolute alignment, so the painter's own layout direction does
    // not flip it a second time.
    const Qt::Alignment leading = QStyle::visualAlignment(direction, Qt::AlignLeft) | Qt::AlignVCenter;

    // The view uses the same painter for the other rows, so font, pen, brush and direction are put
    // back at the end.
    painter->save();
    painter->setLayoutDirection(option.direction);
    if (option.state & (QStyle::State_MouseOver | QStyle::State_Selected)) {
        // Selection wins over hover: a row that is both gets the stronger tint.
        painter->fillRect(row, withOpacity(colors.primary, option.state & QStyle::State_Selected ? 0.12 : 0.06));
    }
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(colors.primary, 2));
        // A pen 2 wide reaches one pixel to each side of its line, so the frame is drawn inset to
        // stay within the row.
        painter->drawRect(row.adjusted(1, 1, -2, -2));
    }

    const QRect thumb = visual(QRect(row.left() + kPadding, row.top() + (row.height() - kThumbnailSize) / 2,
                                     kThumbnailSize, kThumbnailSize));
    // Only images ask for a picture; a video or any other type passes a null image together with
    // its file type.
    const QImage picture = entry.fileType == FileType::image ? pictures_->pictureOf(entry.path) : QImage();
    paintThumbnail(*painter, QRectF(thumb), 5, picture, entry.fileType, 24, colors.inputFill, colors.muted,
                   painter->device()->devicePixelRatioF());

    const int textLeft = row.left() + kPadding + kThumbnailSize + kGap;
    // QRect::right() is left + width - 1. A row 400 wide starting at 0 gives textLeft 16 + 40 + 12
    // = 68 and textWidth 399 - 16 - 68 = 315.
    const int textWidth = row.right() - kPadding - textLeft;
    const QFont base = option.font;

    // First line: the name, then its source badge.
    const QFont badgeFont = sized(base, 11, QFont::Medium);
    const QString badgeText = FileListModel::sourceTextOf(entry.source);
    // The text is centred in the badge, so the extra 12 leave 6 pixels on either side.
    const int badgeWidth = QFontMetrics(badgeFont).horizontalAdvance(badgeText) + 12;
    const QFont nameFont = sized(base, 15, QFont::Medium);
    const QFontMetrics nameMetrics(nameFont);
    // The badge is never shortened; the name gives way. With 315 for the text and a badge of 60,
    // the name gets 247. In a very narrow row qMax keeps the width from going negative.
    const QString name = nameMetrics.elidedText(entry.name, Qt::ElideRight, qMax(0, textWidth - badgeWidth - 8));
    // Measured after eliding, so the badge follows directly on what is really drawn.
    const int nameWidth = nameMetrics.horizontalAdvance(name);
    // The lines take 10 to 30, 32 to 50 and 50 to 68 of the 76 pixel row.
    const int firstTop = row.top() + 10;
    painter->setFont(nameFont);
    painter->setPen(colors.onBackground);
    painter->drawText(visual(QRect(textLeft, firstTop, nameWidth, 20)), leading, isolateValue(name));
    const QRect badge = visual(QRect(textLeft + nameWidth + 8, firstTop + 1, badgeWidth, 18));
    const QColor tone = sourceBadgeTone(entry.source, colors.dark);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(withOpacity(tone, 0.1));
    painter->drawRoundedRect(badge, 4, 4);
    painter->setFont(badgeFont);
    painter->setPen(tone);
    painter->drawText(badge, Qt::AlignCenter, badgeText);

    // Second and third lines, small and dimmed.
    const QFont smallFont = sized(base, 12);
    const QFontMetrics smallMetrics(smallFont);
    painter->setFont(smallFont);
    painter->setPen(colors.muted);
    painter->drawText(visual(QRect(textLeft, firstTop + 22, textWidth, 18)), leading,
                      smallMetrics.elidedText(FileListModel::detailsOf(entry), Qt::ElideRight, textWidth));
    // Cut in the middle, so the start of the path and its last folder both stay readable.
    painter->drawText(visual(QRect(textLeft, firstTop + 40, textWidth, 18)), leading,
                      isolateValue(smallMetrics.elidedText(displayPathOf(entry.path), Qt::ElideMiddle, textWidth)));

    // The thin divider under every row.
    painter->setPen(withOpacity(colors.outline, 0.3));
    painter->drawLine(row.bottomLeft(), row.bottomRight());
    painter->restore();
}

}  // namespace qm
