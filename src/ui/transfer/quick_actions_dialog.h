#pragma once

#include <QDialog>
#include <QString>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace qm {

class SelectedReceivingFilesNotifier;

// Renames every selected file at once: a prefix and a counter, or random names. Confirm applies
// the action to the receive selection; skipped files stay skipped.
class QuickActionsDialog : public QDialog {
    Q_OBJECT
public:
    enum class Action { counter, random };

    QuickActionsDialog(SelectedReceivingFilesNotifier& selection, QWidget* parent = nullptr);

    Action action() const { return action_; }
    void setAction(Action action);
    // "Example: " and the name the fourth file would get.
    QString exampleText() const;

    QLineEdit* prefixField() const { return prefix_; }
    QCheckBox* padZeroBox() const { return padZero_; }
    QCheckBox* sortBox() const { return sort_; }
    QLabel* errorLabel() const { return error_; }
    QPushButton* counterButton() const { return counterButton_; }
    QPushButton* randomButton() const { return randomButton_; }
    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    void refresh();
    void apply();

    SelectedReceivingFilesNotifier& selection_;
    Action action_ = Action::counter;
    const QString exampleId_;
    QPushButton* counterButton_;
    QPushButton* randomButton_;
    QWidget* counterPart_;
    QLineEdit* prefix_;
    QCheckBox* padZero_;
    QCheckBox* sort_;
    QLabel* example_;
    QLabel* error_;
    QPushButton* cancel_;
    QPushButton* confirm_;
};

}  // namespace qm
