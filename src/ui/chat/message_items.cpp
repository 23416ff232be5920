/*
 * Provides the building blocks of message bubbles: a text cut after a line limit, an icon row with
 * an optional detail, a rounded picture and a three-dot animation. The text and the icon row place
 * their child widgets by hand, so the heights they report to a layout and the boxes set in
 * resizeEvent must come from the same arithmetic. The picture and the dots have no children; they
 * paint from stored state, which a loader callback or a timer changes before asking for a repaint.
 */
#include "ui/chat/message_items.h"

#include "core/i18n/text_direction.h"
#include "core/i18n/translations.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"
#include "ui/views/thumbnail_loader.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QUrl>

namespace qm {
namespace {

constexpr int kTextPixelSize = 16;
constexpr int kMoreGap = 2;
constexpr int kImageRadius = 10;
constexpr int kDotsIntervalMs = 160;

}  // namespace

MessageTextBody::MessageTextBody(const QString& text, int maxLines, CommonSelectionArea::MenuBuilder menuBuilder,
                                 std::function<void()> onMore, QWidget* parent)
    : QWidget(parent),
      text_(new CommonSelectionArea(text, std::move(menuBuilder),
                                    [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); }, this)),
      more_(new QLabel(this)),
      maxLines_(maxLines) {
    setTextStyle(text_, kTextPixelSize);
    text_->setAlignment(Qt::AlignTop | Qt::AlignLeading);
    // Assistive tools get at most the first 200 characters as the name, however long the message
    // is.
    text_->setAccessibleName(text.left(200));
    more_->setTextFormat(Qt::RichText);
    // The label is rich text, so the translated word is escaped to keep a "<" or "&" in it from
    // being read as markup. The target "more" is a mere token: the handler ignores it and calls
    // onMore.
    more_->setText(QStringLiteral("… <a href=\"more\">%1</a>").arg(t().general.more().toHtmlEscaped()));
    more_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    more_->setAccessibleName(t().general.more());
    setTextStyle(more_, kTextPixelSize);
    // Stays hidden until resizeEvent knows the width and finds the text too tall for it.
    more_->hide();
    connect(more_, &QLabel::linkActivated, this, [onMore = std::move(onMore)](const QString&) {
        if (onMore) onMore();
    });
    // Measured after setTextStyle, because the widths depend on the font. The natural width is
    // that of the widest unwrapped line plus 4: lines of 120 and 80 pixels give 124, while a line
    // of 9000 is capped at 4000.
    const QFontMetrics metrics = text_->fontMetrics();
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) widest = qMax(widest, metrics.horizontalAdvance(line));
    naturalWidth_ = qMin(widest + 4, 4000);
}

int MessageTextBody::maxTextHeight() const { return maxLines_ * text_->fontMetrics().lineSpacing(); }

int MessageTextBody::fullTextHeight(int width) const { return text_->heightForWidth(qMax(1, width)); }

// Judged at the current width, so the answer can change when the bubble is resized.
bool MessageTextBody::isCut() const { return fullTextHeight(width()) > maxTextHeight(); }

QSize MessageTextBody::sizeHint() const { return {naturalWidth_, heightForWidth(naturalWidth_)}; }

QSize MessageTextBody::minimumSizeHint() const { return {40, text_->fontMetrics().lineSpacing()}; }

// With 20 lines of 19 pixels the limit is 380. A text of exactly 380 is shown whole; one of 500
// gives 380 + 2 + 19 = 401 if the link is 19 high.
int MessageTextBody::heightForWidth(int width) const {
    const int full = fullTextHeight(width);
    if (full <= maxTextHeight()) return full;
    return maxTextHeight() + kMoreGap + more_->sizeHint().height();
}

// Repeats the test of heightForWidth. If the two differed, the link would be placed outside the
// height the layout granted, or leave a gap.
void MessageTextBody::resizeEvent(QResizeEvent*) {
    const int full = fullTextHeight(width());
    const bool cut = full > maxTextHeight();
    text_->setGeometry(0, 0, width(), cut ? maxTextHeight() : full);
    more_->setVisible(cut);
    if (cut) more_->setGeometry(0, maxTextHeight() + kMoreGap, width(), more_->sizeHint().height());
}

