#pragma once

#include "core/foundation/notifier.h"
#include "core/foundation/device.h"
#include "core/lan/network_state.h"

#include "ui/views/page_title.h"
#include "ui/views/rebuilding_view.h"

#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;

namespace qm {

class EntryRow;
class ServerNotifier;
class SettingsNotifier;

// What the device information and device name pages read and call.
struct DeviceScreenServices {
    SettingsNotifier* settings = nullptr;
    const Notifier<NetworkState>* network = nullptr;
    // This device as peers see it; rebuilt when its name or identity changes.
    const Notifier<Device>* self = nullptr;
    ServerNotifier* server = nullptr;
    // An announcement and a scan of the local subnets.
    std::function<void()> startSmartScan;
    std::function<void(QWidget* page, const PageTitle& title)> push;
    std::function<void()> popToRoot;
    std::function<void(const QString& text)> toast;
};

// How this device presents itself: name, addresses, model and id, with the way to renaming it.
class DeviceInfoPage : public RebuildingView {
    Q_OBJECT
public:
    explicit DeviceInfoPage(DeviceScreenServices services, QWidget* parent = nullptr);

    // The four entries in order: name, addresses, model, id.
    QList<EntryRow*> entries() const;

protected:
    QWidget* build(QWidget* parent) override;

private:
    DeviceScreenServices services_;
};

// Renames this device: the server restarts under the new name, the name is stored, and peers
// hear of it through a scan.
class ChangeNamePage : public QWidget {
    Q_OBJECT
public:
    ChangeNamePage(DeviceScreenServices services, QString currentAlias, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    QPushButton* saveButton() const { return save_; }
    void save();

private:
    DeviceScreenServices services_;
    QString currentAlias_;
    QLineEdit* field_;
    QPushButton* save_;
};

}  // namespace qm
