/*
 * Shows one short message at a time over a window. showSnackBar clears the old bar and creates a
 * new one, which the window owns as its parent and which places, shows and deletes itself.
 */
#include "ui/theme/snack_bar.h"

#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace qm {
namespace {

const QString kSnackBarName = QStringLiteral("qm_snack_bar");

// A bar laid over the bottom of a window in the inverse-surface colours; follows the window's
// size and removes itself when its time is up.
class SnackBar : public QLabel {
public:
    SnackBar(QWidget* window, const QString& text) : QLabel(text, window) {
        setObjectName(kSnackBarName);
        setWordWrap(true);
        setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Clicks go through to the widgets under the bar.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        const QPalette& palette = window->palette();
        setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 4px; padding: 14px 16px;")
                          .arg(palette.color(QPalette::ToolTipBase).name(QColor::HexArgb),
                               palette.color(QPalette::ToolTipText).name(QColor::HexArgb)));
        window->installEventFilter(this);
        place();
        show();
        raise();
        // With the bar as receiver, the timer does nothing if the bar is deleted earlier.
        QTimer::singleShot(kSnackBarDuration, this, &QObject::deleteLater);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) place();
        // False lets the window handle its own events as usual.
        return false;
    }

private:
    void place() {
        constexpr int margin = 16;
        const QRect area = parentWidget()->rect();
        // The width is fixed first so that adjustSize can find the wrapped text's height. A 400 px
        // window gives 368, a 1000 px one the cap of 640.
        setFixedWidth(std::max(std::min(area.width() - 2 * margin, 640), 0));
        adjustSize();
        move((area.width() - width()) / 2, area.height() - height() - margin);
    }
};

}  // namespace

void showSnackBar(QWidget* context, const QString& text) {
    if (!context) return;
    QWidget* window = context->window();
    qDeleteAll(window->findChildren<SnackBar*>(kSnackBarName, Qt::FindDirectChildrenOnly));
    new SnackBar(window, text);
}

}  // namespace qm
