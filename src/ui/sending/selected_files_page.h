#pragma once

#include "core/lan/cross_file.h"
#include "ui/dialogs/open_file.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qm {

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

// The title of an entry: a text entry's text on one line between double quotes, else its name.
QString selectedFileTitle(const CrossFile& entry);
bool isTextEntry(const CrossFile& entry);

// The outbox: every file and text waiting to be sent, with its size; opens, edits and removes
// entries, clears the box and offers it to browsers. It follows the list whoever changes it.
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
    // The card of the entry at `index` in the list, with its controls found by object name:
    // "entryTitle", "entrySize", "entryEdit" (text entries only), "entryDelete".
    QWidget* entryCard(int index) const;
    int entryCount() const { return static_cast<int>(cards_.size()); }

private:
    void rebuild();
    QWidget* makeEntryCard(const CrossFile& entry, int index);
    void edit(int index, const QString& text);
    void remove(int index);
    void clearAll();

    SelectedSendingFilesNotifier& files_;
    SelectedFilesPageHooks hooks_;
    QPushButton* webShare_;
    QLabel* filesLabel_;
    QLabel* sizeLabel_;
    QPushButton* clearAll_;
    QVBoxLayout* entries_;
    std::vector<QWidget*> cards_;
};

}  // namespace qm
