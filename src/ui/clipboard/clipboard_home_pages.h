/*
 * Puts a real clipboard tab into the shell's pages by overriding one factory method and passing
 * the other calls to a wrapped page set, which this class owns.
 */
#pragma once

#include "ui/clipboard/clipboard_tab.h"
#include "ui/shell/shell_services.h"

#include <functional>
#include <memory>

namespace qm {

// The shell's pages with the real clipboard history; the others come from `others`.
class ClipboardHomePages : public HomePages {
public:
    explicit ClipboardHomePages(std::function<ClipboardTabServices()> services,
                                std::unique_ptr<HomePages> others = makePlaceholderHomePages())
        : services_(std::move(services)), others_(std::move(others)) {}

    QWidget* createConnectionsTab() override { return others_->createConnectionsTab(); }
    QWidget* createFileManagerTab() override { return others_->createFileManagerTab(); }
    QWidget* createClipboardTab() override { return new ClipboardTab(services_()); }
    QWidget* createSettingsPage() override { return others_->createSettingsPage(); }
    QWidget* createMineTab() override { return others_->createMineTab(); }

private:
    // Called anew for each clipboard tab, so the services are put together when the page is made,
    // not when this object is.
    std::function<ClipboardTabServices()> services_;
    std::unique_ptr<HomePages> others_;
};

}  // namespace qm
