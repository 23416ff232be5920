#pragma once

#include "ui/dialogs/open_file.h"
#include "ui/filemanager/file_list_filter.h"
#include "ui/filemanager/file_manager_handler.h"
#include "ui/preview/own_file_preview.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace qm {

class FileListModel;
class FileManagerProviderNotifier;

// What the file manager screen reaches outside itself.
struct FileManagerTabServices {
    FileManagerProviderNotifier* files = nullptr;
    FileManagerMenuServices menu;
    FileOpener openFile = qm::openFile;
    // Shows a page above the shell, with the navigator's bar (`title`, `barAction` at its end) or
    // without; and closes the top page.
    PagePusher push;
    std::function<void()> pop;
};

// The file manager: every transferred file that still exists, with the total size, size classes,
// a name search, source and type selectors, pages of 20 that grow when the list is pulled past
// its end, the file menu and dragging files out. The shell refreshes the list; this screen
// never does.
class FileManagerTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageSize = 20;

    explicit FileManagerTab(FileManagerTabServices services, QWidget* parent = nullptr);

    const FileListFilter& filter() const { return filter_; }
    void setFilter(const FileListFilter& filter);
    // The next page of the filtered list, when there is one.
    void loadMore();
    bool noMore() const { return noMore_; }
    int page() const { return page_; }
    // Opens an entry: pictures and videos in the gallery, PDF and text files on their own pages,
    // anything else with the system.
    void openEntry(const FileManagerEntry& entry);
    std::vector<FileMenuItem> menuItems(const FileManagerEntry& entry);

    QLabel* totalLabel() const { return total_; }
    QToolButton* sizeButton() const { return sizeButton_; }
    QLineEdit* searchField() const { return search_; }
    QPushButton* sourceButton(FileSourceType source) const;
    QTabBar* typeBar() const { return typeBar_; }
    QListView* list() const { return list_; }
    const FileListModel& model() const { return *model_; }
    QLabel* emptyLabel() const { return empty_; }
    QPushButton* footer() const { return footer_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeSourceBar();
    void onListChanged();
    void updateCurrentList(bool scrollToTop);
    void showFooter();
    void showMenu(const QPoint& at, int row);
    void openGallery(const FileManagerEntry& entry);
    // Every text of the screen in the language now chosen.
    void retranslate();

    FileManagerTabServices services_;
    FileManagerHandler handler_;
    FileListFilter filter_;
    int page_ = 0;
    size_t lastLength_ = 0;
    bool noMore_ = false;
    bool computing_ = false;

    QLabel* title_ = nullptr;
    QLabel* total_ = nullptr;
    QToolButton* sizeButton_ = nullptr;
    QLineEdit* search_ = nullptr;
    std::vector<QPushButton*> sourceButtons_;
    QTabBar* typeBar_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QListView* list_ = nullptr;
    FileListModel* model_ = nullptr;
    QLabel* empty_ = nullptr;
    QPushButton* footer_ = nullptr;
};

}  // namespace qm
