/*
 * Hosts the player view that the previews module creates and reaches into it by name alone,
 * through a string-based connect, object names and properties. Without a factory the constructor
 * shows a label instead and player_ stays null, which the accessors answer with 0, false, null or
 * the missing-module message.
 */
#include "ui/preview/video_preview_widget.h"

#include "core/foundation/logger.h"
#include "core/i18n/translations.h"
#include "ui/preview/preview_factory.h"
#include "ui/preview/preview_module.h"

#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

const Logger videoPreviewLog(QStringLiteral("VideoPreviewWidget"));

}  // namespace

VideoPreviewWidget::VideoPreviewWidget(const QString& path, QWidget* parent) : QWidget(parent), path_(path) {
    // The name after the last slash: "/media/clip.mp4" is announced as "clip.mp4".
    setAccessibleName(path.section(u'/', -1));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (PreviewFactory* factory = PreviewModule::factory()) {
        const Strings& strings = t();
        player_ = factory->createVideoView(
            path, {strings.previews.videoPosition(), strings.previews.play(), strings.previews.pause()}, this);
        // player_ is known here as a plain QWidget, which has no such signal, so the names are
        // matched at run time. logWarning() has to stay a slot with this signature.
        connect(player_, SIGNAL(warning(QString)), this, SLOT(logWarning(QString)));
        setFocusProxy(player_->findChild<QToolButton*>(QStringLiteral("playButton")));
        layout->addWidget(player_);
        return;
    }
    unavailable_ = static_cast<QLabel*>(PreviewModule::unavailableView(this));
    setFocusProxy(unavailable_);
    layout->addWidget(unavailable_);
}

void VideoPreviewWidget::logWarning(const QString& message) { videoPreviewLog.warning(message); }

// Null without a player, and also when no descendant has both this object name and this type, so
// callers must test the result.
template <typename Child>
Child* VideoPreviewWidget::part(const char* name) const {
    return player_ ? player_->findChild<Child*>(QString::fromLatin1(name)) : nullptr;
}

double VideoPreviewWidget::position() const { return player_ ? player_->property("position").toDouble() : 0; }
double VideoPreviewWidget::duration() const { return player_ ? player_->property("duration").toDouble() : 0; }
// False without a player as well, so it does not prove that something plays.
bool VideoPreviewWidget::paused() const { return player_ && player_->property("paused").toBool(); }
int VideoPreviewWidget::framesDrawn() const { return player_ ? player_->property("framesDrawn").toInt() : 0; }
QString VideoPreviewWidget::startError() const {
    return player_ ? player_->property("startError").toString() : t().previews.moduleMissing();
}

QWidget* VideoPreviewWidget::surface() const { return part<QWidget>("surface"); }
QToolButton* VideoPreviewWidget::playButton() const { return part<QToolButton>("playButton"); }
QSlider* VideoPreviewWidget::positionBar() const { return part<QSlider>("positionBar"); }
QLabel* VideoPreviewWidget::timeLabel() const { return part<QLabel>("timeLabel"); }
QLabel* VideoPreviewWidget::errorLabel() const { return part<QLabel>("errorLabel"); }
QWidget* VideoPreviewWidget::box() const { return part<QWidget>("box"); }

}  // namespace qm
