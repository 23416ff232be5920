/*
 * Builds the two settings-side pages itself and forwards the other three calls to the wrapped
 * HomePages, which it owns.
 */
#pragma once

#include "ui/settings/mine_tab.h"
#include "ui/settings/settings_services.h"
#include "ui/settings/settings_tab.h"
#include "ui/shell/shell_services.h"

#include <functional>
#include <memory>

namespace qm {

// The shell's pages with the real settings tab and account overview; the others come from `others`.
class SettingsHomePages : public HomePages {
public:
    // All three arguments must be non-empty, as the page methods call them without testing.
    SettingsHomePages(std::function<SettingsScreenServices()> services, std::function<MineServices()> mineServices,
                      std::unique_ptr<HomePages> others)
        : services_(std::move(services)), mineServices_(std::move(mineServices)), others_(std::move(others)) {}

    QWidget* createConnectionsTab() override { return others_->createConnectionsTab(); }
    QWidget* createFileManagerTab() override { return others_->createFileManagerTab(); }
    QWidget* createClipboardTab() override { return others_->createClipboardTab(); }
    // The function is called anew for each page, so a page gets the services as they are at that
    // moment. The widget has no parent yet, and the caller must take it over.
    QWidget* createSettingsPage() override { return new SettingsTab(services_()); }
    QWidget* createMineTab() override { return new MineTab(mineServices_()); }

private:
    std::function<SettingsScreenServices()> services_;
    std::function<MineServices()> mineServices_;
    std::unique_ptr<HomePages> others_;
};

}  // namespace qm
