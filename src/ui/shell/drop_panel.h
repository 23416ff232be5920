#pragma once

#include <QWidget>

class QLabel;

namespace qm {

// Covers the page area while files are dragged over the window: the page background at 95%
// opacity with a centred card inviting the drop.
class DropPanel : public QWidget {
    Q_OBJECT
public:
    explicit DropPanel(QWidget* parent = nullptr);

    void retranslate();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* card_;
    QLabel* icon_;
    QLabel* title_;
    QLabel* hint_;
};

}  // namespace qm
