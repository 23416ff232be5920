#pragma once

#include "ui/views/activatable.h"

#include <QFrame>

#include <functional>

namespace qm {

// A full-width rounded card on the surface colour with a thin outline. With an `onTap` it reacts
// to a click anywhere that no child takes, and to Enter or Space while it has the keyboard focus,
// which it then shows with a ring.
class Card : public QFrame, public Activatable {
    Q_OBJECT
public:
    explicit Card(QWidget* parent = nullptr, std::function<void()> onTap = {});

    void activate() override;
    bool canActivate() const override { return static_cast<bool>(onTap_); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::function<void()> onTap_;
};

}  // namespace qm
