#pragma once

#include "ui/connections/connections_services.h"
#include "ui/shell/shell_services.h"

#include <functional>
#include <memory>

namespace qm {

// The shell's pages with the real connections tab; the others come from `others` (placeholders
// until they are built).
class ConnectionsHomePages : public HomePages {
public:
    explicit ConnectionsHomePages(std::function<ConnectionsServices()> services,
                                  std::unique_ptr<HomePages> others = makePlaceholderHomePages())
        : services_(std::move(services)), others_(std::move(others)) {}

    QWidget* createConnectionsTab() override;
    QWidget* createFileManagerTab() override { return others_->createFileManagerTab(); }
    QWidget* createClipboardTab() override { return others_->createClipboardTab(); }
    QWidget* createSettingsPage() override { return others_->createSettingsPage(); }
    QWidget* createMineTab() override { return others_->createMineTab(); }

private:
    std::function<ConnectionsServices()> services_;
    std::unique_ptr<HomePages> others_;
};

}  // namespace qm
