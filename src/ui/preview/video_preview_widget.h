#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

class QLabel;
class QSlider;
class QToolButton;

namespace qm {

class MpvPlayer;

// The picture of a player: each frame fitted inside on black.
class VideoSurface : public QWidget {
    Q_OBJECT
public:
    explicit VideoSurface(MpvPlayer& player, QWidget* parent = nullptr);

    int framesDrawn() const { return framesDrawn_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MpvPlayer& player_;
    QImage frame_;
    int framesDrawn_ = 0;
};

// A video file played through libmpv as soon as the view starts, in a box as wide as the view and
// nine sixteenths of that high, with play/pause, a position bar and the times. Removing the
// view stops playback and releases the player.
class VideoPreviewWidget : public QWidget {
    Q_OBJECT
public:
    explicit VideoPreviewWidget(const QString& path, QWidget* parent = nullptr);
    ~VideoPreviewWidget() override;

    const QString& path() const { return path_; }
    MpvPlayer& player() const { return *player_; }
    VideoSurface* surface() const { return surface_; }
    QToolButton* playButton() const { return playButton_; }
    QSlider* positionBar() const { return positionBar_; }
    QLabel* timeLabel() const { return timeLabel_; }
    // Why the video does not play; hidden while it does.
    QLabel* errorLabel() const { return errorLabel_; }
    // The box that holds the picture and its controls.
    QWidget* box() const { return box_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showTimes();
    void showPaused(bool paused);
    void showError(const QString& message);

    QString path_;
    MpvPlayer* player_;
    QWidget* box_;
    VideoSurface* surface_;
    QToolButton* playButton_;
    QSlider* positionBar_;
    QLabel* timeLabel_;
    QLabel* errorLabel_;
};

}  // namespace qm
