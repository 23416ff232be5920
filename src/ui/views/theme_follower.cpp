#include "ui/views/theme_follower.h"

#include <QEvent>
#include <QWidget>

namespace qm {
namespace {

// Lives as the widget's child. A new theme reaches a widget as a palette change and, when the
// application's style sheet follows it, as a style change after the palette is in place.
class ThemeFollower : public QObject {
public:
    ThemeFollower(QWidget* widget, std::function<void()> apply) : QObject(widget), apply_(std::move(apply)) {
        widget->installEventFilter(this);
        apply_();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && !applying_) {
            const QEvent::Type type = event->type();
            if (type == QEvent::PaletteChange || type == QEvent::ApplicationPaletteChange || type == QEvent::StyleChange) {
                // A style sheet set by `apply` sends a style change of its own.
                applying_ = true;
                apply_();
                applying_ = false;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> apply_;
    bool applying_ = false;
};

}  // namespace

void followTheme(QWidget* widget, std::function<void()> apply) { new ThemeFollower(widget, std::move(apply)); }

}  // namespace qm
