#include "ui/sending/selected_files_button.h"

#include "core/i18n/translations.h"
#include "ui/views/decorations.h"
#include "ui/views/icons.h"
#include "ui/views/theme_colors.h"

#include <QPainter>

namespace qm {

SelectedFilesButton::SelectedFilesButton(const Notifier<std::vector<CrossFile>>& files,
                                         std::function<void()> onPressed, QWidget* parent)
    : QToolButton(parent) {
    setObjectName(QStringLiteral("selectedFilesButton"));
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setToolTip(t().general.pendingFilesBox());
    setAccessibleName(t().general.pendingFilesBox());
    connect(this, &QToolButton::clicked, this, [onPressed = std::move(onPressed)] {
        if (onPressed) onPressed();
    });
    files.watch(this, [this](const std::vector<CrossFile>& list) { showCount(list.size()); });
    showCount(files.state().size());
}

void SelectedFilesButton::showCount(std::size_t count) {
    delete badge_;
    badge_ = count > 0 ? new DotWidget(QString::number(count), this) : nullptr;
    if (badge_) badge_->show();
}

void SelectedFilesButton::paintEvent(QPaintEvent* /*event*/) {
    const ThemeColors colors = themeColors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A soft shadow under the disc stands for its elevation.
    const QRectF disc = QRectF(rect()).adjusted(4, 3, -4, -5);
    for (int i = 3; i >= 1; --i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 14));
        painter.drawEllipse(disc.translated(0, 1.2 * i).adjusted(-i * 0.6, -i * 0.6, i * 0.6, i * 0.6));
    }
    painter.setBrush(underMouse() ? colors.surface.darker(104) : colors.surface);
    painter.drawEllipse(disc);
    const int iconSize = 24;
    const QPointF corner = disc.center() - QPointF(iconSize / 2.0, iconSize / 2.0);
    painter.drawPixmap(corner, iconPixmap(IconKind::inbox, colors.primary, iconSize, devicePixelRatioF()));
}

}  // namespace qm
