#pragma once

#include <QString>

#include <chrono>

class QWidget;

namespace qm {

inline constexpr std::chrono::milliseconds kToastDuration{2500};
// For news the user did not expect and has to take in, such as a refusal by another device.
inline constexpr std::chrono::milliseconds kLongToastDuration{4500};

// A short message floating above the bottom of `anchor`'s window; it goes away by itself after
// `duration`. A new toast replaces the one shown.
void showToast(QWidget* anchor, const QString& text, std::chrono::milliseconds duration = kToastDuration);
// The same over the modal sheet or dialog open at the moment, where one is (a toast under it is not
// seen), else over `window`.
void showToastOnTop(QWidget* window, const QString& text);

}  // namespace qm
