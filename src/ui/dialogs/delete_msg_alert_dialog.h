#pragma once

#include <QDialog>

#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace qm {

// What the delete confirmation gives back when the user confirms.
struct DeleteResult {
    bool confirmed = true;
    bool deleteFiles = false;  // the delete-local-file box was ticked
};

// The one confirmation before messages or records are deleted: the question and, when offered,
// a box to delete the local files as well (unticked at first). Cancel, Escape or a click outside
// closes it without a result.
class DeleteMsgAlertDialog : public QDialog {
    Q_OBJECT
public:
    DeleteMsgAlertDialog(const QString& question, bool offerDeleteLocalFile, QWidget* parent = nullptr);

    // Set once the user confirmed.
    const std::optional<DeleteResult>& deleteResult() const { return result_; }

    QLabel* questionLabel() const { return question_; }
    QCheckBox* deleteLocalFileBox() const { return box_; }  // null when not offered
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* confirmButton() const { return confirm_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLabel* question_;
    QCheckBox* box_ = nullptr;
    QPushButton* cancel_;
    QPushButton* confirm_;
    std::optional<DeleteResult> result_;
};

// Shows the confirmation over `parent` and waits for it; nothing when it was cancelled or dismissed.
std::optional<DeleteResult> showDeleteMsgAlertDialog(QWidget* parent, const QString& question,
                                                     bool offerDeleteLocalFile);

}  // namespace qm
