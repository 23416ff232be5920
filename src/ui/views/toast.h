#pragma once

#include <QString>

#include <chrono>

class QWidget;

namespace qm {

inline constexpr std::chrono::milliseconds kToastDuration{2500};

// A short message floating above the bottom of `anchor`'s window; it goes away by itself. A new
// toast replaces the one shown.
void showToast(QWidget* anchor, const QString& text);
// The same over the modal sheet or dialog open at the moment, where one is (a toast under it is not
// seen), else over `window`.
void showToastOnTop(QWidget* window, const QString& text);

}  // namespace qm
