#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QSlider;
class QToolButton;

namespace qm {

// A video file played as soon as the view starts, in a box as wide as the view and nine sixteenths
// of that high, with play/pause, a position bar and the times; the player comes from the previews
// module. Without the module the view says that previews are unavailable. Removing the view stops
// playback and releases the player.
class VideoPreviewWidget : public QWidget {
    Q_OBJECT
public:
    explicit VideoPreviewWidget(const QString& path, QWidget* parent = nullptr);

    const QString& path() const { return path_; }
    // The module's player view; null when the module is unavailable.
    QWidget* player() const { return player_; }
    // The message shown in the player's place; null while the player is there.
    QLabel* unavailableLabel() const { return unavailable_; }

    double position() const;
    double duration() const;
    bool paused() const;
    int framesDrawn() const;
    // Why the player could not start; empty when it works.
    QString startError() const;

    QWidget* surface() const;
    QToolButton* playButton() const;
    QSlider* positionBar() const;
    QLabel* timeLabel() const;
    // Why the video does not play; hidden while it does.
    QLabel* errorLabel() const;
    // The box that holds the picture and its controls.
    QWidget* box() const;

private slots:
    void logWarning(const QString& message);

private:
    template <typename Child>
    Child* part(const char* name) const;

    QString path_;
    QWidget* player_ = nullptr;
    QLabel* unavailable_ = nullptr;
};

}  // namespace qm
