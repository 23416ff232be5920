#pragma once

#include "core/account/user_state.h"
#include "core/foundation/notifier.h"
#include "core/lan/cross_file.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QMenu;
class QToolButton;

namespace qm {

class ElidedButton;

// What the header reads and opens outside itself. A missing notifier reads as signed out or as an
// empty pending-send list; a missing page hook does nothing.
struct HomeHeaderServices {
    const UserStateNotifier* user = nullptr;
    const Notifier<std::vector<CrossFile>>* pendingFiles = nullptr;
    std::function<void()> openMine;
    std::function<void()> openLogin;
    std::function<void()> openPendingFiles;
    // The user's picture that follows the account (signed out, signed in, the fetched avatar), at a
    // size; when unset, the header draws a person on a tile.
    std::function<QWidget*(int size, QWidget* parent)> userHeadImage;
};

// The bar above the connections list: who is signed in, the refresh, connection-code and "more"
// buttons, and the number of files waiting to be sent. It keeps no state of its own and follows
// the account and the pending-send list.
class PCHomeHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 84;
    static constexpr int kMenuItemHeight = 48;

    PCHomeHeader(std::function<void()> onRefresh, std::function<void()> onQrTap, QStringList mainMenus,
                 std::function<void(const QString&)> onMenuSelected, HomeHeaderServices services,
                 QWidget* parent = nullptr);

    // The "more" menu as it stands; choosing an entry hands its text to the menu action.
    std::unique_ptr<QMenu> buildMenu();

    QToolButton* avatarButton() const { return avatar_; }
    ElidedButton* nameButton() const { return name_; }
    QLabel* userIdLabel() const { return userId_; }
    QToolButton* refreshButton() const { return refresh_; }
    QToolButton* qrButton() const { return qr_; }
    QToolButton* moreButton() const { return more_; }
    QToolButton* pendingFilesButton() const { return pending_; }
    bool pendingFilesHighlighted() const { return pendingHighlighted_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void openMenu();
    void tapName();
    bool signedIn() const;

    std::function<void()> onRefresh_;
    std::function<void()> onQrTap_;
    QStringList mainMenus_;
    std::function<void(const QString&)> onMenuSelected_;
    HomeHeaderServices services_;
    QToolButton* avatar_;
    ElidedButton* name_;
    QLabel* userId_;
    QToolButton* refresh_;
    QToolButton* qr_;
    QToolButton* more_;
    QToolButton* pending_;
    bool pendingHighlighted_ = false;
};

// `UiUtils.getHomeHeader`: the header from the tab's menu list and its three actions.
PCHomeHeader* getHomeHeader(QStringList mainMenus, std::function<void(const QString&)> onMenuSelected,
                            std::function<void()> onRefresh, std::function<void()> onQrTap,
                            HomeHeaderServices services);

}  // namespace qm
