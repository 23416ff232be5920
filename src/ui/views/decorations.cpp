/*
 * Paints small decorative widgets and a bottom sheet with its dimming layer. The badge and the
 * barrier sit in no layout: each installs an event filter on its parent and sets its own geometry
 * again when the parent changes. The sheet follows its window events: a resize cuts its corners
 * anew, a show places it on the host window and creates the barrier, and a hide deletes the
 * barrier.
 */
#include "ui/views/decorations.h"

#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"
#include "ui/views/window_shape.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QVBoxLayout>

namespace qm {
namespace {

QFont dotFont(const QWidget* widget) {
    // Used for measuring in sizeHint() and for drawing in paintEvent(); with two different fonts
    // the text could outgrow the badge.
    QFont font = widget->font();
    setDesignSize(font, 10);
    return font;
}

constexpr int sheetCornerRadius = 20;

// Dims the whole window under a sheet and follows its size.
class ModalBarrier : public QWidget {
public:
    explicit ModalBarrier(QWidget* window) : QWidget(window) {
        setObjectName(QStringLiteral("modalBarrier"));
        window->installEventFilter(this);
        setGeometry(window->rect());
        // A child added to a window that is already visible stays hidden until it is shown, and
        // raising puts it above the window's other children.
        raise();
        show();
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 138)); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        return QWidget::eventFilter(watched, event);
    }
};

}  // namespace

// The parent must not be null, since the filter is installed on it. Mouse events pass through the
// badge to what lies beneath.
DotWidget::DotWidget(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    parent->installEventFilter(this);
    resize(sizeHint());
    place();
}

QSize DotWidget::sizeHint() const {
    const QFontMetrics metrics(dotFont(this));
    // With the corner radius of 8, the minimum of 16 makes a circle: text 6 px wide gives 16 by
    // 16, text 20 px wide a pill of 28 by 16.
    return {qMax(16, metrics.horizontalAdvance(text_) + 8), 16};
}

bool DotWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutDirectionChange)) {
        place();
    }
    return QWidget::eventFilter(watched, event);
}

void DotWidget::place() {
    // The trailing top corner: top-left in right-to-left layouts.
    const QWidget* host = parentWidget();
    // In a host 100 px wide a 16 px badge goes to x = 84, and mirrored for right-to-left to x = 0.
    move(QStyle::visualRect(host->layoutDirection(), host->rect(), QRect(host->width() - width(), 0, width(), height())).topLeft());
    raise();
}

void DotWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::red);
    p.drawRoundedRect(rect(), 8, 8);
    p.setPen(Qt::white);
    p.setFont(dotFont(this));
    p.drawText(rect(), Qt::AlignCenter, text_);
}

CustomProgressBar::CustomProgressBar(qreal progress, qreal cornerRadius, QWidget* parent)
    : QWidget(parent), progress_(qBound(0.0, progress, 1.0)), radius_(cornerRadius) {
    setFixedHeight(10);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CustomProgressBar::setProgress(qreal progress) {
    // Held between 0 and 1 as in the constructor, so the filled part can't be wider than the bar:
    // 1.7 is stored as 1.
    progress_ = qBound(0.0, progress, 1.0);
    update();
}

void CustomProgressBar::paintEvent(QPaintEvent*) {
    const ThemeColors colors = themeColors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), radius_, radius_);
    // The clip rounds the track and the filled part alike, though both are painted as plain
    // rectangles.
    p.setClipPath(clip);
    p.fillRect(rect(), withOpacity(colors.primary, 0.18));
    // Filled from the leading side.
    const qreal filled = width() * progress_;
    // At 200 px and a progress of 0.25 the fill is 50 px wide, starting at 0, or at 150 in
    // right-to-left layouts.
    p.fillRect(QRectF(isRightToLeft() ? width() - filled : 0, 0, filled, height()), colors.primary);
}

CustomBottomSheet::CustomBottomSheet(const QString& title, const QString& description, QWidget* content, QWidget* parent)
    : QDialog(parent), title_(new QLabel(title, this)), description_(new QLabel(description, this)) {
    // The rounded corners are cut by a window shape, not by transparency: without a compositing
    // window manager a translucent window shows black corners.
    setWindowFlag(Qt::FramelessWindowHint);
    setModal(true);
    // Frameless, so the title is only drawn: screen readers get it as the window's name.
    setWindowTitle(title);
    setAccessibleName(title);
    setAccessibleDescription(description);
    setMaximumWidth(550);
    // Under a window 400 px wide the minimum is 400, so the sheet isn't forced to be wider than
    // the window. The width is read once, at construction.
    setMinimumWidth(qMin(550, parent ? parent->window()->width() : 550));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    setTextStyle(title_, 20, QFont::DemiBold);
    title_->setAlignment(Qt::AlignCenter);
    title_->setWordWrap(true);
    description_->setAlignment(Qt::AlignCenter);
    description_->setWordWrap(true);
    column->addWidget(title_);
    column->addWidget(description_);
    if (content) column->addWidget(content);
}

void CustomBottomSheet::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), themeColors(this).background);
}

void CustomBottomSheet::resizeEvent(QResizeEvent* event) {
    // The cut depends on the current size, so it is made again after each resize.
    QDialog::resizeEvent(event);
    // Rounded top corners; the bottom sits on the window's edge.
    cutWindowCorners(this, sheetCornerRadius, RoundedCorners::top);
}

void CustomBottomSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A sheet without a parent is neither placed nor given a barrier.
    if (QWidget* host = parentWidget() ? parentWidget()->window() : nullptr) {
        const QRect area = host->geometry();
        // QRect::bottom() is the last row inside, hence the + 1: a host at y = 100 and 600 high
        // has its bottom at 699, so a sheet 200 high starts at 500 and ends flush with the host.
        move(area.center().x() - width() / 2, area.bottom() - height() + 1);
        // A show event can come again without a hide through hideEvent() in between; the test
        // keeps a second barrier from darkening the window further.
        if (!barrier_) barrier_ = new ModalBarrier(host);
    }
}

void CustomBottomSheet::hideEvent(QHideEvent* event) {
    // The QPointer becomes null with the deletion, so the next show makes a new barrier. It is
    // also null if the host window has already deleted its child.
    delete barrier_;
    QDialog::hideEvent(event);
}

SliverPinnedHeader::SliverPinnedHeader(int height, QWidget* child, QWidget* parent) : QWidget(parent) {
    setFixedHeight(height);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
}

}  // namespace qm
