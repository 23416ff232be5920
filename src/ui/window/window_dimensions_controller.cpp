/*
 * Restores the main window's placement at start and writes it back to the settings afterwards.
 * Both directions go through the same test: a position counts only while its top-left corner lies
 * in some display's usable area. Display geometry is asked for again on each call through the two
 * functions of `ScreenLayout`, so no list of displays is kept here. A write that fails is logged
 * and the next value is still written.
 */
#include "ui/window/window_dimensions_controller.h"

#include "core/foundation/app_thread.h"
#include "core/foundation/logger.h"
#include "core/foundation/result.h"
#include "core/settings/persistence_service.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace qm {
namespace {

const Logger windowDimensionsControllerLog(QStringLiteral("WindowDimensionsController"));

void logStoreFailure(const Status& stored) {
    if (!stored.ok()) windowDimensionsControllerLog.warning(QStringLiteral("Failed to store window placement"), stored.error().message);
}

}  // namespace

// Fills both members with functions instead of measured values, so a display added or removed
// later is seen by the next call.
ScreenLayout ScreenLayout::current() {
    return {
        [] {
            QList<QRect> areas;
            for (const QScreen* screen : QGuiApplication::screens()) areas.append(screen->availableGeometry());
            return areas;
        },
        [] {
            const QScreen* primary = QGuiApplication::primaryScreen();
            // Without a primary display the area is an empty, invalid rectangle: its width 0 makes
            // defaultSize() choose the minimum, and the isValid() checks below skip the clamping.
            return primary ? primary->availableGeometry() : QRect();
        },
    };
}

WindowDimensionsController::WindowDimensionsController(PersistenceService& persistence, ScreenLayout screens)
    : persistence_(persistence), screens_(std::move(screens)) {}

QSize WindowDimensionsController::defaultSize() const {
    return screens_.primaryArea().width() >= kWideScreenWidth ? kDefaultWindowSize : kMinimumWindowSize;
}

bool WindowDimensionsController::isInScreenBounds(const std::optional<QPointF>& position) const {
    if (!position) return false;
    const QList<QRect> areas = screens_.availableAreas();
    return std::any_of(areas.begin(), areas.end(), [&position](const QRect& area) {
        const double x = position->x();
        const double y = position->y();
        // The right and bottom edges are excluded, so on a display 1920 wide starting at 0, x =
        // 1919.5 is inside and x = 1920 belongs to a neighbour.
        return x >= area.x() && x < area.x() + area.width() && y >= area.y() && y < area.y() + area.height();
    });
}

void WindowDimensionsController::initDimensionsConfiguration(QWidget& window) const {
    QM_ASSERT_APP_THREAD();
    WindowDimensions stored;
    // With the setting off, `stored` keeps no position and the window takes the centred branch.
    if (persistence_.getSaveWindowPlacement()) stored = persistence_.getWindowLastDimensions();
    const bool onScreen = isInScreenBounds(stored.position);

    // The display the window opens on: the stored position's, else the primary one. The window
    // fits its usable area (a size stored at another scale may not), never below the minimum.
    QRect area = screens_.primaryArea();
    if (onScreen) {
        for (const QRect& candidate : screens_.availableAreas()) {
            if (candidate.contains(stored.position->toPoint())) area = candidate;
        }
    }
    // A display with less room than the usual minimum (a small screen at a large scale factor)
    // bounds the minimum too: the window never opens larger than the display.
    const QSize minimum = area.isValid() ? kMinimumWindowSize.boundedTo(area.size()) : kMinimumWindowSize;
    window.setMinimumSize(minimum);
    // A stored size is used only together with a usable position. Stored 2400 x 1300 on a usable
    // area of 1920 x 1040 becomes 1920 x 1040; stored 300 x 200 is raised to 400 x 500 by the
    // resize below.
    QSize size = onScreen && stored.size ? stored.size->toSize() : defaultSize();
    if (area.isValid()) size = size.boundedTo(area.size());
    window.resize(size.expandedTo(minimum));

    if (onScreen) {
        QPoint position = stored.position->toPoint();
        if (area.isValid()) {
            // Pulls the window back so that its right edge stays inside: x = 1500 with a width of
            // 900 on a 1920 wide area gives min(1500, 1020) = 1020. The outer max keeps the left
            // edge visible.
            position.setX(std::max(area.x(), std::min(position.x(), area.x() + area.width() - window.width())));
            position.setY(std::max(area.y(), std::min(position.y(), area.y() + area.height() - window.height())));
        }
        window.move(position);
    } else {
        const QRect primary = screens_.primaryArea();
        const QSize frame = window.frameGeometry().size().expandedTo(window.size());
        window.move(primary.x() + (primary.width() - frame.width()) / 2,
                    primary.y() + (primary.height() - frame.height()) / 2);
    }
}

void WindowDimensionsController::storePosition(const QPointF& position) const {
    QM_ASSERT_APP_THREAD();
    if (!isInScreenBounds(position)) return;
    logStoreFailure(persistence_.setWindowOffsetX(position.x()));
    logStoreFailure(persistence_.setWindowOffsetY(position.y()));
}

void WindowDimensionsController::storeSize(const QSizeF& size) const {
    QM_ASSERT_APP_THREAD();
    logStoreFailure(persistence_.setWindowHeight(size.height()));
    logStoreFailure(persistence_.setWindowWidth(size.width()));
}

void WindowDimensionsController::storeDimensions(const QPointF& position, const QSizeF& size) const {
    QM_ASSERT_APP_THREAD();
    // An off-screen position drops the size too, unlike storeSize(), so the previously stored
    // placement stays whole.
    if (!isInScreenBounds(position)) return;
    logStoreFailure(persistence_.setWindowOffsetX(position.x()));
    logStoreFailure(persistence_.setWindowOffsetY(position.y()));
    logStoreFailure(persistence_.setWindowHeight(size.height()));
    logStoreFailure(persistence_.setWindowWidth(size.width()));
}

}  // namespace qm
