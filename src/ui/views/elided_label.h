#pragma once

#include <QLabel>

namespace qm {

// A one-line label that cuts its text with an ellipsis where the room ends.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    QSize minimumSizeHint() const override;
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace qm
