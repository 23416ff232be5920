#pragma once

#include "core/foundation/result.h"
#include "core/foundation/device.h"
#include "ui/connections/connections_services.h"

#include <QElapsedTimer>
#include <QList>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

class QVBoxLayout;

namespace qm {

class DeviceListItem;
class DotWidget;
class FloatingActionButton;
class OpacitySlideshow;
class PullToRefreshList;

// The list of everything the user can send to or open: the own devices with the file helper
// (signed in only), the cloud drives and the devices seen on the LAN, under the home header,
// with pull-to-refresh that checks the account and the reachability of every known LAN device.
class ConnectionsTab : public QWidget {
    Q_OBJECT
public:
    explicit ConnectionsTab(ConnectionsServices services, QWidget* parent = nullptr);
    ~ConnectionsTab() override;

    // Selected-tile colours of the desktop list.
    static constexpr QRgb kLightHighlight = 0xFFC9C9C9u;
    static constexpr QRgb kDarkHighlight = 0xFF292929u;

    // The header menu's action for the chosen entry text.
    void onMenuSelected(const QString& text);
    // The manual-connection dialog; tapping outside does not close it.
    void showInputConnectDialog();
    // This device's connection code; tapping outside closes it.
    void showDeviceQrDialog();
    // Starts the refresh with its indicator shown, as the header's refresh button does.
    void refresh();
    // Hidden or shown again by a narrow desktop layout; the tab keeps its state meanwhile.
    void setAsideByLayout(bool aside);

    const QStringList& mainMenus() const { return mainMenus_; }
    PCHomeHeader* header() const { return header_; }
    PullToRefreshList* list() const { return list_; }
    // The LAN section as last built, and its tiles.
    const std::vector<Device>& lanDevices() const { return lanDevices_; }
    QList<DeviceListItem*> lanItems() const;
    QString statusText() const { return statusText_; }
    bool refreshing() const { return refreshing_; }
    // The mobile tab's floating buttons at the bottom centre; none on desktop.
    QWidget* floatingButtons() const { return floatingButtons_; }
    FloatingActionButton* clipboardSyncButton() const { return clipboardSync_; }
    FloatingActionButton* settingsButton() const { return settings_; }
    DotWidget* newVersionBadge() const { return newVersionBadge_; }
    // The side space of each tile: wider on a tablet.
    int tileIndent() const;

signals:
    void startStepFinished();
    // A tile was tapped on desktop, also one already selected: a narrow window then shows the pane.
    void itemChosen();
    void refreshFinished(const qm::Status& outcome);
    void statusTextChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Probe;

    void create();
    void runStartStep();
    void runRefresh();
    void probeNext(std::shared_ptr<Probe> probe);
    void endRefresh(const Status& outcome);
    void setStatusText(const QString& text);
    void scheduleRebuild();
    // For changes that come in runs (a received file each, many a second): at most one rebuild
    // per `gapMs`, the first at once.
    void scheduleRebuildAfterGap(qint64 gapMs);
    void rebuild();
    // Whether the open menu or dialog belongs to a tile.
    bool tileHoldsOpenWindow() const;
    void buildOwnDevices(QVBoxLayout* column);
    void buildDrives(QVBoxLayout* column);
    void buildLan(QVBoxLayout* column);
    void addTitle(QVBoxLayout* column, const QString& text);
    void addTile(QVBoxLayout* column, QWidget* tile, const QString& key);
    // The tile holding the keyboard focus, by its key and place, so a rebuild can give it back.
    struct FocusedTile {
        QString key;
        int index = -1;
    };
    std::optional<FocusedTile> focusedTile() const;
    QList<QWidget*> tiles() const;
    void restoreFocus(const FocusedTile& focused);
    std::optional<QColor> highlightWhen(bool selected) const;
    bool signedIn() const;
    bool isTablet() const;
    void openPage(QWidget* page, const QString& title);
    void openWebPage(const QString& path);
    void buildFloatingButtons();
    void placeFloatingButtons();
    void retranslateFloatingButtons();
    void showNewVersionBadge(bool shown);
    void syncClipboard();

    ConnectionsServices services_;
    QStringList mainMenus_;
    PCHomeHeader* header_ = nullptr;
    PullToRefreshList* list_;
    QWidget* sections_ = nullptr;
    OpacitySlideshow* slideshow_ = nullptr;
    QWidget* floatingButtons_ = nullptr;
    FloatingActionButton* clipboardSync_ = nullptr;
    FloatingActionButton* settings_ = nullptr;
    DotWidget* newVersionBadge_ = nullptr;
    bool tablet_ = false;
    QString statusText_;
    std::vector<Device> lanDevices_;
    QTimer rebuildTimer_;
    QElapsedTimer sinceRebuild_;  // started at each rebuild
    bool startPending_ = true;
    bool refreshing_ = false;
    bool setAsideByLayout_ = false;
};

}  // namespace qm
