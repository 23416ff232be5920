#pragma once

#include "ui/shell/home_tab.h"
#include "ui/shell/shell_services.h"

#include <QWidget>

class QMimeData;
class QStackedWidget;

namespace qm {

class DropPanel;
class HomeTabNotifier;
class PCUIStateNotifier;
class PcNavigation;
class ShellNavigator;

// The desktop main window's content: the navigation column beside the page area, the drop target
// for files and folders, the receiver of the file-manager context-menu entries, and the place
// where start-up continues after the first frame.
class PCHomePage : public QWidget {
    Q_OBJECT
public:
    // A dropped folder may hold this many files; a context-menu folder kContextMenuFileLimit.
    static constexpr int64_t kDropFileLimit = 500;
    static constexpr int64_t kContextMenuFileLimit = 100;
    static constexpr auto kAddAndOpenKey = "add_to_kvo_and_open";

    PCHomePage(HomeTabNotifier& homeTab, PCUIStateNotifier& pcUIState, DesktopShellServices services,
               HomeTab initialTab = HomeTab::connections, bool startup = true, QWidget* parent = nullptr);
    ~PCHomePage() override;

    // `_goToPage`: switches to the tab at `index` of connections, fileManager, clipboard, mine.
    void goToPage(int index);

    // The shell context-menu entry `key` chosen on `path`.
    void onShortcutMenuClicked(const QString& key, const QString& path);

    bool isDragging() const { return dragging_; }
    int currentPageIndex() const;
    PcNavigation* navigation() const { return navigation_; }
    ShellNavigator* navigator() const { return navigator_; }

signals:
    // The loading after the first frame ended (its outcome) - for whoever waits on start-up.
    void loadingFinished(const qm::Status& status);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Tab follows the visual order of the window, whatever order its parts were made in.
    bool focusNextPrevChild(bool next) override;

private:
    void afterFirstFrame();
    void setDragging(bool dragging);
    void takeDroppedPath(const QString& path);
    void openSettings();
    void retranslate();

    HomeTabNotifier& homeTab_;
    PCUIStateNotifier& pcUIState_;
    DesktopShellServices services_;
    PcNavigation* navigation_;
    QStackedWidget* pages_;
    QWidget* pageArea_;
    DropPanel* dropPanel_;
    ShellNavigator* navigator_;
    bool dragging_ = false;
    bool firstFrameSeen_ = false;
};

}  // namespace qm
