#pragma once

#include "ui/settings/settings_services.h"

#include "ui/views/rebuilding_view.h"

namespace qm {

// The everyday settings, and the way to the network, theme and about pages. It holds no state:
// it shows the settings record and the update data as they are and is made again when either
// or the language changes.
class SettingsTab : public RebuildingView {
    Q_OBJECT
public:
    explicit SettingsTab(SettingsScreenServices services, QWidget* parent = nullptr);

    // The save-directory tile: resets a custom folder, else asks for one.
    void handleDestination();

protected:
    QWidget* build(QWidget* parent) override;

private:
    SettingsScreenServices services_;
};

}  // namespace qm
