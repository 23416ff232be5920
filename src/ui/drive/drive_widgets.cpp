/*
 * Supplies the common widgets of the drive screens: a helper that empties a layout, an icon
 * button, a card row and a bottom sheet. The row sends both mouse and keyboard input through
 * activate(), which runs the stored callback if there is one. The sheet takes its size and place
 * from the host window when shown, and each resize cuts its corners anew. Colours are looked up
 * from the theme while painting, except for the icon button, which fixes them when it is made.
 */
#include "ui/drive/drive_widgets.h"

#include "ui/views/theme_colors.h"
#include "ui/views/window_shape.h"

#include <QGraphicsDropShadowEffect>
#include <QLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace qm {
namespace {

constexpr int kSheetCornerRadius = 16;

}  // namespace

void clearLayout(QLayout* layout) {
    // Taking index 0 moves the rest up, so the loop ends when takeAt returns null on the empty
    // layout.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deletion waits for the event loop, so the widget is hidden and unparented now;
            // otherwise it would stay on screen and in findChild results beside its replacement.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // takeAt hands over the item, and deleting it does not delete the widget it managed.
        delete item;
    }
}

QToolButton* makeDriveIconButton(IconKind icon, const QColor& color, const QString& name, std::function<void()> onTap,
                                 QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(makeIcon(icon, color));
    button->setIconSize({20, 20});
    button->setToolTip(name);
    button->setAccessibleName(name);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    const ThemeColors colors = themeColors(parent);
    // The transparent 2px border keeps the room of the focus ring, so gaining focus changes a
    // colour and not the button's size.
    button->setStyleSheet(QStringLiteral("QToolButton { border: 2px solid transparent; border-radius: 8px; padding: 3px; }"
                                         "QToolButton:hover { background: %1; }"
                                         "QToolButton:focus { border-color: %2; }")
                              .arg(cssColor(withOpacity(color, 0.12)), cssColor(colors.onBackground)));
    // With the button as context, the connection ends with it.
    QObject::connect(button, &QToolButton::clicked, button, [onTap = std::move(onTap)] {
        if (onTap) onTap();
    });
    return button;
}

DriveRow::DriveRow(std::function<void()> onActivate, QWidget* parent) : QWidget(parent), onActivate_(std::move(onActivate)) {
    installActivatableAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    if (onActivate_) setCursor(Qt::PointingHandCursor);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(withOpacity(Qt::black, 0.05));
    shadow->setOffset(0, 1);
    shadow->setBlurRadius(4);
    setGraphicsEffect(shadow);
}

void DriveRow::paintEvent(QPaintEvent*) {
    const ThemeColors colors = themeColors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool focused = hasFocus();
    painter.setPen(QPen(focused ? colors.onBackground : withOpacity(colors.outline, 0.35), focused ? 2 : 1));
    painter.setBrush(colors.surface);
    // The inset of 1 keeps the 2px focus pen, which is centred on the outline, inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
}

void DriveRow::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    // Letting go outside the row cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) activate();
}

void DriveRow::activate() {
    if (onActivate_) onActivate_();
}

void DriveRow::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (onActivate_ && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) return activate();
    QWidget::keyPressEvent(event);
}

void DriveRow::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The ring is drawn in paintEvent from hasFocus(), so a focus change needs a repaint.
    update();
}

void DriveRow::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

DriveSheet::DriveSheet(QWidget* content, qreal widthShare, qreal heightShare, QWidget* parent)
    : QDialog(parent), widthShare_(widthShare), heightShare_(heightShare) {
    setWindowFlag(Qt::FramelessWindowHint);
    setModal(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 0);
    column->addWidget(content);
}

void DriveSheet::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), themeColors(this).background); }

void DriveSheet::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Rounded top corners; the bottom sits on the window's edge.
    cutWindowCorners(this, kSheetCornerRadius, RoundedCorners::top);
}

void DriveSheet::showEvent(QShowEvent* event) {
    if (const QWidget* host = parentWidget() ? parentWidget()->window() : nullptr) {
        const QRect area = host->geometry();
        resize(qRound(area.width() * widthShare_), qRound(area.height() * heightShare_));
        // A 1000x800 host at (0,0) with shares 0.9 and 0.9 gives a 900x720 sheet at x = 499 - 450
        // = 49 and y = 799 - 720 + 1 = 80. The +1 is there because QRect::bottom() is the last row
        // inside the rectangle.
        move(area.center().x() - width() / 2, area.bottom() - height() + 1);
    }
    QDialog::showEvent(event);
}

}  // namespace qm