IconTextRow::IconTextRow(IconKind icon, const QString& text, const QColor& color, QWidget* parent)
    : QWidget(parent), icon_(new QLabel(this)), text_(new QLabel(text, this)), color_(color) {
    icon_->setPixmap(iconPixmap(icon, color, kIcon, devicePixelRatioF()));
    icon_->setFixedSize(kIcon, kIcon);
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    setTextStyle(text_, 15, QFont::Normal, color);
    // Lets clicks pass through the labels, so the row or the widget holding it receives them.
    for (QWidget* part : {static_cast<QWidget*>(icon_), static_cast<QWidget*>(text_)}) {
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

// The first call creates the label and later calls just replace its text. updateGeometry makes a
// surrounding layout ask for the size again, as the detail adds to the height and may widen the
// row.
void IconTextRow::setDetail(const QString& detail) {
    if (!detail_) {
        detail_ = new QLabel(this);
        detail_->setTextFormat(Qt::PlainText);
        detail_->setAttribute(Qt::WA_TransparentForMouseEvents);
        setTextStyle(detail_, 12, QFont::Normal, withOpacity(color_, 0.75));
    }
    detail_->setText(detail);
    updateGeometry();
}

QSize IconTextRow::sizeHint() const {
    int textWidth = text_->fontMetrics().horizontalAdvance(text_->text());
    if (detail_) textWidth = qMax(textWidth, detail_->fontMetrics().horizontalAdvance(detail_->text()));
    const int width = kIcon + kGap + qMin(textWidth + 4, 4000);
    return {width, heightForWidth(width)};
}

QSize IconTextRow::minimumSizeHint() const { return {kIcon + kGap + 40, qMax(kIcon, textBlockHeight(40))}; }

// Width 140 leaves 140 - 28 - 8 = 104 for the text. One line of 18 gives 28, the icon's height;
// two lines with a 15 pixel detail give 36 + 2 + 15 = 53.
int IconTextRow::heightForWidth(int width) const { return qMax(kIcon, textBlockHeight(qMax(1, width - kIcon - kGap))); }

int IconTextRow::textBlockHeight(int textWidth) const {
    return text_->heightForWidth(textWidth) + (detail_ ? kDetailGap + detail_->sizeHint().height() : 0);
}

// Icon and text block are centred separately: at height 60 a block of 53 starts at 3 and the icon
// at 16. All boxes are computed for left-to-right and mirrored when applied.
void IconTextRow::resizeEvent(QResizeEvent*) {
    const int textWidth = qMax(1, width() - kIcon - kGap);
    const int textHeight = text_->heightForWidth(textWidth);
    const int top = (height() - textBlockHeight(textWidth)) / 2;
    const QRect iconBox(0, (height() - kIcon) / 2, kIcon, kIcon);
    const QRect textBox(kIcon + kGap, top, textWidth, textHeight);
    // Icon first in reading order: at the right in right-to-left layouts.
    icon_->setGeometry(QStyle::visualRect(layoutDirection(), rect(), iconBox));
    text_->setGeometry(QStyle::visualRect(layoutDirection(), rect(), textBox));
    if (detail_) {
        const QRect detailBox(kIcon + kGap, top + textHeight + kDetailGap, textWidth, detail_->sizeHint().height());
        detail_->setGeometry(QStyle::visualRect(layoutDirection(), rect(), detailBox));
    }
}

ImageItem::ImageItem(std::optional<QString> path, QString missingText, QWidget* parent)
    : QWidget(parent), path_(std::move(path)), missingText_(std::move(missingText)) {
    if (!path_) return;
    // Decoded in device pixels: 220 at a pixel ratio of 2 asks for 440.
    const int decodeWidth = qRound(kWidth * devicePixelRatioF());
    if (const std::optional<QImage> known = ThumbnailLoader::instance().cachedFile(*path_, decodeWidth)) {
        image_ = *known;
        loaded_ = true;
        return;
    }
    // loaded_ is set even if the image arrives null; that pair is how shownText tells a failed
    // load from one still running.
    ThumbnailLoader::instance().loadFile(*path_, decodeWidth, this, [this](const QImage& image) {
        image_ = image;
        loaded_ = true;
        update();
    });
}

QString ImageItem::shownText() const {
    if (!path_) return missingText_;
    if (loaded_ && image_.isNull()) return t().general.imageLoadFailed() + isolateValue(*path_);
    return QString();
}

void ImageItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const ThemeColors colors = themeColors(this);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kImageRadius, kImageRadius);
    // Set before any drawing, so the placeholder fill gets the rounded corners too, and the
    // picture's overflow is cut off.
    painter.setClipPath(clip);
    if (image_.isNull()) {
        painter.fillRect(rect(), colors.inputFill);
        const QString text = shownText();
        if (text.isEmpty()) return;
        painter.setPen(colors.muted);
        painter.drawText(rect().marginsRemoved({10, 10, 10, 10}), Qt::AlignCenter | Qt::TextWrapAnywhere, text);
        return;
    }
    // Fill the box, cropping the picture's overflow.
    const QSizeF scaled = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    // A 400x200 picture in the 220x160 box scales to 320x160 and starts at x = -50, losing 50
    // pixels on each side.
    const QRectF target(QPointF(width() - scaled.width(), height() - scaled.height()) / 2, scaled);
    painter.drawImage(target, image_);
}

WaveDots::WaveDots(const QColor& color, QWidget* parent) : QWidget(parent), color_(color) {
    setAccessibleName(t().progressPage.titleSending());
    // The timer is only configured here; showEvent starts it, so hidden dots cause no repaints.
    // Six phases of 160 ms make one wave of 960 ms.
    tick_.setInterval(kDotsIntervalMs);
    connect(&tick_, &QTimer::timeout, this, [this] {
        phase_ = (phase_ + 1) % 6;
        update();
    });
}

void WaveDots::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_);
    for (int dot = 0; dot < 3; ++dot) {
        // Each dot is up for two of the six phases, one phase after its left neighbour: in phase 1
        // the first two are up, in phases 4 and 5 none. Adding 6 keeps the remainder from going
        // negative; otherwise dot 2 in phase 0 would give -2 and count as lifted.
        const int lift = (phase_ - dot + 6) % 6 < 2 ? 4 : 0;
        painter.drawEllipse(QPointF(6 + dot * 8, height() / 2.0 + 2 - lift), 2.5, 2.5);
    }
}

void WaveDots::showEvent(QShowEvent*) { tick_.start(); }
void WaveDots::hideEvent(QHideEvent*) { tick_.stop(); }

}  // namespace qm
