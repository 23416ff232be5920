#pragma once

#include "support/build_folders.h"
#include "support/event_loop.h"
#include "ui/theme/theme.h"
#include "ui/theme/theme_style.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace qm::test {

// A left click at `at` in `widget`, as the window system delivers it.
inline void clickAt(QWidget* widget, const QPointF& at) {
    ASSERT_NE(widget, nullptr);
    const QPointF global = widget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// A left click in the middle of `widget`.
inline void clickOn(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    clickAt(widget, QRectF(widget->rect()).center());
}

// The theme the program starts with, for pictures that look like the program: light, or dark
// when QM_SCREENSHOT_DARK is set.
inline void applyPictureTheme() {
    const bool dark = !qEnvironmentVariable("QM_SCREENSHOT_DARK").isEmpty();
    applyTheme(*qApp, getTheme(ColorMode::system, dark ? Brightness::dark : Brightness::light, nullptr));
}

// Presses a button that must be there.
inline void press(QAbstractButton* button) {
    ASSERT_NE(button, nullptr);
    button->click();
}

// Saves a picture of `widget` under the build folder's artifacts/sending/ for a person to look at.
inline void saveScreenshot(QWidget& widget, const QString& name) {
    const QString folder = buildFolder() + QStringLiteral("/artifacts/sending");
    QDir().mkpath(folder);
    QDeadlineTimer settle(150);
    processEventsUntil([&] { return settle.hasExpired(); }, 200);
    EXPECT_TRUE(widget.grab().save(folder + u'/' + name + QStringLiteral(".png"))) << name.toStdString();
}

}  // namespace qm::test
