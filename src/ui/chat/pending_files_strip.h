#pragma once

#include "core/lan/cross_file.h"

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QListView;
class QToolButton;

namespace qm {

class PendingFilesModel;
class SelectedSendingFilesNotifier;

// The pending files under a line saying how many wait for the next send, as a horizontal row of
// tiles with each file's name under its thumbnail, each with a delete button while the pointer is
// over it (Delete removes the current one from the keyboard), followed by share, edit and clear.
// Files a send did not deliver are marked with why and wait for "Send again". Hidden while the
// list is empty.
class PendingFilesStrip : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const std::vector<CrossFile>&)> share;
        std::function<void()> edit;
    };

    PendingFilesStrip(SelectedSendingFilesNotifier& files, Actions actions, QWidget* parent = nullptr);

    QListView* list() const { return list_; }
    // How many files wait for the next send.
    QLabel* waitingLabel() const { return waiting_; }
    QToolButton* shareButton() const { return share_; }
    QToolButton* editButton() const { return edit_; }
    QToolButton* clearButton() const { return clear_; }
    // Shown while some files wait marked with why a send did not deliver them.
    QToolButton* sendAgainButton() const { return sendAgain_; }
    void removeRow(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    SelectedSendingFilesNotifier& files_;
    Actions actions_;
    PendingFilesModel* model_;
    QLabel* waiting_ = nullptr;
    QListView* list_;
    QToolButton* share_;
    QToolButton* edit_;
    QToolButton* clear_;
    QToolButton* sendAgain_;
};

}  // namespace qm
