#pragma once

#include <QToolButton>

namespace qm {

// A flat button that opens its menu at once and shows its text followed by a down arrow on the
// side the text ends, mirrored in right-to-left layouts. Its size holds the text and the arrow
// side by side: the style's own menu mark sits in a corner over the text's end.
class DropDownButton : public QToolButton {
    Q_OBJECT
public:
    explicit DropDownButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace qm
