/*
 * Draws the icons as vector shapes and turns them into pixmaps and shared icons. makeIcon looks up
 * kind and colour and, when they are new, calls iconPixmap once for each of its sizes. iconPixmap
 * prepares a painter with a 24-unit grid, a round pen and no brush, and draw adds the shape of the
 * kind. A shape may leave the pen, brush or transform changed, because each painter serves one
 * icon only.
 */
#include "ui/views/icons.h"

#include "core/foundation/app_thread.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace qm {
namespace {

// The page shared by the pdf, text and file icons, drawn with the caller's pen. The outline cuts
// the top right corner from (14, 3) to (19, 8), and the polyline closes that cut into a folded
// corner.
void drawDocument(QPainter& p) {
    QPainterPath page;
    page.moveTo(6, 3);
    page.lineTo(14, 3);
    page.lineTo(19, 8);
    page.lineTo(19, 21);
    page.lineTo(6, 21);
    page.closeSubpath();
    p.drawPath(page);
    p.drawPolyline(QPolygonF{{14, 3}, {14, 8}, {19, 8}});
}

void drawMark(QPainter& p) {
    // A rounded tile with a quill stroke: the application mark.
    p.setPen(Qt::NoPen);
    // The gradient runs in grid units across the whole tile, so it scales with the icon. The mark
    // brings its own colours and ignores the one the caller asked for.
    QLinearGradient fill(0, 0, 24, 24);
    fill.setColorAt(0, QColor(0x4C, 0xAF, 0x7D));
    fill.setColorAt(1, QColor(0x1E, 0x7A, 0x8C));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(1, 1, 22, 22), 6, 6);
    QPainterPath feather;
    feather.moveTo(17.5, 5);
    feather.cubicTo(10, 6, 7, 11, 7.5, 17);
    feather.cubicTo(13, 16.5, 17, 12, 17.5, 5);
    p.setBrush(Qt::white);
    p.drawPath(feather);
    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7.5, 17), QPointF(5.5, 19.5));
    // The vein is drawn with the tile's own gradient, so it matches the background at every point
    // and looks like a slit in the white feather.
    p.setPen(QPen(fill, 1.1, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 7), QPointF(9.5, 14.5));
}

