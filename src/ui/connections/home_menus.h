#pragma once

#include "ui/views/icons.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>

namespace qm {

// The entries of the home header's "more" menu. An entry is known by its translated text, so the
// menu hands over the text and the handler compares it with the texts of the moment.
enum class HomeMenu { scan, input, qa, help, download, addCloudPan };

struct HomeMenuLook {
    IconKind icon;
    QColor accent;
};

namespace HomeMenus {

QString text(HomeMenu entry);
// The entry whose current text is `text`, if any.
std::optional<HomeMenu> fromText(const QString& text);
// The icon and accent colour of a menu text; a text of no entry gets a plus in `primary`.
HomeMenuLook lookOf(const QString& text, const QColor& primary);

// The connections tab's menu on desktop systems (no scanning) and on mobile ones.
QStringList desktopMenus();
QStringList mobileMenus();

}  // namespace HomeMenus

}  // namespace qm
