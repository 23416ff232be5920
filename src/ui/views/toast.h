#pragma once

#include <QString>

#include <chrono>

class QWidget;

namespace qm {

inline constexpr std::chrono::milliseconds kToastDuration{2500};

// A short message floating above the bottom of `anchor`'s window; it goes away by itself. A new
// toast replaces the one shown.
void showToast(QWidget* anchor, const QString& text);

}  // namespace qm
