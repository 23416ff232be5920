#pragma once

#include "ui/connections/connections_services.h"

#include <QWidget>

#include <optional>

class QToolButton;

namespace qm {

class ConnectionsTab;

// The desktop connections tab: the list in a fixed column and, beside it, what the desktop
// selection chooses: the file helper or an own device's cloud conversation, a cloud drive, a LAN
// device's conversation, or "No messages" when nothing is chosen. Below an extra-wide window
// (800 px, where the column and the pane fit beside the navigation column) one of them fills the
// tab: the list, or after a tap the pane under a bar that leads back to the list. The selection
// lives outside the tab, so crossing that width keeps it.
class PCConnectionsTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int kListWidth = 320;
    static constexpr int kPaneMinWidth = 400;
    static constexpr int kSideBySideWidth = kListWidth + kPaneMinWidth;

    // What the pane shows.
    enum class PaneKind { fileHelper, ownDevice, drive, nothing, localChat };

    explicit PCConnectionsTab(ConnectionsServices services, QWidget* parent = nullptr);

    ConnectionsTab* tab() const { return tab_; }
    QWidget* pane() const { return pane_; }
    PaneKind paneKind() const { return choice_ ? choice_->kind : PaneKind::nothing; }
    bool sideBySide() const { return sideBySide_; }
    // In a narrow tab: whether the pane is shown instead of the list.
    bool showsPane() const { return showsPane_; }
    // The narrow tab's way back from the pane to the list.
    QToolButton* backToList() const { return backToList_; }

    // The narrow layout fits the smallest window; the columns never force the window wider.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Choice {
        PaneKind kind;
        std::optional<Device> device;
        UserPanInfoRef drive;
        bool operator==(const Choice&) const = default;
    };

    Choice choose() const;
    void showChoice();
    QWidget* pageFor(const Choice& choice);
    void arrange();
    void showPaneInNarrowTab(bool shown);

    ConnectionsServices services_;
    ConnectionsTab* tab_;
    QWidget* paneColumn_;
    QWidget* backBar_;
    QToolButton* backToList_;
    QWidget* paneHost_;
    QWidget* divider_;
    QWidget* pane_ = nullptr;
    std::optional<Choice> choice_;
    bool sideBySide_ = true;
    bool showsPane_ = false;
};

}  // namespace qm
