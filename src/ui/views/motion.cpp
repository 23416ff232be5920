/*
 * Four small animated wrappers: a slideshow that fades between children, a rotating picture, and a
 * fade and a slide that play once on first show. The slideshow and the fade animate an opacity
 * effect set on the wrapper itself, so the child needs no support for it. The slide animates the
 * child's position, and the rotation redraws a pixmap at a growing angle. Delayed steps use timers
 * bound to the widget, so they do not fire after it is destroyed.
 */
#include "ui/views/motion.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QStackedLayout>

#include <cmath>

namespace qm {

OpacitySlideshow::OpacitySlideshow(std::vector<QWidget*> children, std::chrono::milliseconds period,
                                   std::chrono::milliseconds fade, bool running, QWidget* parent)
    : QWidget(parent),
      fade_(fade),
      stack_(new QStackedLayout(this)),
      opacity_(new QGraphicsOpacityEffect(this)),
      animation_(new QPropertyAnimation(opacity_, "opacity", this)),
      count_(static_cast<int>(children.size())),
      running_(running) {
    for (QWidget* child : children) stack_->addWidget(child);
    opacity_->setOpacity(1.0);
    setGraphicsEffect(opacity_);
    animation_->setDuration(static_cast<int>(fade_.count()));
    timer_.setInterval(period);
    connect(&timer_, &QTimer::timeout, this, &OpacitySlideshow::tick);
    if (running_) startTimer();
}

void OpacitySlideshow::startTimer() {
    // With fewer than two children there is nothing to change to; this also keeps `tick` from
    // dividing by a count of zero.
    if (count_ >= 2) timer_.start();
}

void OpacitySlideshow::setRunning(bool running) {
    if (running == running_) return;
    running_ = running;
    if (running_) startTimer();
    else timer_.stop();
}

void OpacitySlideshow::fadeTo(qreal opacity) {
    animation_->stop();
    // Starting from the opacity of the moment avoids a jump when a fade is cut short by the next.
    animation_->setStartValue(opacity_->opacity());
    animation_->setEndValue(opacity);
    animation_->start();
}

// One effect covers the whole stack, so the old child fades out fully before the swap and the new
// one fades in after it. With the default times that is 300 ms out and 300 ms in, in each 6000 ms
// period.
void OpacitySlideshow::tick() {
    fadeTo(0.0);
    QTimer::singleShot(fade_, this, [this] {
        // Wraps at the end: with three children, 2 is followed by 0. Stopping the slideshow does
        // not cancel this step, so a change under way still ends with a child fully shown.
        index_ = (index_ + 1) % count_;
        stack_->setCurrentIndex(index_);
        fadeTo(1.0);
    });
}

RotatingWidget::RotatingWidget(QPixmap picture, bool spinning, QWidget* parent)
    : QWidget(parent), picture_(std::move(picture)), spinning_(spinning) {
    ticks_.setInterval(33);
    connect(&ticks_, &QTimer::timeout, this, &RotatingWidget::tick);
    // The timer runs whether or not the picture spins, so `setSpinning` only has to change the
    // flag.
    ticks_.start();
}

QSize RotatingWidget::sizeHint() const { return picture_.deviceIndependentSize().toSize(); }

void RotatingWidget::tick() {
    if (!spinning_) return;
    // Keeps the angle below one turn: the 31st tick from zero reaches 6.42444 and is stored as
    // 0.14444. A turn takes about 30.3 ticks, or one second.
    angle_ = std::fmod(angle_ + kAnglePerTick, kFullTurn);
    update();
}

void RotatingWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // With the origin at the widget's centre, drawing the picture from minus half its size makes
    // it turn about its own middle.
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(angle_ * 180.0 / M_PI);
    const QSizeF size = picture_.deviceIndependentSize();
    p.drawPixmap(QPointF(-size.width() / 2, -size.height() / 2), picture_);
}

InitialFadeTransition::InitialFadeTransition(QWidget* child, std::chrono::milliseconds duration,
                                             std::chrono::milliseconds delay, QWidget* parent)
    : QWidget(parent), opacity_(new QGraphicsOpacityEffect(this)), duration_(duration), delay_(delay) {
    auto* layout = new QStackedLayout(this);
    layout->addWidget(child);
    opacity_->setOpacity(0.0);
    setGraphicsEffect(opacity_);
}

void InitialFadeTransition::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Hiding and showing the widget again does not replay the fade.
    if (started_) return;
    started_ = true;
    QTimer::singleShot(delay_, this, [this] {
        auto* animation = new QPropertyAnimation(opacity_, "opacity", this);
        animation->setDuration(static_cast<int>(duration_.count()));
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

InitialSlideTransition::InitialSlideTransition(QWidget* child, QPointF origin, QPointF destination,
                                               std::chrono::milliseconds duration, std::chrono::milliseconds delay,
                                               QWidget* parent)
    : QWidget(parent), child_(child), origin_(origin), destination_(destination), duration_(duration), delay_(delay) {
    // No layout holds the child, as one would also set its position and work against the slide;
    // `resizeEvent` sizes it instead.
    child_->setParent(this);
}

QSize InitialSlideTransition::sizeHint() const { return child_->sizeHint(); }

QPoint InitialSlideTransition::offsetFor(QPointF fraction) const {
    // With the origin (0, -1) and a size of 300 x 40, the child starts at (0, -40), just above the
    // visible area.
    return QPoint(qRound(fraction.x() * width()), qRound(fraction.y() * height()));
}

void InitialSlideTransition::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    child_->resize(size());
    // A running slide owns the position. Otherwise the child is placed by the new size: at the
    // origin until the delay has passed, at the destination after the slide.
    if (!animation_ || animation_->state() != QAbstractAnimation::Running) {
        child_->move(offsetFor(started_ && animation_ ? destination_ : origin_));
    }
}

void InitialSlideTransition::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (started_) return;
    started_ = true;
    child_->move(offsetFor(origin_));
    QTimer::singleShot(delay_, this, [this] {
        // The animation is kept after it ends because `resizeEvent` reads its state to tell where
        // the child belongs.
        animation_ = new QPropertyAnimation(child_, "pos", this);
        animation_->setDuration(static_cast<int>(duration_.count()));
        animation_->setEasingCurve(QEasingCurve::OutCubic);
        animation_->setStartValue(offsetFor(origin_));
        animation_->setEndValue(offsetFor(destination_));
        animation_->start();
    });
}

}  // namespace qm
