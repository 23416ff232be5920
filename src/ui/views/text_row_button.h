#pragma once

#include <QAbstractButton>
#include <QColor>

class QLabel;
class QVBoxLayout;

namespace qm {

// A button laid out as a row around a title above a subtitle; its size follows the row's
// layout, so wrapped texts get the height they need.
class TextRowButton : public QAbstractButton {
    Q_OBJECT
public:
    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    // Named by the title and described by the subtitle.
    TextRowButton(const QString& title, const QString& subtitle, QWidget* parent);

    // The two texts, wrapping and styled, in a column for the row; taps go to the button.
    QVBoxLayout* textColumn(int titleSize, int subtitleSize, const QColor& subtitleColor);

private:
    QLabel* title_;
    QLabel* subtitle_;
};

}  // namespace qm
