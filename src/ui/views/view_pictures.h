#pragma once

#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

class QWidget;

namespace qm {

// Pictures for a view that paints its rows itself: a picture file not decoded yet is asked of
// the thumbnail loader once, and the view repaints when it arrives.
class ViewPictures : public QObject {
    Q_OBJECT
public:
    // `view` is the widget to repaint; pictures are decoded `decodeWidth` pixels wide.
    ViewPictures(QWidget* view, int decodeWidth);

    // The decoded picture, or a null image while it is being decoded.
    QImage pictureOf(const QString& path);

private:
    QWidget* view_;
    const int decodeWidth_;
    QSet<QString> requested_;
};

}  // namespace qm
