#pragma once

#include "ui/transfer/receive_page.h"

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace qm {

class ReceiveFileList;

// Changes, for the waiting receive session only, the destination folder and which offered files
// are taken under which names. Every change goes at once to the session or the receive selection;
// the receive screen's Accept sends the selection as it stands.
class ReceiveOptionsPage : public QWidget {
    Q_OBJECT
public:
    explicit ReceiveOptionsPage(ReceivePageServices services, QWidget* parent = nullptr);

    // Null while there is no session.
    ReceiveFileList* fileList() const { return list_; }
    QLabel* destinationLabel() const { return destination_; }

    // What the buttons do.
    void pickDestination();
    void openQuickActions();
    void resetSelection();
    void setSelected(const QString& fileId, bool select);
    void editName(const QString& fileId);

private:
    void rebuild();
    void refresh();

    ReceivePageServices services_;
    std::optional<QString> sessionId_;
    QWidget* content_ = nullptr;
    QLabel* destination_ = nullptr;
    ReceiveFileList* list_ = nullptr;
};

}  // namespace qm
