#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

namespace qm {

// A picture file at its natural size (scaled down only to fit), centred; decoded off the
// application thread. A tap anywhere asks to close the preview.
class ImagePreviewWidget : public QWidget {
    Q_OBJECT
public:
    // `heroTag` names the item the picture stands for (its id), so that hosts can find it.
    ImagePreviewWidget(const QString& heroTag, const QString& path, QWidget* parent = nullptr);

    const QString& heroTag() const { return heroTag_; }
    const QString& path() const { return path_; }
    // The decoded picture; null before decoding ends and when the file is not a picture.
    const QImage& image() const { return image_; }
    bool isLoaded() const { return loaded_; }
    // Where the picture is drawn in the widget.
    QRect imageRect() const;

signals:
    void loaded();
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString heroTag_;
    QString path_;
    QImage image_;
    bool loaded_ = false;
};

}  // namespace qm
