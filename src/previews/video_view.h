#pragma once

#include "ui/preview/preview_factory.h"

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
class VideoView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double position READ position)
    Q_PROPERTY(double duration READ duration)
    Q_PROPERTY(bool paused READ paused)
    Q_PROPERTY(int framesDrawn READ framesDrawn)
    Q_PROPERTY(QString startError READ startError)
public:
    VideoView(const QString& path, PreviewFactory::VideoTexts texts, QWidget* parent = nullptr);
    ~VideoView() override;

    double position() const;
    double duration() const;
    bool paused() const;
    int framesDrawn() const { return surface_->framesDrawn(); }
    QString startError() const;

signals:
    void warning(const QString& message);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showTimes();
    void showPaused(bool paused);
    void showError(const QString& message);

    PreviewFactory::VideoTexts texts_;
    MpvPlayer* player_;
    QWidget* box_;
    VideoSurface* surface_;
    QToolButton* playButton_;
    QSlider* positionBar_;
    QLabel* timeLabel_;
    QLabel* errorLabel_;
};

}  // namespace qm
