#pragma once

#include <QLabel>

namespace qm {

// A one-line label that cuts its text with an ellipsis where the room ends (at the end unless
// told otherwise: a file name keeps its extension when cut in the middle).
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    void setElideMode(Qt::TextElideMode mode);
    QSize minimumSizeHint() const override;
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::TextElideMode mode_ = Qt::ElideRight;
};

}  // namespace qm
