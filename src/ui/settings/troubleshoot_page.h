#pragma once

#include "core/foundation/platform.h"
#include "ui/dialogs/small_dialogs.h"

#include <QStringList>
#include "ui/views/rebuilding_view.h"

#include <functional>
#include <utility>
#include <variant>
#include <vector>

class QAbstractButton;

namespace qm {

class SettingsNotifier;

// A fix that calls back into the program.
struct FreeFixAction {
    std::function<void()> callback;
};

// A fix made of fixed command lines, run in order; `admin` asks for an elevated window.
struct CommandFixAction {
    bool admin = false;
    QStringList commands;
};

using FixAction = std::variant<FreeFixAction, CommandFixAction>;

// A fix button: its label and the fix for each platform that has one.
struct FixButtonPlan {
    QString label;
    std::vector<std::pair<TargetPlatform, FixAction>> actions;
};

// What the troubleshooting page calls. A fix the running platform lacks explains where it exists.
struct TroubleshootServices {
    SettingsNotifier* settings = nullptr;  // its port goes into the firewall texts
    Platform platform = currentPlatform();
    // Asks for the storage and media permissions, with the result toasts.
    std::function<void()> requestStoragePermission;
    // Runs the lines in order: all in one elevated window, or each through the shell.
    std::function<void(bool admin, const QStringList& commands)> runCommands;
    // The "Unavailable" notice with the platforms that have the fix; by default the dialog.
    std::function<void(QWidget* context, const std::vector<TargetPlatform>& platforms)> showNotAvailable;
};

// The two inbound rules that open the server port in the Windows firewall.
QStringList firewallRuleCommands(int port);

// Three common problems, each with its symptom, its solution and, where the program can help,
// buttons that carry out the fix on the platforms that have it.
class TroubleshootPage : public RebuildingView {
    Q_OBJECT
public:
    explicit TroubleshootPage(TroubleshootServices services, QWidget* parent = nullptr);

    // The fix buttons in order: Request Permission, Auto Fix, Open Firewall.
    QList<QAbstractButton*> fixButtons() const;
    // The info buttons that show an item's command lines (only where a command fix exists).
    QList<QAbstractButton*> commandToggles() const;
    QStringList shownCommands() const;

protected:
    QWidget* build(QWidget* parent) override;

private:
    TroubleshootServices services_;
};

}  // namespace qm
