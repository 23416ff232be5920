#pragma once

#include <QList>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QSizeF>

#include <functional>
#include <optional>

class QWidget;

namespace qm {

class PersistenceService;

inline constexpr QSize kMinimumWindowSize{400, 500};
inline constexpr QSize kDefaultWindowSize{900, 600};
inline constexpr int kWideScreenWidth = 1200;

// The displays as the window system reports them.
struct ScreenLayout {
    // The usable (available) area of every display, in global coordinates.
    std::function<QList<QRect>()> availableAreas;
    // The primary display's usable area.
    std::function<QRect()> primaryArea;

    // The displays of the running application.
    static ScreenLayout current();
};

// Restores the window's size and position at start and stores them as the window moves and
// changes its size. Application thread only.
class WindowDimensionsController {
public:
    explicit WindowDimensionsController(PersistenceService& persistence, ScreenLayout screens = ScreenLayout::current());

    // Minimum size; the stored placement when the setting is on and the stored position lies on
    // a display, otherwise the default size centred on the primary display.
    void initDimensionsConfiguration(QWidget& window) const;

    // Whether some display's usable area contains the position; false for none.
    bool isInScreenBounds(const std::optional<QPointF>& position) const;

    // Each stores only what lies on a display, except the size, which is always stored.
    void storePosition(const QPointF& position) const;
    void storeSize(const QSizeF& size) const;
    void storeDimensions(const QPointF& position, const QSizeF& size) const;

    // 900 x 600 when the primary display's usable width is at least 1200, else 400 x 500.
    QSize defaultSize() const;

private:
    PersistenceService& persistence_;
    ScreenLayout screens_;
};

}  // namespace qm
