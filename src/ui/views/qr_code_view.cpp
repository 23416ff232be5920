/*
 * Encodes a text as a QR code, paints it into an image and shows that image in a widget.
 * renderQrCode keeps no state; QrCodeView holds the text and colours and calls it again on each
 * paint, so no finished image is stored between paints. The renderer counts in device pixels, and
 * the view sets the pixel ratio on the result. The view's constructor also registers the
 * accessibility factory that presents the widget as a picture.
 */
#include "ui/views/qr_code_view.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>

#include <qrencode.h>

#include <memory>
#include <mutex>

namespace qm {
namespace {

constexpr int kQuietZoneModules = 4;
constexpr double kLogoShare = 0.2;

struct QrCodeFree {
    void operator()(QRcode* code) const { QRcode_free(code); }
};
using QrCodePtr = std::unique_ptr<QRcode, QrCodeFree>;

}  // namespace

QImage renderQrCode(const QString& text, int size, const QColor& color) {
    const QByteArray bytes = text.toUtf8();
    // Version 0 lets the library pick the smallest symbol that holds the bytes at level H.
    const QrCodePtr code(QRcode_encodeData(static_cast<int>(bytes.size()),
                                           reinterpret_cast<const unsigned char*>(bytes.constData()), 0, QR_ECLEVEL_H));
    // The size check covers a view squeezed to nothing.
    if (!code || size <= 0) return {};

    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const int modules = code->width;
    // The quiet zone counts on both sides: a code of 21 modules in 290 pixels gives 290 / (21 + 8)
    // = 10 pixels per module.
    const double module = double(size) / (modules + 2 * kQuietZoneModules);
    const double radius = module * 0.35;
    QPainterPath path;
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            // The lowest bit of a byte says whether the module is dark; the other bits describe
            // its role in the symbol.
            if ((code->data[y * modules + x] & 1) == 0) continue;
            path.addRoundedRect(QRectF((x + kQuietZoneModules) * module, (y + kQuietZoneModules) * module, module, module),
                                radius, radius);
        }
    }
    // With the default odd-even rule, a spot covered by two module shapes would stay empty.
    path.setFillRule(Qt::WindingFill);
    painter.fillPath(path, color);

    const QImage logo(QStringLiteral(":/assets/img/logo-256.png"));
    if (!logo.isNull()) {
        const double side = size * kLogoShare;
        // At size 240 the logo is 48 wide and starts at (240 - 48) / 2 = 96.
        const QRectF target((size - side) / 2, (size - side) / 2, side, side);
        // The logo replaces the modules under it; the error correction restores them.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillRect(target, Qt::transparent);
        // Under the Clear mode the logo would erase its area instead of being drawn.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, logo);
    }
    return image;
}

namespace {

// Screen readers see the code as a picture whose description is the text it encodes.
QAccessibleInterface* qrCodeAccessible(const QString&, QObject* object) {
    auto* view = qobject_cast<QrCodeView*>(object);
    // Qt asks the factory about other objects too; null leaves those to the next factory.
    return view ? new QAccessibleWidget(view, QAccessible::Graphic) : nullptr;
}

}  // namespace

QrCodeView::QrCodeView(const QColor& color, const QColor& background, QWidget* parent)
    : QWidget(parent), color_(color), background_(background) {
    static std::once_flag installed;
    // Factories are global to the process, so the first view installs this one for them all.
    std::call_once(installed, [] { QAccessible::installFactory(qrCodeAccessible); });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void QrCodeView::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setAccessibleDescription(text);
    update();
}

void QrCodeView::paintEvent(QPaintEvent*) {
    const int side = qMin(width(), height());
    const QRect square((width() - side) / 2, (height() - side) / 2, side, side);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (background_.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(background_);
        painter.drawRoundedRect(square, 12, 12);
    }
    const qreal ratio = devicePixelRatioF();
    // A side of 240 at ratio 1.5 gives an image of 360 pixels, which the ratio set below brings
    // back to 240 logical units and keeps sharp.
    QImage code = renderQrCode(text_, qRound(side * ratio), color_);
    // Without a code the card painted above stays visible, empty.
    if (code.isNull()) return;
    code.setDevicePixelRatio(ratio);
    painter.drawImage(square.topLeft(), code);
}

}  // namespace qm
