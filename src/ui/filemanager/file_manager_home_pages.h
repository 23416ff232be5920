/*
 * Supplies the shell's pages by forwarding four of the five factory calls to a wrapped page set
 * and building the file manager tab itself. The wrapped set is owned here and lives as long as
 * this object.
 */
#pragma once

#include "ui/filemanager/file_manager_tab.h"
#include "ui/shell/shell_services.h"

#include <functional>
#include <memory>

namespace qm {

// The shell's pages with the real file manager; the others come from `others`.
class FileManagerHomePages : public HomePages {
public:
    explicit FileManagerHomePages(std::function<FileManagerTabServices()> services,
                                  std::unique_ptr<HomePages> others = makePlaceholderHomePages())
        : services_(std::move(services)), others_(std::move(others)) {}

    QWidget* createConnectionsTab() override { return others_->createConnectionsTab(); }
    // services_ is called afresh for each tab, so a tab gets the services as they stand when it is
    // made. An empty function would throw here.
    QWidget* createFileManagerTab() override { return new FileManagerTab(services_()); }
    QWidget* createClipboardTab() override { return others_->createClipboardTab(); }
    QWidget* createSettingsPage() override { return others_->createSettingsPage(); }
    QWidget* createMineTab() override { return others_->createMineTab(); }

private:
    std::function<FileManagerTabServices()> services_;
    std::unique_ptr<HomePages> others_;
};

}  // namespace qm
