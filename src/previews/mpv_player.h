#pragma once

#include <QImage>
#include <QObject>
#include <QString>

struct mpv_handle;
struct mpv_render_context;

namespace qm {

// One libmpv player that draws its frames into memory images, so that it works on every window
// system, offscreen included. libmpv calls back on its own threads; the player hands every
// callback to the application thread before touching anything.
class MpvPlayer : public QObject {
    Q_OBJECT
public:
    explicit MpvPlayer(QObject* parent = nullptr);
    ~MpvPlayer() override;
    MpvPlayer(const MpvPlayer&) = delete;
    MpvPlayer& operator=(const MpvPlayer&) = delete;

    // Why libmpv could not start; empty when the player works.
    const QString& startError() const { return startError_; }

    // Opens the file and plays it from the start.
    void open(const QString& path);
    void setPaused(bool paused);
    void seek(double seconds);

    bool paused() const { return paused_; }
    double position() const { return position_; }
    double duration() const { return duration_; }

    // Draws the current frame, fitted inside with black bars, into `target` (Format_RGBX8888,
    // its width a multiple of 16 pixels).
    void render(QImage& target) const;

signals:
    void frameReady();
    void positionChanged(double seconds);
    void durationChanged(double seconds);
    void pausedChanged(bool paused);
    void failed(const QString& message);
    void warning(const QString& message) const;

private:
    static void onWakeup(void* context);
    static void onRenderUpdate(void* context);
    void drainEvents();
    void takeRenderUpdate();

    mpv_handle* mpv_ = nullptr;
    mpv_render_context* render_ = nullptr;
    QString startError_;
    bool paused_ = false;
    double position_ = 0;
    double duration_ = 0;
};

}  // namespace qm
