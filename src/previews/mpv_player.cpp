/*
 * Plays a file through libmpv's client API and draws its pictures through the software render API.
 * Requests go out asynchronously, and their effects come back as events: a libmpv thread calls
 * `onWakeup`, which queues `drainEvents` on the object's own thread, where the cached position,
 * duration and pause state are updated and signalled. New pictures take the parallel path from
 * `onRenderUpdate` to `takeRenderUpdate` and `frameReady`, after which the owner calls `render`. A
 * null `render_` marks a player that did not start, and the public requests check it first.
 */
#include "previews/mpv_player.h"

#include <QMetaObject>

#include <mpv/client.h>
#include <mpv/render.h>

#include <clocale>

namespace qm {
namespace {

// libmpv hands these back as `reply_userdata`, which tells `drainEvents` which property changed.
// They start at 1 because the async requests below pass 0.
enum PropertyId : uint64_t { kTimePos = 1, kDuration, kPause };

QString mpvError(int code) { return QString::fromUtf8(mpv_error_string(code)); }

}  // namespace

MpvPlayer::MpvPlayer(QObject* parent) : QObject(parent) {
    // libmpv refuses to start unless numbers are read the C way.
    std::setlocale(LC_NUMERIC, "C");
    mpv_ = mpv_create();
    if (!mpv_) {
        startError_ = QStringLiteral("libmpv could not be created");
        return;
    }
    // A preview plays one local file: no user configuration, scripts or web-video helpers.
    for (const auto& [name, value] : {std::pair{"vo", "libmpv"}, {"hwdec", "no"}, {"keep-open", "yes"},
                                      {"config", "no"}, {"load-scripts", "no"}, {"ytdl", "no"},
                                      {"osc", "no"}, {"input-default-bindings", "no"}, {"terminal", "no"}}) {
        // Set before `mpv_initialize`, which is when the configuration and script options take
        // effect. "vo=libmpv" sends the video to the render context below, and "keep-open" holds
        // the last frame at the end instead of unloading the file.
        mpv_set_option_string(mpv_, name, value);
    }
    if (const int code = mpv_initialize(mpv_); code < 0) {
        startError_ = QStringLiteral("libmpv could not start: ") + mpvError(code);
        return;
    }
    mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    // On failure `mpv_` stays alive for the destructor to release, while the null `render_` turns
    // the other methods off.
    if (const int code = mpv_render_context_create(&render_, mpv_, params); code < 0) {
        render_ = nullptr;
        startError_ = QStringLiteral("libmpv cannot draw frames: ") + mpvError(code);
        return;
    }
    mpv_observe_property(mpv_, kTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(mpv_, kDuration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(mpv_, kPause, "pause", MPV_FORMAT_FLAG);
    // Installed last, so the queued handlers only ever run on a fully started player with both
    // handles set.
    mpv_set_wakeup_callback(mpv_, &MpvPlayer::onWakeup, this);
    mpv_render_context_set_update_callback(render_, &MpvPlayer::onRenderUpdate, this);
}

MpvPlayer::~MpvPlayer() {
    if (!mpv_) return;
    // Both setters wait for a callback that is running, so none can reach this object later.
    mpv_set_wakeup_callback(mpv_, nullptr, nullptr);
    // The render context must be freed before the core it was created from is destroyed.
    if (render_) {
        mpv_render_context_set_update_callback(render_, nullptr, nullptr);
        mpv_render_context_free(render_);
    }
    mpv_terminate_destroy(mpv_);
}

// Runs on a libmpv thread, where calling back into libmpv is not allowed, so it only posts a call.
// Qt drops posted calls that are still pending when the object is destroyed.
void MpvPlayer::onWakeup(void* context) {
    QMetaObject::invokeMethod(static_cast<MpvPlayer*>(context), &MpvPlayer::drainEvents, Qt::QueuedConnection);
}

void MpvPlayer::onRenderUpdate(void* context) {
    QMetaObject::invokeMethod(static_cast<MpvPlayer*>(context), &MpvPlayer::takeRenderUpdate, Qt::QueuedConnection);
}

// A start failure is reported here rather than in the constructor, when nobody could have
// connected to `failed` yet. An error found later, while loading, arrives through `drainEvents`.
void MpvPlayer::open(const QString& path) {
    if (!render_) {
        emit failed(startError_);
        return;
    }
    const QByteArray file = path.toUtf8();
    const char* command[] = {"loadfile", file.constData(), nullptr};
    if (const int code = mpv_command_async(mpv_, 0, command); code < 0) emit failed(mpvError(code));
}

// Leaves `paused_` alone: it changes when libmpv reports the new state.
void MpvPlayer::setPaused(bool paused) {
    if (!render_) return;
    int flag = paused ? 1 : 0;
    mpv_set_property_async(mpv_, 0, "pause", MPV_FORMAT_FLAG, &flag);
}

void MpvPlayer::seek(double seconds) {
    if (!render_) return;
    // Always written with a point and three decimals, whatever the locale: 12.5 becomes "12.500".
    const QByteArray target = QByteArray::number(seconds, 'f', 3);
    const char* command[] = {"seek", target.constData(), "absolute", nullptr};
    mpv_command_async(mpv_, 0, command);
}

void MpvPlayer::render(QImage& target) const {
    if (!render_ || target.isNull()) return;
    int size[2] = {target.width(), target.height()};
    // Four bytes a pixel with the last one unused, matching Format_RGBX8888; another image format
    // would need another string here.
    char format[] = "rgb0";
    size_t stride = static_cast<size_t>(target.bytesPerLine());
    mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, size},
                                 {MPV_RENDER_PARAM_SW_FORMAT, format},
                                 {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                 {MPV_RENDER_PARAM_SW_POINTER, target.bits()},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (const int code = mpv_render_context_render(render_, params); code < 0) {
        emit warning(QStringLiteral("frame not drawn: ") + mpvError(code));
    }
}

void MpvPlayer::takeRenderUpdate() {
    // One wakeup need not mean a new picture, so the flag decides whether a repaint is worth
    // asking for.
    if (render_ && (mpv_render_context_update(render_) & MPV_RENDER_UPDATE_FRAME)) emit frameReady();
}

void MpvPlayer::drainEvents() {
    for (;;) {
        // A timeout of 0 returns at once. The loop must empty the queue, since one wakeup can
        // stand for several events, and each event is valid only until the next call.
        const mpv_event* event = mpv_wait_event(mpv_, 0);
        if (event->event_id == MPV_EVENT_NONE) return;
        if (event->event_id == MPV_EVENT_END_FILE) {
            const auto* end = static_cast<const mpv_event_end_file*>(event->data);
            if (end->reason == MPV_END_FILE_REASON_ERROR) emit failed(mpvError(end->error));
            continue;
        }
        if (event->event_id != MPV_EVENT_PROPERTY_CHANGE) continue;
        const auto* property = static_cast<const mpv_event_property*>(event->data);
        // The format is checked before the data is read: a property without a value, such as the
        // duration before a file is loaded, comes with no data.
        if (property->format == MPV_FORMAT_DOUBLE && event->reply_userdata == kTimePos) {
            position_ = *static_cast<const double*>(property->data);
            emit positionChanged(position_);
        } else if (property->format == MPV_FORMAT_DOUBLE && event->reply_userdata == kDuration) {
            duration_ = *static_cast<const double*>(property->data);
            emit durationChanged(duration_);
        } else if (property->format == MPV_FORMAT_FLAG && event->reply_userdata == kPause) {
            paused_ = *static_cast<const int*>(property->data) != 0;
            emit pausedChanged(paused_);
        }
    }
}

}  // namespace qm
