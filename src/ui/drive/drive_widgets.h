#pragma once

#include "ui/views/activatable.h"
#include "ui/views/icons.h"

#include <QDialog>
#include <QToolButton>
#include <QWidget>

#include <functional>

class QLayout;

namespace qm {

// Takes every widget out of `layout` and deletes it later, as one of them may be running the
// code that rebuilds the layout.
void clearLayout(QLayout* layout);

// A small icon button of the drive screens, in `color`, named by its tooltip; it shows keyboard
// focus as a ring.
QToolButton* makeDriveIconButton(IconKind icon, const QColor& color, const QString& name, std::function<void()> onTap,
                                 QWidget* parent = nullptr);

// A rounded card row with a thin outline and a faint shadow. It takes keyboard focus (shown as a
// ring); with `onActivate`, a click or Enter/Space on it runs that.
class DriveRow : public QWidget, public Activatable {
    Q_OBJECT
public:
    explicit DriveRow(std::function<void()> onActivate = {}, QWidget* parent = nullptr);

    // A row with a tap is a button to screen readers, one without an item of the folder's list.
    void activate() override;
    bool hasPressAction() const override { return static_cast<bool>(onActivate_); }
    QAccessible::Role accessibleRole() const override { return onActivate_ ? QAccessible::Button : QAccessible::ListItem; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::function<void()> onActivate_;
};

// A modal sheet at the bottom of the host window, with rounded top corners, taking the given
// shares of the window's width and height.
class DriveSheet : public QDialog {
    Q_OBJECT
public:
    DriveSheet(QWidget* content, qreal widthShare, qreal heightShare, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    qreal widthShare_;
    qreal heightShare_;
};

}  // namespace qm