// Draws one kind in grid units with the pen set by iconPixmap. There is no default branch: a kind
// added to the enum without a case here would give an empty, transparent icon.
void draw(QPainter& p, IconKind kind) {
    switch (kind) {
        case IconKind::appMark: drawMark(p); return;
        case IconKind::link:
            // With the origin in the middle and the axes turned, the two chain links can be given
            // as level capsules. They reach from -9.5 to 0.5 and from -0.5 to 9.5, so they overlap
            // by one unit at the centre.
            p.translate(12, 12);
            p.rotate(-45);
            p.drawRoundedRect(QRectF(-9.5, -3.5, 10, 7), 3.5, 3.5);
            p.drawRoundedRect(QRectF(-0.5, -3.5, 10, 7), 3.5, 3.5);
            return;
        case IconKind::folder: {
            QPainterPath path;
            path.moveTo(3, 6.5);
            path.quadTo(3, 5, 4.5, 5);
            path.lineTo(9.5, 5);
            path.lineTo(11.5, 7.5);
            path.lineTo(19.5, 7.5);
            path.quadTo(21, 7.5, 21, 9);
            path.lineTo(21, 17.5);
            path.quadTo(21, 19, 19.5, 19);
            path.lineTo(4.5, 19);
            path.quadTo(3, 19, 3, 17.5);
            path.closeSubpath();
            p.drawPath(path);
            return;
        }
        case IconKind::copy:
            p.drawRoundedRect(QRectF(8.5, 8.5, 12, 12), 2, 2);
            // The rear sheet is an open line that stops short of the front one. Nothing is filled,
            // so a closed outline would show through the front sheet.
            p.drawPolyline(QPolygonF{{15.5, 5.5}, {15.5, 4.5}, {13.5, 3.5}, {5.5, 3.5}, {3.5, 5.5}, {3.5, 13.5}, {4.5, 15.5}, {5.5, 15.5}});
            return;
        case IconKind::settings: {
            p.translate(12, 12);
            QPen tooth = p.pen();
            tooth.setWidthF(3.4);
            // Flat caps keep the teeth square and exactly as long as their lines; the round caps
            // of the normal pen would lengthen them.
            tooth.setCapStyle(Qt::FlatCap);
            // Kept so that the rings get the normal pen back after the wide one of the teeth.
            const QPen outline = p.pen();
            p.setPen(tooth);
            // Eight turns of 45 degrees make a full circle, so the same upright line gives all the
            // teeth. Each starts at 6.5, just inside the ring of radius 6.6, and so joins it
            // without a gap.
            for (int i = 0; i < 8; ++i) {
                p.drawLine(QPointF(0, -6.5), QPointF(0, -9.6));
                p.rotate(45);
            }
            p.setPen(outline);
            p.drawEllipse(QPointF(0, 0), 6.6, 6.6);
            p.drawEllipse(QPointF(0, 0), 2.5, 2.5);
            return;
        }
        case IconKind::download:
            p.drawLine(QPointF(12, 3.5), QPointF(12, 15));
            p.drawPolyline(QPolygonF{{7, 10.5}, {12, 15.5}, {17, 10.5}});
            p.drawPolyline(QPolygonF{{4, 15}, {4, 20}, {20, 20}, {20, 15}});
            return;
        case IconKind::cloud: {
            QPainterPath path;
            path.moveTo(7, 19);
            path.cubicTo(3.5, 19, 2.5, 15.5, 4, 13.5);
            path.cubicTo(5, 12, 6.5, 11.8, 7, 11.8);
            path.cubicTo(7.5, 7, 12, 5, 15.5, 7);
            path.cubicTo(17.2, 8, 18, 9.5, 18, 11);
            path.cubicTo(21, 11.5, 22, 14, 21.3, 16);
            path.cubicTo(20.7, 18, 19, 19, 17.5, 19);
            path.closeSubpath();
            p.drawPath(path);
            return;
        }
        case IconKind::inbox:
            p.drawRoundedRect(QRectF(3.5, 4.5, 17, 15), 2, 2);
            p.drawPolyline(QPolygonF{{3.5, 13}, {8.5, 13}, {9.8, 15.5}, {14.2, 15.5}, {15.5, 13}, {20.5, 13}});
            return;
        case IconKind::desktop:
            p.drawRoundedRect(QRectF(3, 4, 18, 12), 1.5, 1.5);
            p.drawLine(QPointF(12, 16), QPointF(12, 20));
            p.drawLine(QPointF(8, 20), QPointF(16, 20));
            return;
        case IconKind::laptop:
            p.drawRoundedRect(QRectF(5, 5, 14, 10), 1.5, 1.5);
            p.drawPolyline(QPolygonF{{2.5, 18.5}, {21.5, 18.5}});
            p.drawLine(QPointF(5, 15), QPointF(3, 18.5));
            p.drawLine(QPointF(19, 15), QPointF(21, 18.5));
            return;
        case IconKind::phone:
            p.drawRoundedRect(QRectF(6.5, 2.5, 11, 19), 2.5, 2.5);
            p.drawLine(QPointF(10.5, 18.5), QPointF(13.5, 18.5));
            return;
        case IconKind::windowsLogo: {
            // The colour must be read before the pen is switched off, since setting Qt::NoPen
            // replaces the whole pen, colour included. The four panes are filled without outline,
            // which keeps the gap between them at exactly one unit.
            p.setBrush(p.pen().color());
            p.setPen(Qt::NoPen);
            p.drawRect(QRectF(3.5, 3.5, 8, 8));
            p.drawRect(QRectF(12.5, 3.5, 8, 8));
            p.drawRect(QRectF(3.5, 12.5, 8, 8));
            p.drawRect(QRectF(12.5, 12.5, 8, 8));
            return;
        }
        case IconKind::terminal:
            p.drawRoundedRect(QRectF(3, 4, 18, 16), 2, 2);
            p.drawPolyline(QPolygonF{{7, 9}, {10, 12}, {7, 15}});
            p.drawLine(QPointF(12, 15), QPointF(17, 15));
            return;
        case IconKind::web:
            p.drawEllipse(QPointF(12, 12), 9, 9);
            p.drawEllipse(QPointF(12, 12), 4, 9);
            p.drawLine(QPointF(3, 12), QPointF(21, 12));
            return;
        case IconKind::server:
            p.drawRoundedRect(QRectF(4, 4, 16, 7), 1.5, 1.5);
            p.drawRoundedRect(QRectF(4, 13, 16, 7), 1.5, 1.5);
            // A point takes the width and the round cap of the pen, so it shows as a dot 1.8 units
            // wide. The other icons make their dots the same way.
            p.drawPoint(QPointF(7.5, 7.5));
            p.drawPoint(QPointF(7.5, 16.5));
            return;
        case IconKind::unknownDevice:
            p.drawRoundedRect(QRectF(4, 3, 16, 18), 2.5, 2.5);
            // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock,
            // so this is the upper half of the ellipse. Its right end lies at (15, 9.75), where
            // the next line takes over to finish the hook of the question mark.
            p.drawArc(QRectF(9, 7, 6, 5.5), 0, 180 * 16);
            p.drawPolyline(QPolygonF{{15, 9.8}, {12, 12.5}, {12, 14}});
            p.drawPoint(QPointF(12, 17));
            return;
        case IconKind::wifi:
        case IconKind::wifiOff:
            // Both arcs are quarter circles from 45 to 135 degrees around (12, 15), with radii 10
            // and 6. Changing one rectangle alone would take them off their common centre.
            p.drawArc(QRectF(2, 5, 20, 20), 45 * 16, 90 * 16);
            p.drawArc(QRectF(6, 9, 12, 12), 45 * 16, 90 * 16);
            p.drawPoint(QPointF(12, 18));
            // The crossed-out form differs by this stroke alone.
            if (kind == IconKind::wifiOff) p.drawLine(QPointF(4, 4), QPointF(20, 20));
            return;
        case IconKind::image:
            p.drawRoundedRect(QRectF(3.5, 4.5, 17, 15), 2, 2);
            p.drawEllipse(QPointF(9, 9.5), 1.5, 1.5);
            p.drawPolyline(QPolygonF{{3.5, 17}, {9, 12.5}, {13, 16}, {16, 13.5}, {20.5, 17.5}});
            return;
        case IconKind::video:
            p.drawRoundedRect(QRectF(3, 6, 12, 12), 2, 2);
            // The lens starts on the right edge of the body, at x 15.
            p.drawPolygon(QPolygonF{{15, 10.5}, {21, 7}, {21, 17}, {15, 13.5}});
            return;
        case IconKind::pdf:
            drawDocument(p);
            p.drawLine(QPointF(9, 13), QPointF(16, 13));
            p.drawLine(QPointF(9, 16.5), QPointF(13.5, 16.5));
            return;
        case IconKind::text:
            drawDocument(p);
            p.drawLine(QPointF(9, 12), QPointF(16, 12));
            p.drawLine(QPointF(9, 15), QPointF(16, 15));
            p.drawLine(QPointF(9, 18), QPointF(13, 18));
            return;
        case IconKind::apk:
            p.drawRoundedRect(QRectF(5, 9, 14, 11), 2, 2);
            // The half ellipse ends at y 9 on both sides, exactly on the top edge of the body, and
            // forms the head.
            p.drawArc(QRectF(5, 3.5, 14, 11), 0, 180 * 16);
            p.drawLine(QPointF(8, 4), QPointF(9.3, 5.8));
            p.drawLine(QPointF(16, 4), QPointF(14.7, 5.8));
            return;
        case IconKind::file: drawDocument(p); return;
        case IconKind::message:
            p.drawRoundedRect(QRectF(3, 4, 18, 13), 3, 3);
            // The tail starts and ends on the lower edge of the bubble, at y 17.
            p.drawPolyline(QPolygonF{{8, 17}, {8, 21}, {12, 17}});
            return;
        case IconKind::sweep:
            // A broom: a slanted handle and a bristled head.
            p.drawLine(QPointF(19.5, 3.5), QPointF(12.5, 12));
            p.drawPolygon(QPolygonF{{10, 10}, {15, 14.5}, {11.5, 20.5}, {4, 14}});
            p.drawLine(QPointF(7.5, 17.2), QPointF(10.2, 13.8));
            p.drawLine(QPointF(9.8, 18.8), QPointF(12.3, 15.6));
            return;
        case IconKind::trash:
            p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
            p.drawPolyline(QPolygonF{{9, 6.5}, {9, 4}, {15, 4}, {15, 6.5}});
            p.drawPolyline(QPolygonF{{6, 6.5}, {7, 20.5}, {17, 20.5}, {18, 6.5}});
            p.drawLine(QPointF(10, 10), QPointF(10, 17));
            p.drawLine(QPointF(14, 10), QPointF(14, 17));
            return;
        case IconKind::close:
            p.drawLine(QPointF(6, 6), QPointF(18, 18));
            p.drawLine(QPointF(18, 6), QPointF(6, 18));
            return;
        case IconKind::check: p.drawPolyline(QPolygonF{{4.5, 12.5}, {9.5, 17.5}, {19.5, 6.5}}); return;
        case IconKind::edit:
            p.drawPolygon(QPolygonF{{4, 20}, {5, 15.5}, {15.5, 5}, {19, 8.5}, {8.5, 19}});
            p.drawLine(QPointF(13, 7.5), QPointF(16.5, 11));
            return;
        case IconKind::refresh:
            // The arc starts at 60 degrees and runs 300 degrees on to three o'clock, leaving a gap
            // at the upper right. The arrowhead sits at the start of the arc, near (15.8, 5.5).
            p.drawArc(QRectF(4.5, 4.5, 15, 15), 60 * 16, 300 * 16);
            p.drawPolyline(QPolygonF{{15.5, 3}, {16.2, 6.2}, {13, 7}});
            return;
        case IconKind::bolt: p.drawPolygon(QPolygonF{{13.5, 2.5}, {5.5, 13.5}, {11.5, 13.5}, {10.5, 21.5}, {18.5, 10.5}, {12.5, 10.5}}); return;
        case IconKind::checkCircle:
            p.drawEllipse(QPointF(12, 12), 9, 9);
            p.drawPolyline(QPolygonF{{7.5, 12.5}, {10.5, 15.5}, {16.5, 9}});
            return;
        case IconKind::qrCode:
            // Three corners get a square with a dot in its middle, 3 units in from each side; the
            // fourth gets loose strokes, as in a real QR code.
            for (const QPointF corner : {QPointF(3.5, 3.5), QPointF(14.5, 3.5), QPointF(3.5, 14.5)}) {
                p.drawRect(QRectF(corner, QSizeF(6, 6)));
                p.drawPoint(corner + QPointF(3, 3));
            }
            p.drawPolyline(QPolygonF{{14.5, 14.5}, {17, 14.5}, {17, 17}});
            p.drawPolyline(QPolygonF{{20.5, 14.5}, {20.5, 20.5}, {17, 20.5}});
            p.drawPoint(QPointF(14.5, 20.5));
            return;
        case IconKind::error:
            p.drawEllipse(QPointF(12, 12), 9, 9);
            // The stroke stands above the dot here; the info icon has the dot on top.
            p.drawLine(QPointF(12, 7), QPointF(12, 13));
            p.drawPoint(QPointF(12, 16.5));
            return;
        case IconKind::arrowBack:
            p.drawLine(QPointF(19, 12), QPointF(5, 12));
            p.drawPolyline(QPolygonF{{11, 6}, {5, 12}, {11, 18}});
            return;
        case IconKind::arrowForward:
            p.drawLine(QPointF(5, 12), QPointF(19, 12));
            p.drawPolyline(QPolygonF{{13, 6}, {19, 12}, {13, 18}});
            return;
        case IconKind::qrScanner:
            p.drawPolyline(QPolygonF{{3, 8}, {3, 3}, {8, 3}});
            p.drawPolyline(QPolygonF{{16, 3}, {21, 3}, {21, 8}});
            p.drawPolyline(QPolygonF{{3, 16}, {3, 21}, {8, 21}});
            p.drawPolyline(QPolygonF{{21, 16}, {21, 21}, {16, 21}});
            p.drawLine(QPointF(6, 12), QPointF(18, 12));
            return;
        case IconKind::plus:
            p.drawLine(QPointF(12, 5), QPointF(12, 19));
            p.drawLine(QPointF(5, 12), QPointF(19, 12));
            return;
        case IconKind::questionMark:
            p.drawEllipse(QPointF(12, 12), 9, 9);
            // The same hook as in the unknown device icon, set half a unit higher inside a circle.
            p.drawArc(QRectF(9, 6.5, 6, 5.5), 0, 180 * 16);
            p.drawPolyline(QPolygonF{{15, 9.3}, {12, 12}, {12, 13.8}});
            p.drawPoint(QPointF(12, 17));
            return;
        case IconKind::person:
            p.drawEllipse(QPointF(12, 8.5), 4, 4);
            // Only the upper half of the ellipse is drawn, for the shoulders: it peaks at y 14 and
            // ends at y 20.
            p.drawArc(QRectF(4.5, 14, 15, 12), 0, 180 * 16);
            return;
        case IconKind::info:
            p.drawEllipse(QPointF(12, 12), 9, 9);
            p.drawPoint(QPointF(12, 7.5));
            p.drawLine(QPointF(12, 11), QPointF(12, 17));
            return;
        case IconKind::eyeFilled:
        case IconKind::eyeOutlined: {
            QPainterPath eye;
            eye.moveTo(2, 12);
            // A quadratic curve reaches only halfway to its control point: with ends at y 12 and
            // control points at 1 and 23, the lids peak at 6.5 and 17.5.
            eye.quadTo(12, 1, 22, 12);
            eye.quadTo(12, 23, 2, 12);
            if (kind == IconKind::eyeFilled) p.setBrush(p.pen().color());
            p.drawPath(eye);
            // The brush is cleared so that the iris stays a ring in both forms. On the filled eye
            // the ring turns white, since the icon's own colour would vanish on the fill.
            p.setBrush(Qt::NoBrush);
            if (kind == IconKind::eyeFilled) p.setPen(QPen(Qt::white, 1.8));
            p.drawEllipse(QPointF(12, 12), 3.2, 3.2);
            return;
        }
        case IconKind::warning: {
            QPainterPath triangle;
            triangle.moveTo(12, 3);
            triangle.lineTo(22, 20.5);
            triangle.lineTo(2, 20.5);
            triangle.closeSubpath();
            p.drawPath(triangle);
            p.drawLine(QPointF(12, 9.5), QPointF(12, 14));
            p.drawPoint(QPointF(12, 17.3));
            return;
        }
    }
}

}  // namespace

