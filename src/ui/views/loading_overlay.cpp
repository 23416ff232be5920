/*
 * Covers a window with a dark veil and a centred text in a rounded box. `showOver` creates the
 * overlay as a child of the anchor's window and returns a guarded pointer, which `dismiss` later
 * takes to close it. An event filter on the window keeps the veil at the window's size.
 */
#include "ui/views/loading_overlay.h"

#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace qm {

LoadingOverlay::LoadingOverlay(QWidget* window, const QString& text, bool dismissible)
    : QWidget(window), label_(new QLabel(text, this)), dismissible_(dismissible) {
    setObjectName(QStringLiteral("loadingOverlay"));
    // Closing also deletes the overlay, which empties the guarded pointers that callers hold.
    setAttribute(Qt::WA_DeleteOnClose);
    setAccessibleName(text);
    auto* column = new QVBoxLayout(this);
    label_->setAlignment(Qt::AlignCenter);
    label_->setWordWrap(true);
    // Plain text keeps markup characters in a status, such as a file name, from being read as
    // formatting.
    label_->setTextFormat(Qt::PlainText);
    setTextStyle(label_, 14, QFont::DemiBold, Qt::white);
    column->addStretch(1);
    column->addWidget(label_, 0, Qt::AlignCenter);
    column->addStretch(1);
    setGeometry(window->rect());
    window->installEventFilter(this);
}

QPointer<LoadingOverlay> LoadingOverlay::showOver(QWidget* anchor, const QString& text, bool dismissible) {
    if (!anchor) return {};
    auto* overlay = new LoadingOverlay(anchor->window(), text, dismissible);
    overlay->show();
    overlay->raise();
    return overlay;
}

// Does nothing for an overlay already gone, for instance after a click, so callers need not track
// that.
void LoadingOverlay::dismiss(const QPointer<LoadingOverlay>& overlay) {
    if (overlay) overlay->close();
}

QString LoadingOverlay::text() const { return label_->text(); }

bool LoadingOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void LoadingOverlay::mouseReleaseEvent(QMouseEvent*) {
    if (dismissible_) close();
}

void LoadingOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 110));
    // The box is the label plus padding: a 100 x 20 label gets a box of 148 x 56. In a small
    // window the intersection below keeps it 8 px from the edges.
    const QRect box = label_->geometry().adjusted(-24, -18, 24, 18);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(themeColors(this).primary.darker(160), 0.9));
    painter.drawRoundedRect(box.intersected(rect().adjusted(8, 8, -8, -8)), 12, 12);
}

}  // namespace qm
