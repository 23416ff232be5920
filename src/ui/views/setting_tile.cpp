/*
 * Builds a settings row from an icon, the texts of TextRowButton and a trailing control, and
 * paints its hover, press and focus states by hand. The icon and texts let the mouse through, so
 * clicks on them reach the button. makeChevron supplies a trailing label that follows the layout
 * direction.
 */
#include "ui/views/setting_tile.h"

#include "ui/views/theme_colors.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace qm {

SettingTile::SettingTile(std::optional<IconKind> icon, const QColor& iconColor, const QString& title,
                         const QString& subtitle, QWidget* trailing, QWidget* parent)
    : TextRowButton(title, subtitle, parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // The base class reads its size hints from layout() without a check, so the row must be
    // installed before a size is asked for.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(14);
    if (icon) {
        auto* iconLabel = new QLabel(this);
        iconLabel->setPixmap(iconPixmap(*icon, iconColor, 24, devicePixelRatioF()));
        iconLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(iconLabel);
    }
    // The stretch gives the texts the spare width and holds the trailing control at the far end.
    row->addLayout(textColumn(15, 13, themeColors(this).muted), 1);
    if (trailing) {
        trailing->setParent(this);
        row->addWidget(trailing);
    }
}

// The label and the description read out by screen readers are separate copies, so both change
// here.
void SettingTile::setSubtitle(const QString& subtitle) {
    subtitleLabel()->setText(subtitle);
    setAccessibleDescription(subtitle);
}

// Draws just the states; the child widgets paint the icon and texts on top.
void SettingTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const ThemeColors colors = themeColors(this);
    if (underMouse() || isDown()) painter.fillRect(rect(), withOpacity(colors.onBackground, 0.05));
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colors.primary, 2));
        // The pen is 2 wide and centred on its path, so the inset of 1 keeps the whole stroke
        // inside the row.
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
}

void SettingTile::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    // paintEvent reads the hover state from underMouse(), so entering and leaving must each ask
    // for a repaint.
    update();
}

void SettingTile::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    update();
}

namespace {

// A page rebuilt for a new language is made before the window turns to the language's direction,
// so the chevron turns itself whenever its direction changes.
class Chevron : public QLabel {
public:
    explicit Chevron(QWidget* parent) : QLabel(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        draw();
    }

protected:
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::LayoutDirectionChange) draw();
    }

private:
    void draw() {
        // In a right-to-left row the way onward is to the left, hence the back arrow.
        const IconKind way = layoutDirection() == Qt::RightToLeft ? IconKind::arrowBack : IconKind::arrowForward;
        setPixmap(iconPixmap(way, themeColors(this).muted, 16, devicePixelRatioF()));
    }
};

}  // namespace

QLabel* makeChevron(QWidget* parent) { return new Chevron(parent); }

}  // namespace qm
