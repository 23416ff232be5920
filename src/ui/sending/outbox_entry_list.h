#pragma once

#include <QListView>

class QMenu;

namespace qm {

class PendingFilesModel;

// The outbox entries as painted cards, one row each. A click on a card opens its entry, a click
// on a card's button edits or removes it. From the keyboard: Enter opens the current entry, F2
// edits a text entry, Delete removes it, the context-menu key offers the same three.
class OutboxEntryList : public QListView {
    Q_OBJECT
public:
    explicit OutboxEntryList(PendingFilesModel* model, QWidget* parent = nullptr);

    PendingFilesModel* entries() const { return model_; }
    // The menu of the entry at `row`: Open, Edit (text entries only) and Delete.
    QMenu* makeEntryMenu(int row);

signals:
    void openRequested(int row);
    void editRequested(int row);
    void removeRequested(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    PendingFilesModel* model_;
};

}  // namespace qm
