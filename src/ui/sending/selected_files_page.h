#pragma once

#include "core/lan/cross_file.h"
#include "ui/dialogs/open_file.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;

namespace qm {

class OutboxEntryList;
class PendingFilesModel;
class SelectedSendingFilesNotifier;

// What the pending-files screen reaches outside itself.
struct SelectedFilesPageHooks {
    // Closes this screen, when there is one to go back to.
    std::function<void()> close;
    // Opens the web-share screen with these entries.
    std::function<void(const std::vector<CrossFile>&)> openWebShare;
    FileOpener openFile = qm::openFile;
    // Asks for the edited text of a text entry; nothing when cancelled.
    std::function<std::optional<QString>(QWidget* parent, const QString& text)> editText;
};

// The outbox: every file and text waiting to be sent, with its size; opens, edits and removes
// entries, clears the box and offers it to browsers. It follows the list whoever changes it.
// The summary stays in place above the entries, which scroll as rows of one list.
class SelectedFilesPage : public QWidget {
    Q_OBJECT
public:
    SelectedFilesPage(SelectedSendingFilesNotifier& files, SelectedFilesPageHooks hooks, QWidget* parent = nullptr);

    // The title for the screen's bar, and the action that goes at its right end ("Web Share").
    static QString title();
    QPushButton* webShareButton() const { return webShare_; }

    QLabel* filesLabel() const { return filesLabel_; }
    QLabel* sizeLabel() const { return sizeLabel_; }
    QPushButton* clearAllButton() const { return clearAll_; }
    OutboxEntryList* entryList() const { return list_; }

private:
    QWidget* makeSummary();
    void showSummary();
    void open(int row);
    void edit(int row);
    void remove(int row);
    void clearAll();

    SelectedSendingFilesNotifier& files_;
    SelectedFilesPageHooks hooks_;
    PendingFilesModel* model_;
    QPushButton* webShare_;
    QLabel* filesLabel_;
    QLabel* sizeLabel_;
    QPushButton* clearAll_;
    OutboxEntryList* list_;
};

}  // namespace qm
