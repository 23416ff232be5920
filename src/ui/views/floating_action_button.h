#pragma once

#include "ui/views/icons.h"

#include <QToolButton>

namespace qm {

// A round raised button with one icon in the primary colour, floating above a page.
class FloatingActionButton : public QToolButton {
    Q_OBJECT
public:
    static constexpr int kSize = 56;

    explicit FloatingActionButton(IconKind icon, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IconKind icon_;
};

}  // namespace qm
