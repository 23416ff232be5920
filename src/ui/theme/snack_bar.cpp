#include "ui/theme/snack_bar.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace qm {
namespace {

enum class Placement { bottom, centre };

// A message laid over a window; follows the window's size and removes itself when its time is up.
class OverlayMessage : public QLabel {
public:
    OverlayMessage(QWidget* window, const QString& text, Placement placement, std::chrono::milliseconds duration)
        : QLabel(text, window), placement_(placement) {
        setWordWrap(placement == Placement::bottom);
        setAlignment(placement == Placement::bottom ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        const QPalette& palette = window->palette();
        setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: %3px; padding: %4;")
                          .arg(palette.color(QPalette::ToolTipBase).name(QColor::HexArgb),
                               palette.color(QPalette::ToolTipText).name(QColor::HexArgb))
                          .arg(placement == Placement::bottom ? 4 : 8)
                          .arg(placement == Placement::bottom ? QStringLiteral("14px 16px")
                                                              : QStringLiteral("10px 16px")));
        window->installEventFilter(this);
        place();
        show();
        raise();
        QTimer::singleShot(duration, this, &QObject::deleteLater);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) place();
        return false;
    }

private:
    void place() {
        const QRect area = parentWidget()->rect();
        constexpr int margin = 16;
        if (placement_ == Placement::bottom) {
            const int width = std::min(area.width() - 2 * margin, 640);
            setFixedWidth(std::max(width, 0));
            adjustSize();
            move((area.width() - this->width()) / 2, area.height() - height() - margin);
        } else {
            setMaximumWidth(std::max(area.width() - 2 * margin, 0));
            adjustSize();
            move((area.width() - width()) / 2, (area.height() - height()) / 2);
        }
    }

    Placement placement_;
};

void showOverlay(QWidget* context, const QString& text, Placement placement, std::chrono::milliseconds duration,
                 const QString& name) {
    if (!context) return;
    QWidget* window = context->window();
    // Only one of a kind per window: the newest replaces the one shown.
    qDeleteAll(window->findChildren<QWidget*>(name, Qt::FindDirectChildrenOnly));
    auto* message = new OverlayMessage(window, text, placement, duration);
    message->setObjectName(name);
}

}  // namespace

void showSnackBar(QWidget* context, const QString& text) {
    showOverlay(context, text, Placement::bottom, kSnackBarDuration, QStringLiteral("qm_snack_bar"));
}

void showToast(QWidget* context, const QString& text) {
    showOverlay(context, text, Placement::centre, kToastDuration, QStringLiteral("qm_toast"));
}

}  // namespace qm
