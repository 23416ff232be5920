#pragma once

#include "ui/settings/settings_services.h"
#include "ui/settings/settings_tab.h"
#include "ui/shell/shell_services.h"

#include <functional>
#include <memory>

namespace qm {

// The shell's pages with the real settings tab; the others come from `others`.
class SettingsHomePages : public HomePages {
public:
    SettingsHomePages(std::function<SettingsScreenServices()> services, std::unique_ptr<HomePages> others)
        : services_(std::move(services)), others_(std::move(others)) {}

    QWidget* createConnectionsTab() override { return others_->createConnectionsTab(); }
    QWidget* createFileManagerTab() override { return others_->createFileManagerTab(); }
    QWidget* createClipboardTab() override { return others_->createClipboardTab(); }
    QWidget* createSettingsPage() override { return new SettingsTab(services_()); }

private:
    std::function<SettingsScreenServices()> services_;
    std::unique_ptr<HomePages> others_;
};

}  // namespace qm
