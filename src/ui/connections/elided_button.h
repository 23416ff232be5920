#pragma once

#include <QAbstractButton>

namespace qm {

// A flat one-line text that can be tapped; the text is cut with an ellipsis where the room ends.
class ElidedButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ElidedButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace qm
