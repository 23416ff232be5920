#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

namespace qm {

// Draws `text` as a QR code `size` pixels square: rounded modules in `color` on a transparent
// ground, a quiet zone of four modules and the program's logo in the centre at a fifth of the
// size. The highest error-correction level keeps it readable despite the logo. A null image when
// the text does not fit in a code.
QImage renderQrCode(const QString& text, int size, const QColor& color);

// A square view of one QR code on a white or transparent card; redrawn when the text changes.
class QrCodeView : public QWidget {
    Q_OBJECT
public:
    QrCodeView(const QColor& color, const QColor& background, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }

    QSize sizeHint() const override { return {240, 240}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor color_;
    QColor background_;
};

}  // namespace qm
