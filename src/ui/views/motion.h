#pragma once

#include <QPixmap>
#include <QPointF>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <vector>

class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QStackedLayout;

namespace qm {

// Shows one child at a time and cross-fades to the next every period while running. The number
// of children is fixed for the life of the view.
class OpacitySlideshow : public QWidget {
    Q_OBJECT
public:
    OpacitySlideshow(std::vector<QWidget*> children, std::chrono::milliseconds period = std::chrono::milliseconds(6000),
                     std::chrono::milliseconds fade = std::chrono::milliseconds(300), bool running = true,
                     QWidget* parent = nullptr);

    void setRunning(bool running);
    int currentIndex() const { return index_; }

private:
    void startTimer();
    void tick();
    void fadeTo(qreal opacity);

    std::chrono::milliseconds fade_;
    QStackedLayout* stack_;
    QGraphicsOpacityEffect* opacity_;
    QPropertyAnimation* animation_;
    QTimer timer_;
    int index_ = 0;
    int count_;
    bool running_;
};

// Turns its picture about its centre in 33 ms ticks while spinning; it keeps its angle when
// stopped, and a full turn is 6.28 radians.
class RotatingWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kAnglePerTick = 0.20724;
    static constexpr qreal kFullTurn = 6.28;

    RotatingWidget(QPixmap picture, bool spinning, QWidget* parent = nullptr);

    void setSpinning(bool spinning) { spinning_ = spinning; }
    qreal angle() const { return angle_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void tick();

    QPixmap picture_;
    bool spinning_;
    qreal angle_ = 0;
    QTimer ticks_;
};

// Fades its child in once, from transparent to opaque, `delay` after it is first shown.
class InitialFadeTransition : public QWidget {
    Q_OBJECT
public:
    InitialFadeTransition(QWidget* child, std::chrono::milliseconds duration = std::chrono::milliseconds(300),
                          std::chrono::milliseconds delay = std::chrono::milliseconds(400), QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QGraphicsOpacityEffect* opacity_;
    std::chrono::milliseconds duration_;
    std::chrono::milliseconds delay_;
    bool started_ = false;
};

// Slides its child once from `origin` to `destination` (offsets in the child's own size) with an
// ease-out cubic curve, `delay` after it is first shown.
class InitialSlideTransition : public QWidget {
    Q_OBJECT
public:
    InitialSlideTransition(QWidget* child, QPointF origin = {0, -1}, QPointF destination = {0, 0},
                           std::chrono::milliseconds duration = std::chrono::milliseconds(400),
                           std::chrono::milliseconds delay = std::chrono::milliseconds(0), QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPoint offsetFor(QPointF fraction) const;

    QWidget* child_;
    QPointF origin_;
    QPointF destination_;
    std::chrono::milliseconds duration_;
    std::chrono::milliseconds delay_;
    QPropertyAnimation* animation_ = nullptr;
    bool started_ = false;
};

}  // namespace qm
