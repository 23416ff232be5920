#pragma once

#include "core/drive/pan_info.h"
#include "core/drive/user_pan_state.h"
#include "ui/drive/drive_screen_services.h"
#include "ui/views/activatable.h"
#include "ui/views/list_card.h"

#include <QColor>

#include <memory>
#include <optional>

class QMenu;

namespace qm {

// The state badge of a drive: its text and colour.
struct PanStateLook {
    QString text;
    QColor color;
};
PanStateLook panStateLook(PanConnectionState state, const QWidget* widget);

// One of the user's drives in the connections list: logo, name, connection state and the folder
// last shown. A tap opens it; right click, a long press or the menu key offers its settings and
// its deletion.
class UserPanListItem : public ListCard, public Activatable {
    Q_OBJECT
public:
    UserPanListItem(DriveScreenServices services, UserPanInfoRef drive, std::optional<QColor> highlight,
                    QWidget* parent = nullptr);

    void open();
    // Screen readers see a button that opens the drive, with the menu as its second action.
    void activate() override { open(); }
    bool hasMenu() const override { return true; }
    void openMenu() override;
    std::unique_ptr<QMenu> buildMenu();
    void handlePanSettings();
    void handleDelete();

    QString stateText() const;
    QString pathText() const;
    QColor backgroundColor() const;

protected:
    void refresh() override;
    void tap() override { open(); }
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    DriveScreenServices services_;
    UserPanInfoRef drive_;
};

}  // namespace qm
