/*
 * Shows the images of a conversation, and on some platforms its videos, one page at a time.
 * galleryMedia() picks the entries from the message history, and the gallery page keeps them
 * beside an equally long list of page widgets that are filled in on first visit. Buttons, arrow
 * keys and swipes all end in showPage(), which ignores an index out of range, so they can step by
 * one without checking. ZoomableImage loads its picture asynchronously and repaints once the
 * loader reports.
 */
#include "ui/chat/conversation_gallery.h"

#include "core/i18n/text_direction.h"
#include "core/i18n/translations.h"
#include "ui/views/arrow_icon.h"
#include "ui/views/icons.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"
#include "ui/views/thumbnail_loader.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace qm {
namespace {

// The width asked of the loader. ZoomableImage treats the size of the image it gets back as the
// picture's own size.
constexpr int kDecodeWidth = 2048;
// Shortest horizontal drag that turns the page: 59 does nothing, 60 does.
constexpr int kSwipeDistance = 60;

// The kind the record was filed under (the receive record's, else the send record's).
std::optional<FileType> recordedKind(const UnifyMessage& entry) {
    if (const ReceiveHistoryEntry* received = entry.receiveHistory()) return received->fileType;
    if (const SendHistoryEntry* sent = entry.sendHistory()) return sent->fileType;
    return std::nullopt;
}

// The button shows an icon without text, so the name is given both to screen readers and as the
// tooltip.
QToolButton* navigationButton(IconKind icon, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(makeIcon(icon, Qt::white));
    button->setIconSize({28, 28});
    button->setAutoRaise(true);
    button->setAccessibleName(name);
    button->setToolTip(name);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

// Keeps the order of the input. Entries with neither a receive nor a send record are skipped, as
// are videos on platforms outside the list. An entry without a path stays in with an empty one, so
// it still has its place in the count.
std::vector<MediaFileModel> galleryMedia(const std::vector<UnifyMessage>& oldestFirst, Platform platform) {
    const bool withVideos = checkPlatform({Platform::Android, Platform::MacOs, Platform::Ios, Platform::Windows}, platform);
    std::vector<MediaFileModel> media;
    for (const UnifyMessage& entry : oldestFirst) {
        const std::optional<FileType> kind = recordedKind(entry);
        if (!kind) continue;
        const bool isVideo = *kind == FileType::video;
        if (*kind != FileType::image && !(isVideo && withVideos)) continue;
        media.push_back({entry.getId(), getFilePath(entry).value_or(QString()), isVideo});
    }
    return media;
}

ZoomableImage::ZoomableImage(const QString& path, QWidget* parent) : QWidget(parent), path_(path) {
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QFileInfo(path).fileName());  // the name only, never where it lies
    ThumbnailLoader::instance().loadFile(path_, kDecodeWidth, this, [this](const QImage& image) {
        image_ = image;
        // Set whatever came back, so that paintEvent can tell an image still loading (paint
        // nothing) from one that failed (show the message).
        loaded_ = true;
        update();
    });
}

void ZoomableImage::setZoom(qreal zoom) {
    // At 1 the picture fits the widget, so zooming out stops there.
    zoom_ = std::clamp(zoom, 1.0, kMaxZoom);
    update();
}

void ZoomableImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (image_.isNull()) {
        if (!loaded_) return;
        painter.setPen(Qt::white);
        painter.drawText(rect().marginsRemoved({16, 16, 16, 16}), Qt::AlignCenter | Qt::TextWordWrap,
                         t().general.imageLoadFailed() + isolateValue(path_));
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Fits the picture to the widget, then undoes any enlargement. In an 800x600 widget a 1600x800
    // image becomes 800x400, while a 400x200 one would also grow to 800x400 and is put back to
    // 400x200. Comparing widths is enough because the ratio is kept.
    QSizeF size = QSizeF(image_.size()).scaled(QSizeF(this->size()), Qt::KeepAspectRatio);
    if (size.width() > image_.width()) size = image_.size();  // never enlarged beyond its own size at 1x
    // Applied after the cap, so zooming may enlarge a small picture beyond its own size.
    size *= zoom_;
    // Centres the picture. Once it is larger than the widget the offset turns negative and the
    // edges are cut off: 1600 wide in 800 starts at -400.
    const QRectF target(QPointF(width() - size.width(), height() - size.height()) / 2, size);
    painter.drawImage(target, image_);
}

void ZoomableImage::wheelEvent(QWheelEvent* event) {
    // 1.25 and 0.8 are reciprocals, so a step in and a step out cancel unless a limit cut one of
    // them short.
    setZoom(zoom_ * (event->angleDelta().y() > 0 ? 1.25 : 0.8));
    event->accept();
}

void ZoomableImage::keyPressEvent(QKeyEvent* event) {
    // The equals key counts too, since on many keyboards plus is its shifted form. Other keys go
    // to the base class, which leaves them unhandled, so arrows and Escape still reach the gallery
    // page while the image has focus.
    if (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Equal) setZoom(zoom_ * 1.25);
    else if (event->key() == Qt::Key_Minus) setZoom(zoom_ * 0.8);
    else QWidget::keyPressEvent(event);
}

// `pages_` takes its length from `entries_`, so `entries_` must stay declared before it. The first
// showPage() has to come last, as it uses the counter and both arrow buttons.
ConversationGalleryPage::ConversationGalleryPage(std::vector<MediaFileModel> entries, const QString& startId,
                                                 std::function<void()> close, QWidget* parent)
    : QWidget(parent), entries_(std::move(entries)), pages_(entries_.size(), nullptr), stack_(new QStackedWidget(this)) {
    const Strings& strings = t();
    setAccessibleName(strings.general.preview());
    // The fill uses the palette's Window colour, so it and the black set below together make the
    // dark backdrop. The white WindowText keeps plain labels readable on it.
    setAutoFillBackground(true);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, Qt::black);
    dark.setColor(QPalette::WindowText, Qt::white);
    setPalette(dark);
    setFocusPolicy(Qt::StrongFocus);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 12, 8);
    counter_ = new QLabel(this);
    setTextStyle(counter_, 14, QFont::Medium, Qt::white);
    close_ = navigationButton(IconKind::close, strings.general.close(), this);
    bar->addWidget(counter_, 1);
    bar->addWidget(close_);
    column->addLayout(bar);

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(8, 0, 8, 16);
    previous_ = navigationButton(IconKind::arrowBack, strings.general.previousPage(), this);
    setArrowIcon(previous_, ArrowSense::back, Qt::white);
    next_ = navigationButton(IconKind::arrowForward, strings.general.nextPage(), this);
    setArrowIcon(next_, ArrowSense::forward, Qt::white);
    middle->addWidget(previous_);
    middle->addWidget(stack_, 1);
    middle->addWidget(next_);
    column->addLayout(middle, 1);

    connect(close_, &QToolButton::clicked, this, [close = std::move(close)] {
        if (close) close();
    });
    connect(previous_, &QToolButton::clicked, this, [this] { showPage(index_ - 1); });
    connect(next_, &QToolButton::clicked, this, [this] { showPage(index_ + 1); });

    // An unknown id starts at the first entry; if an id occurs more than once, the last one wins.
    // With no entries showPage() returns at once and no page is made.
    int start = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].id == startId) start = static_cast<int>(i);
    }
    showPage(start);
}

