#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace qm {

// Paints a message bubble: a rounded box in the fill colour that leaves a narrow strip free on the
// author's side (the right for own messages, mirrored in right-to-left layouts); no tail.
class SpecialChatBubbleThree {
public:
    static constexpr int kStrip = 6;
    static constexpr int kRadius = 12;

    SpecialChatBubbleThree(QColor color, Qt::Alignment alignment) : color_(color), alignment_(alignment) {}

    // The filled box within `bounds`.
    QRectF boxIn(const QRectF& bounds) const;
    void paint(QPainter& painter, const QRectF& bounds) const;

private:
    QColor color_;
    Qt::Alignment alignment_;  // Qt::AlignTop | Qt::AlignRight for own messages, else top left
};

// The bubble around one message's content, on the author's side.
class CustomBubble : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPadding = 10;

    CustomBubble(bool isMine, QWidget* child, QColor color, QWidget* parent = nullptr);

    bool isMine() const { return isMine_; }
    QWidget* child() const { return child_; }
    QColor color() const { return color_; }
    // The painter's alignment after mirroring: where the bubble's free strip is.
    Qt::Alignment alignment() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QMargins childMargins() const;

    bool isMine_;
    QWidget* child_;
    QColor color_;
};

// The largest width of a bubble in a list `listWidth` pixels wide.
int maxBubbleWidth(int listWidth);

}  // namespace qm
