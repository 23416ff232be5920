#pragma once

#include <QFrame>

#include <functional>

namespace qm {

// A full-width rounded card on the surface colour with a thin outline. With an `onTap` it reacts
// to a click anywhere that no child takes.
class Card : public QFrame {
    Q_OBJECT
public:
    explicit Card(QWidget* parent = nullptr, std::function<void()> onTap = {});

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> onTap_;
};

}  // namespace qm
