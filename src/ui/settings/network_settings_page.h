#pragma once

#include "ui/settings/settings_services.h"

#include <QWidget>

class QAbstractButton;
class QLabel;
class QLineEdit;

namespace qm {

class ToggleSwitch;

// Whether the LAN server runs, with start, stop and restart, and the port, HTTPS and multicast
// settings. A change is stored at once but reaches the server only at its next (re)start; a
// banner says so while the running server differs from the stored port or HTTPS flag.
class NetworkSettingsPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStandardPort = 53317;
    static constexpr auto kStandardMulticastGroup = "224.0.0.167";

    explicit NetworkSettingsPage(SettingsScreenServices services, QWidget* parent = nullptr);

    QLineEdit* portField() const { return port_; }
    QLineEdit* multicastField() const { return multicast_; }
    ToggleSwitch* httpsSwitch() const { return https_; }
    QLabel* statusLine() const { return status_; }
    QAbstractButton* restartButton() const { return restart_; }
    QAbstractButton* stopButton() const { return stop_; }
    QAbstractButton* startButton() const { return start_; }
    QWidget* portWarning() const { return portWarning_; }
    QWidget* multicastWarning() const { return multicastWarning_; }
    QWidget* restartBanner() const { return banner_; }

    void restartServer();

private:
    void refresh();
    void startServer();
    void changeHttps(bool on);

    SettingsScreenServices services_;
    QLabel* statusBadge_;
    QLabel* status_;
    QAbstractButton* restart_;
    QAbstractButton* stop_;
    QAbstractButton* start_;
    QLineEdit* port_;
    QWidget* portWarning_;
    ToggleSwitch* https_;
    QLineEdit* multicast_;
    QWidget* multicastWarning_;
    QWidget* banner_;
};

}  // namespace qm
