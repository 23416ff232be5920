#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

namespace qm {

// A yes-or-no question: a title, an optional text, Cancel and Confirm (in the error colour when
// the answer destroys something). Only Confirm answers yes; Cancel, Escape and closing answer no.
class ConfirmDialog : public QDialog {
    Q_OBJECT
public:
    ConfirmDialog(const QString& title, const QString& text, bool destructive, QWidget* parent = nullptr);

    // Opens the question over `parent` without waiting; `onYes` runs once when it is confirmed.
    static ConfirmDialog* ask(QWidget* parent, const QString& title, const QString& text, bool destructive,
                              std::function<void()> onYes);

    QLabel* titleLabel() const { return title_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* confirmButton() const { return confirm_; }

private:
    QLabel* title_;
    QPushButton* cancel_;
    QPushButton* confirm_;
};

}  // namespace qm
