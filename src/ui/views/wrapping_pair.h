#pragma once

#include <QWidget>

namespace qm {

// Two widgets on one line, the first at the leading edge and the second at the trailing one
// (mirrored right-to-left). When the line is too narrow for both, the second goes below the
// first, still at the trailing edge, so neither is cut.
class WrappingPair : public QWidget {
    Q_OBJECT
public:
    WrappingPair(QWidget* leading, QWidget* trailing, QWidget* parent = nullptr);

    // Whether a line of `width` puts the second widget below the first.
    bool stacksAt(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static constexpr int kSpacing = 8;

    void arrange();

    QWidget* leading_;
    QWidget* trailing_;
};

}  // namespace qm
