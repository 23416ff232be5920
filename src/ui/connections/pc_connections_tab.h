#pragma once

#include "ui/connections/connections_services.h"

#include <QWidget>

#include <optional>

namespace qm {

class ConnectionsTab;

// The desktop connections tab: the list in a fixed column and, beside it, what the desktop
// selection chooses: the file helper or an own device's cloud conversation, a cloud drive, a LAN
// device's conversation, or "No messages" when nothing is chosen.
class PCConnectionsTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int kListWidth = 320;
    static constexpr int kPaneMinWidth = 400;

    // What the pane shows.
    enum class PaneKind { fileHelper, ownDevice, drive, nothing, localChat };

    explicit PCConnectionsTab(ConnectionsServices services, QWidget* parent = nullptr);

    ConnectionsTab* tab() const { return tab_; }
    QWidget* pane() const { return pane_; }
    PaneKind paneKind() const { return choice_ ? choice_->kind : PaneKind::nothing; }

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

    ConnectionsServices services_;
    ConnectionsTab* tab_;
    QWidget* paneHost_;
    QWidget* pane_ = nullptr;
    std::optional<Choice> choice_;
};

}  // namespace qm
