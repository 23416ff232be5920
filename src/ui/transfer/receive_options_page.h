#pragma once

#include "ui/transfer/receive_page.h"

#include <QString>
#include <QWidget>

#include <vector>

class QCheckBox;
class QLabel;
class QToolButton;

namespace qm {

class ElidedLabel;
struct FileDto;

// Changes, for the waiting receive session only, the destination folder and which offered files
// are taken under which names. Every change goes at once to the session or the receive selection;
// the receive screen's Accept sends the selection as it stands.
class ReceiveOptionsPage : public QWidget {
    Q_OBJECT
public:
    explicit ReceiveOptionsPage(ReceivePageServices services, QWidget* parent = nullptr);

    // The controls of one offered file.
    struct FileRow {
        QString fileId;
        QWidget* row = nullptr;
        ElidedLabel* name = nullptr;
        QLabel* state = nullptr;
        QToolButton* edit = nullptr;
        QCheckBox* check = nullptr;
    };
    const std::vector<FileRow>& fileRows() const { return rows_; }
    QLabel* destinationLabel() const { return destination_; }

    // What the buttons do.
    void pickDestination();
    void openQuickActions();
    void resetSelection();
    void editName(const QString& fileId);

private:
    void rebuild();
    void refresh();
    QWidget* buildFileRow(const QString& fileId, const FileDto& file, QWidget* parent);

    ReceivePageServices services_;
    std::optional<QString> sessionId_;
    QWidget* content_ = nullptr;
    QLabel* destination_ = nullptr;
    std::vector<FileRow> rows_;
};

}  // namespace qm