QPixmap iconPixmap(IconKind kind, const QColor& color, int size, qreal devicePixelRatio) {
    // The pixmap is allocated in device pixels: size 24 at ratio 2 gives 48 by 48.
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap has undefined content, so it is cleared before the first stroke.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The painter already allows for the device pixel ratio, so only the logical size counts here.
    // The pen scales along: its 1.8 units become 1.2 pixels at size 16 and 3.6 at size 48.
    painter.scale(size / 24.0, size / 24.0);
    painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    draw(painter, kind);
    return pixmap;
}

QIcon makeIcon(IconKind kind, const QColor& color) {
    // The map below is shared by all callers and has no lock.
    QM_ASSERT_APP_THREAD();
    // Screens made anew (each return to a tab, each transfer's page) ask for the same icons again.
    // Handing out the one icon keeps the scaled copies Qt draws from in its pixmap cache to one
    // set: a new icon would add a set of its own each time, until that cache is full.
    static QHash<std::pair<int, QRgb>, QIcon> made;
    // The key holds the alpha as well, so two shades that differ only in opacity get separate
    // icons.
    const std::pair<int, QRgb> key{static_cast<int>(kind), color.rgba()};
    if (const auto found = made.constFind(key); found != made.constEnd()) return *found;
    QIcon icon;
    // Each size is drawn from the shapes at ratio 2, 32 to 96 device pixels wide, so that the
    // strokes are not blurred by scaling one picture.
    for (const int size : {16, 18, 20, 24, 32, 48}) {
        icon.addPixmap(iconPixmap(kind, color, size, 2.0));
    }
    made.insert(key, icon);
    return icon;
}

}  // namespace qm