QWidget* ConversationGalleryPage::currentPage() const {
    // Null when there is no page to show, as in an empty gallery.
    return index_ >= 0 && index_ < static_cast<int>(pages_.size()) ? pages_[index_] : nullptr;
}

void ConversationGalleryPage::showPage(int index) {
    if (index < 0 || index >= static_cast<int>(entries_.size())) return;
    index_ = index;
    // Pages are built on first visit, so opening a long conversation loads one picture instead of
    // all of them. They are kept afterwards, so a picture still has its zoom when the user returns
    // to it.
    if (!pages_[index]) {
        pages_[index] = makePage(entries_[index]);
        stack_->addWidget(pages_[index]);
    }
    // Selected by widget, not by index, because the stack is ordered by first visit: a gallery
    // opened at entry 5 has that page at stack position 0.
    stack_->setCurrentWidget(pages_[index]);
    counter_->setText(QStringLiteral("%1 / %2").arg(index + 1).arg(entries_.size()));
    previous_->setEnabled(index > 0);
    next_->setEnabled(index + 1 < static_cast<int>(entries_.size()));
}

QWidget* ConversationGalleryPage::makePage(const MediaFileModel& entry) {
    if (!entry.isVideo) return new ZoomableImage(entry.path, stack_);
    // Videos are pages only where the system plays them in place; there the player shows them.
    auto* label = new QLabel(isolateValue(entry.path), stack_);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

void ConversationGalleryPage::keyPressEvent(QKeyEvent* event) {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    switch (event->key()) {
        // Left steps back in left-to-right layouts and ahead in right-to-left ones, following the
        // reading direction.
        case Qt::Key_Left: showPage(index_ + (rtl ? 1 : -1)); return;
        case Qt::Key_Right: showPage(index_ + (rtl ? -1 : 1)); return;
        // Goes through the button, so the key and the click share the same close path.
        case Qt::Key_Escape: close_->click(); return;
        default: QWidget::keyPressEvent(event);
    }
}

void ConversationGalleryPage::mousePressEvent(QMouseEvent* event) {
    // A press on an image arrives here too, since ZoomableImage does not handle mouse buttons and
    // Qt passes the event on to the parent.
    swipeStart_ = event->position().toPoint();
}

void ConversationGalleryPage::mouseReleaseEvent(QMouseEvent* event) {
    if (!swipeStart_) return;
    const int dx = event->position().toPoint().x() - swipeStart_->x();
    // Cleared only after `dx` is computed from it, and before the distance test, so that a short
    // drag leaves no stale start point behind.
    swipeStart_.reset();
    if (std::abs(dx) < kSwipeDistance) return;
    // Dragging right by 80 gives true in a left-to-right layout and shows the previous entry; in a
    // right-to-left layout the same drag gives false and shows the next one.
    const bool towardsStart = (dx > 0) != (layoutDirection() == Qt::RightToLeft);
    showPage(index_ + (towardsStart ? -1 : 1));
}

}  // namespace qm
