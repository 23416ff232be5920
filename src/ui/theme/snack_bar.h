#pragma once

#include <QString>

#include <chrono>

class QWidget;

namespace qm {

inline constexpr std::chrono::milliseconds kSnackBarDuration{4000};

// Shows `text` in a bar along the bottom of `context`'s window for kSnackBarDuration, replacing
// the bar shown there now, if any.
void showSnackBar(QWidget* context, const QString& text);

// The bottom inset of the system's navigation area: none on desktop systems.
inline int getNavBarPadding(const QWidget* /*context*/) { return 0; }

}  // namespace qm
