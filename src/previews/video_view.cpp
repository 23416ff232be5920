/*
 * Puts a video player on screen: a surface that paints its pictures and a view that adds the
 * controls. `VideoView` owns the player, and `VideoSurface` only borrows it. A new frame schedules
 * a repaint, and `paintEvent` then pulls the picture into an image. Clicks and slider moves go to
 * the player as requests, and the controls change when the player reports back, so they show its
 * state and not the wish.
 */
#include "previews/video_view.h"

#include "previews/mpv_player.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace qm {
namespace {

// Positions are kept in tenths of a second on the bar.
constexpr int kBarSteps = 10;

// Minutes are not split into hours: 3725 seconds gives "62:05". Negative, infinite and NaN values
// give "0:00", which also keeps the cast to int away from NaN and infinity.
QString clockText(double seconds) {
    const int whole = std::isfinite(seconds) && seconds > 0 ? static_cast<int>(seconds) : 0;
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

VideoSurface::VideoSurface(MpvPlayer& player, QWidget* parent) : QWidget(parent), player_(player) {
    // Tells Qt not to clear the background first, so `paintEvent` must cover the whole widget
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // `update` merges requests, so several frames arriving before the next paint cost one drawing.
    connect(&player_, &MpvPlayer::frameReady, this, qOverload<>(&QWidget::update));
}

void VideoSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const qreal ratio = devicePixelRatioF();
    // The memory renderer wants rows of a multiple of 64 bytes.
    const int width = static_cast<int>(std::ceil(this->width() * ratio / 16.0)) * 16;
    // At ratio 1 a widget 500 wide gives 31.25 blocks, rounded up to 32: the image is 512 pixels
    // wide and its last 12 fall outside the widget.
    const int height = static_cast<int>(std::ceil(this->height() * ratio));
    if (width <= 0 || height <= 0) return;
    // The image is kept between paints and made anew only when the pixel size changes. Its ratio
    // makes one image pixel cover one screen pixel.
    if (frame_.size() != QSize(width, height)) {
        frame_ = QImage(width, height, QImage::Format_RGBX8888);
        frame_.setDevicePixelRatio(ratio);
    }
    // `render` may return without drawing, and the image would then still hold old or
    // uninitialised pixels.
    frame_.fill(Qt::black);
    player_.render(frame_);
    painter.drawImage(QPointF(0, 0), frame_);
    ++framesDrawn_;
}

// Members are built in the order the header declares them, which matters here: the surface needs
// the player, and the error label needs the surface.
VideoView::VideoView(const QString& path, PreviewFactory::VideoTexts texts, QWidget* parent)
    : QWidget(parent),
      texts_(std::move(texts)),
      player_(new MpvPlayer(this)),
      box_(new QWidget(this)),
      surface_(new VideoSurface(*player_, box_)),
      playButton_(new QToolButton(box_)),
      positionBar_(new QSlider(Qt::Horizontal, box_)),
      timeLabel_(new QLabel(box_)),
      errorLabel_(new QLabel(surface_)) {
    setAccessibleName(path.section(u'/', -1));
    surface_->setAccessibleName(accessibleName());
    box_->setObjectName(QStringLiteral("box"));
    surface_->setObjectName(QStringLiteral("surface"));
    playButton_->setObjectName(QStringLiteral("playButton"));
    positionBar_->setObjectName(QStringLiteral("positionBar"));
    timeLabel_->setObjectName(QStringLiteral("timeLabel"));
    errorLabel_->setObjectName(QStringLiteral("errorLabel"));
    playButton_->setAutoRaise(true);
    playButton_->setFocusPolicy(Qt::StrongFocus);
    positionBar_->setFocusPolicy(Qt::StrongFocus);
    positionBar_->setAccessibleName(texts_.position);
    errorLabel_->setWordWrap(true);
    errorLabel_->setAlignment(Qt::AlignCenter);
    errorLabel_->setStyleSheet(QStringLiteral("color: white;"));
    errorLabel_->hide();
    auto* controls = new QHBoxLayout;
    controls->setContentsMargins(8, 2, 8, 2);
    controls->addWidget(playButton_);
    controls->addWidget(positionBar_, 1);
    controls->addWidget(timeLabel_);
    auto* column = new QVBoxLayout(box_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(surface_, 1);
    column->addLayout(controls);
    auto* errorLayout = new QVBoxLayout(surface_);
    errorLayout->addWidget(errorLabel_);

    connect(playButton_, &QToolButton::clicked, this, [this] { player_->setPaused(!player_->paused()); });
    // `sliderMoved` comes only from dragging, so the `setValue` in `showTimes` does not seek. A
    // value of 125 seeks to 12.5 seconds.
    connect(positionBar_, &QSlider::sliderMoved, this,
            [this](int value) { player_->seek(static_cast<double>(value) / kBarSteps); });
    connect(positionBar_, &QSlider::actionTriggered, this, [this](int action) {
        // Keyboard steps and page clicks seek too, not only dragging.
        if (action != QAbstractSlider::SliderMove) {
            // At this signal the slider position has already moved but `value()` has not, so the
            // position is the one to read.
            player_->seek(static_cast<double>(positionBar_->sliderPosition()) / kBarSteps);
        }
    });
    connect(player_, &MpvPlayer::positionChanged, this, &VideoView::showTimes);
    connect(player_, &MpvPlayer::durationChanged, this, &VideoView::showTimes);
    connect(player_, &MpvPlayer::pausedChanged, this, &VideoView::showPaused);
    connect(player_, &MpvPlayer::failed, this, &VideoView::showError);
    connect(player_, &MpvPlayer::warning, this, &VideoView::warning);
    showPaused(false);
    showTimes();
    // Comes after the connections because `open` can emit `failed` before it returns.
    player_->open(path);
}

double VideoView::position() const { return player_->position(); }
double VideoView::duration() const { return player_->duration(); }
bool VideoView::paused() const { return player_->paused(); }
QString VideoView::startError() const { return player_->startError(); }

VideoView::~VideoView() {
    // The surface draws through the player: take it away first.
    delete box_;
    // Deleting a child by hand takes it off the parent's list, so the base class does not delete
    // it again.
    delete player_;
}

// A view of 800 by 600 gets a box 450 high starting at 75; at 800 by 300 the box is cut to 300 and
// starts at 0. The controls lie inside this height.
void VideoView::resizeEvent(QResizeEvent*) {
    const int boxHeight = qMin(height(), width() * 9 / 16);
    box_->setGeometry(0, (height() - boxHeight) / 2, width(), boxHeight);
}

void VideoView::showTimes() {
    const double duration = player_->duration();
    // During a drag the bar belongs to the user; only the label goes on following playback. The
    // range is set before the value, which Qt would otherwise clamp to the old range.
    if (!positionBar_->isSliderDown()) {
        positionBar_->setRange(0, static_cast<int>(std::max(0.0, duration) * kBarSteps));
        positionBar_->setValue(static_cast<int>(std::max(0.0, player_->position()) * kBarSteps));
    }
    timeLabel_->setText(clockText(player_->position()) + QStringLiteral(" / ") + clockText(duration));
}

void VideoView::showPaused(bool paused) {
    // The icon shows what a click will do, not the current state.
    playButton_->setIcon(style()->standardIcon(paused ? QStyle::SP_MediaPlay : QStyle::SP_MediaPause));
    playButton_->setAccessibleName(paused ? texts_.play : texts_.pause);
}

void VideoView::showError(const QString& message) {
    errorLabel_->setText(message);
    errorLabel_->show();
}

}  // namespace qm
