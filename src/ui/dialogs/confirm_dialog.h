#pragma once

#include "core/foundation/future.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace qm {

// The answers' labels of a question; absent: Cancel and Confirm.
struct ConfirmLabels {
    std::optional<QString> no;
    std::optional<QString> yes;
};

// A yes-or-no question: a title, an optional text, Cancel and Confirm (in the error colour when
// the answer destroys something). Only Confirm answers yes; Cancel, Escape and closing answer no.
// A click beside it does not close it.
class ConfirmDialog : public QDialog {
    Q_OBJECT
public:
    ConfirmDialog(const QString& title, const QString& text, bool destructive, QWidget* parent = nullptr,
                  const ConfirmLabels& labels = {});

    // Opens the question over `parent` without waiting; `onYes` runs once when it is confirmed.
    static ConfirmDialog* ask(QWidget* parent, const QString& title, const QString& text, bool destructive,
                              std::function<void()> onYes);
    // Opens the question without waiting; the answer comes when the user gives it.
    static Future<bool> answer(QWidget* parent, const QString& title, const QString& text, const ConfirmLabels& labels);

    QLabel* titleLabel() const { return title_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* confirmButton() const { return confirm_; }

private:
    QLabel* title_;
    QPushButton* cancel_;
    QPushButton* confirm_;
};

}  // namespace qm
