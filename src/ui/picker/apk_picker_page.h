#pragma once

#include "core/lan/installed_apps.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;

namespace qm {

// What the app picker reads and calls: the parameters and lists held for the program's life,
// the pending-send list's addition, and closing the page.
struct ApkPickerServices {
    ApkProvider* apps = nullptr;
    std::function<void(const InstalledApp&)> addApp;
    std::function<void()> close;
};

// Lists the installed applications with a search field and two filters; a tap adds the app's
// package file to the pending-send list and closes the page.
class ApkPickerPage : public QWidget {
    Q_OBJECT
public:
    explicit ApkPickerPage(ApkPickerServices services, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return search_; }
    QLabel* countLine() const { return count_; }
    QListWidget* list() const { return list_; }
    QToolButton* filterButton() const { return filters_; }

private:
    void showApps();

    ApkPickerServices services_;
    QLineEdit* search_;
    QToolButton* filters_;
    QLabel* count_;
    QListWidget* list_;
    std::vector<InstalledApp> shown_;
    bool picked_ = false;
};

}  // namespace qm
