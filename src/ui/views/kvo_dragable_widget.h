#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QMimeData;
class QGraphicsOpacityEffect;

namespace qm {

// What a drag out of the window carries: a file reference when the file lies on disk, else a
// plain text (such as the file's name).
struct DragItem {
    QString name;
    std::optional<QString> localPath;  // set: a file reference to this path
    QString text;                      // used without a path

    // A file reference to `path` when a regular file exists there, else `fallbackText`.
    static DragItem forFile(const QString& name, const std::optional<QString>& path, const QString& fallbackText);

    // The drag's data: text/uri-list with the file, or text/plain.
    QMimeData* toMimeData() const;
};

// Makes its child a drag source whose drag copies the item the provider gives (nothing is
// dragged when it gives none). While dragging the child is drawn at half opacity. On mobile
// systems the child is shown unchanged.
class KVODragableWidget : public QWidget {
    Q_OBJECT
public:
    using DragItemProvider = std::function<std::optional<DragItem>()>;

    KVODragableWidget(DragItemProvider provider, QWidget* child, QWidget* parent = nullptr);

    QWidget* child() const { return child_; }
    bool isDragging() const { return dragging_; }
    // The item of a drag starting now; none when nothing can be dragged.
    std::optional<DragItem> provideDragItem() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

signals:
    void draggingChanged(bool dragging);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool followPointer(const QEvent* event, const QPoint& globalPosition);
    void startDrag();
    void setDragging(bool dragging);

    DragItemProvider provider_;
    QWidget* child_;
    bool enabled_;
    std::optional<QPoint> pressedAt_;  // global position of the left press that may start a drag
    bool dragging_ = false;
    QGraphicsOpacityEffect* fade_ = nullptr;  // made on the first drag
};

}  // namespace qm
