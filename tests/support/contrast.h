#pragma once

#include "ui/theme/theme_style.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace qm::test {

// Relative luminance of an opaque colour, as the web's accessibility guidelines measure it.
inline double relativeLuminance(const QColor& color) {
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

// 1 for equal colours up to 21 for black on white.
inline double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour that fills most of `area`: what the text or icon stands on.
inline QColor dominantColor(const QImage& picture, const QRect& area) {
    QHash<QRgb, int> counts;
    const QRect inside = area.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) ++counts[picture.pixel(x, y) | 0xFF000000u];
    }
    QRgb best = 0xFF000000u;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) std::tie(best, most) = std::pair(it.key(), it.value());
    }
    return QColor::fromRgb(best);
}

// The strongest contrast any pixel of `area` has against the area's dominant colour: for a line of
// text, the contrast of its ink.
inline double inkContrast(const QImage& picture, const QRect& area) {
    const QColor ground = dominantColor(picture, area);
    double strongest = 1;
    const QRect inside = area.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            strongest = std::max(strongest, contrastRatio(QColor::fromRgb(picture.pixel(x, y)), ground));
        }
    }
    return strongest;
}

// The colour an icon draws with: the mean of its nearly opaque pixels.
inline QColor iconInk(const QIcon& icon, const QSize& size) {
    const QImage picture = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    double red = 0, green = 0, blue = 0;
    int count = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            if (pixel.alphaF() < 0.9) continue;
            red += pixel.redF();
            green += pixel.greenF();
            blue += pixel.blueF();
            ++count;
        }
    }
    return count == 0 ? QColor() : QColor::fromRgbF(red / count, green / count, blue / count);
}

// The visible, enabled labels and buttons of `window` whose text or icon is too faint on what it
// stands on, each described with its contrast: text needs `textMinimum`, icons `iconMinimum`.
inline QStringList faintControls(QWidget& window, double textMinimum = 4.5, double iconMinimum = 3) {
    const QImage picture = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal scale = picture.devicePixelRatio();
    QStringList faint;
    const auto describe = [](const QWidget* widget, const QString& what, double ratio) {
        const QString name = widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                            : widget->objectName();
        return QStringLiteral("%1 %2 (%3): %4").arg(name, what, widget->accessibleName()).arg(ratio, 0, 'f', 2);
    };
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&window) || !widget->isEnabled()) continue;
        const QRect area(QRectF(QRectF(widget->mapTo(&window, QPoint(0, 0)), widget->size()).topLeft() * scale,
                                QSizeF(widget->size()) * scale).toRect());
        if (!area.intersects(picture.rect())) continue;
        QString text;
        if (const auto* label = qobject_cast<QLabel*>(widget)) {
            if (label->pixmap().isNull()) text = label->text();
        } else if (const auto* button = qobject_cast<QAbstractButton*>(widget)) {
            text = button->text();
            if (!button->icon().isNull()) {
                const QColor ink = iconInk(button->icon(), button->iconSize());
                const double ratio = ink.isValid() ? contrastRatio(ink, dominantColor(picture, area)) : 21;
                if (ratio < iconMinimum) faint << describe(widget, QStringLiteral("icon"), ratio);
            }
        }
        if (text.trimmed().isEmpty()) continue;
        // A button's text sits in its middle; its rounded corners show what lies around it.
        QRect inked = area;
        if (qobject_cast<QAbstractButton*>(widget)) {
            const int band = qRound(widget->fontMetrics().height() * scale);
            const int inset = std::min(area.height() / 2, area.width() / 4);
            inked = QRect(area.left() + inset, area.center().y() - band / 2, area.width() - 2 * inset, band);
        }
        const double ratio = inkContrast(picture, inked);
        if (ratio < textMinimum) faint << describe(widget, QStringLiteral("text"), ratio);
    }
    return faint;
}

// Each way a screen meets a theme: made in the light or the dark one, and then left in it or
// switched to the other while it is open. `check` gets the theme it is shown in and a description.
// The application's palette and style sheet are put back afterwards.
inline void inEveryTheme(const std::function<std::unique_ptr<QWidget>()>& make,
                         const std::function<void(QWidget&, const QString&)>& check) {
    const QPalette palette = QApplication::palette();
    const QString sheet = qApp->styleSheet();
    for (const Brightness made : {Brightness::light, Brightness::dark}) {
        for (const Brightness shown : {Brightness::light, Brightness::dark}) {
            applyTheme(*qApp, getTheme(ColorMode::system, made, nullptr));
            const std::unique_ptr<QWidget> screen = make();
            screen->show();
            QCoreApplication::processEvents();
            applyTheme(*qApp, getTheme(ColorMode::system, shown, nullptr));
            QCoreApplication::processEvents();
            const auto name = [](Brightness b) { return b == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light"); };
            check(*screen, QStringLiteral("made %1, shown %2").arg(name(made), name(shown)));
        }
    }
    QApplication::setPalette(palette);
    qApp->setStyleSheet(sheet);
}

}  // namespace qm::test
