/*
 * Wraps a child widget so that it can be dragged out as a file or as text. A left press is
 * remembered, and once the pointer has moved far enough the provider is asked for the item, so its
 * content is as of the drag and not of the construction. The drag then runs to its end inside
 * startDrag, with the child faded meanwhile. On mobile platforms the wrapper only lays out its
 * child.
 */
#include "ui/views/kvo_dragable_widget.h"

#include "core/foundation/platform.h"

#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QMimeData>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QUrl>
#include <QVBoxLayout>

namespace qm {
namespace {

constexpr int kFadeMs = 200;

}  // namespace

DragItem DragItem::forFile(const QString& name, const std::optional<QString>& path, const QString& fallbackText) {
    // A missing file or a folder falls through to the text, so an item carries either a path or
    // the fallback text.
    if (path && QFileInfo(*path).isFile()) return {name, path, QString()};
    return {name, std::nullopt, fallbackText};
}

// The caller owns the result; startDrag hands it to the QDrag.
QMimeData* DragItem::toMimeData() const {
    auto* data = new QMimeData;
    if (localPath) data->setUrls({QUrl::fromLocalFile(*localPath)});
    else data->setText(text);
    return data;
}

KVODragableWidget::KVODragableWidget(DragItemProvider provider, QWidget* child, QWidget* parent)
    : QWidget(parent), provider_(std::move(provider)), child_(child), enabled_(!checkPlatformIsMobile()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child_);
}

// Nothing is returned when dragging is off or no provider was given; a provider may also return
// nothing itself, and startDrag then does nothing.
std::optional<DragItem> KVODragableWidget::provideDragItem() const {
    if (!enabled_ || !provider_) return std::nullopt;
    return provider_();
}

// Size questions go straight to the child, which must therefore not be null.
QSize KVODragableWidget::sizeHint() const { return child_->sizeHint(); }
QSize KVODragableWidget::minimumSizeHint() const { return child_->minimumSizeHint(); }
bool KVODragableWidget::hasHeightForWidth() const { return child_->hasHeightForWidth(); }
int KVODragableWidget::heightForWidth(int width) const { return child_->heightForWidth(width); }

// Presses that a child takes itself (selecting text, a button) start no drag.
void KVODragableWidget::mousePressEvent(QMouseEvent* event) {
    if (!enabled_ || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    followPointer(event, event->globalPosition().toPoint());
    event->accept();  // so that the moves come here
}

void KVODragableWidget::mouseReleaseEvent(QMouseEvent* event) {
    pressedAt_.reset();
    QWidget::mouseReleaseEvent(event);
}

void KVODragableWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!followPointer(event, event->globalPosition().toPoint())) QWidget::mouseMoveEvent(event);
}

// Remembers a left press and starts the drag once the pointer went far enough; true when a
// drag was run (the event is used up then).
bool KVODragableWidget::followPointer(const QEvent* event, const QPoint& globalPosition) {
    if (!enabled_) return false;
    // The cast is unchecked, so only mouse events may be passed in.
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    if (event->type() == QEvent::MouseButtonPress) {
        if (mouse->button() == Qt::LeftButton) pressedAt_ = globalPosition;
        return false;
    }
    if (!pressedAt_ || !(mouse->buttons() & Qt::LeftButton)) return false;
    // The distance is the sum of both axes: with a start distance of 10, a move of 6 across and 5
    // down is enough.
    if ((globalPosition - *pressedAt_).manhattanLength() < QApplication::startDragDistance()) return false;
    // Cleared before the drag, because the drag takes over the mouse and the release may never
    // reach this widget.
    pressedAt_.reset();
    startDrag();
    return true;
}

void KVODragableWidget::startDrag() {
    const std::optional<DragItem> item = provideDragItem();
    if (!item) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(item->toMimeData());
    // Grabbed before the fade starts, so the picture shows the child at full strength.
    drag->setPixmap(child_->grab().scaledToWidth(qMin(child_->width(), 160), Qt::SmoothTransformation));
    setDragging(true);
    // Returns only when the drag has ended, dropped or cancelled, so the next line brings the
    // child back in both cases.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    setDragging(false);
}

void KVODragableWidget::setDragging(bool dragging) {
    if (dragging_ == dragging) return;
    dragging_ = dragging;
    if (!fade_) {
        // Made at the first drag only; the child takes ownership of the effect.
        fade_ = new QGraphicsOpacityEffect(child_);
        fade_->setOpacity(1.0);
        child_->setGraphicsEffect(fade_);
    }
    auto* animation = new QPropertyAnimation(fade_, "opacity", this);
    animation->setDuration(kFadeMs);
    // No start value is set, so the fade begins at the current opacity and a short drag turns back
    // without a jump.
    animation->setEndValue(dragging ? 0.5 : 1.0);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    emit draggingChanged(dragging);
}

}  // namespace qm
