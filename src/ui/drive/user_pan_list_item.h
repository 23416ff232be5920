#pragma once

#include "core/drive/pan_info.h"
#include "core/drive/user_pan_state.h"
#include "ui/drive/drive_screen_services.h"
#include "ui/views/list_tile_look.h"

#include <QColor>
#include <QWidget>

#include <memory>
#include <optional>

class QGraphicsDropShadowEffect;
class QLabel;
class QMenu;

namespace qm {

class ElidedLabel;

// The state badge of a drive: its text and colour.
struct PanStateLook {
    QString text;
    QColor color;
};
PanStateLook panStateLook(PanConnectionState state, const QWidget* widget);

// One of the user's drives in the connections list: logo, name, connection state and the folder
// last shown. A tap opens it; right click, a long press or the menu key offers its settings and
// its deletion.
class UserPanListItem : public QWidget {
    Q_OBJECT
public:
    UserPanListItem(DriveScreenServices services, UserPanInfoRef drive, std::optional<QColor> highlight,
                    QWidget* parent = nullptr);

    void open();
    std::unique_ptr<QMenu> buildMenu();
    void handlePanSettings();
    void handleDelete();

    QString stateText() const;
    QString pathText() const;
    QColor backgroundColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void refresh();
    ListTileLook look() const { return {highlight_, pressed_, hovered_}; }

    DriveScreenServices services_;
    UserPanInfoRef drive_;
    std::optional<QColor> highlight_;
    ElidedLabel* name_;
    QLabel* badge_;
    ElidedLabel* path_;
    QGraphicsDropShadowEffect* shadow_;
    bool hovered_ = false;
    bool pressed_ = false;
};

}  // namespace qm
