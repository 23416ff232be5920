#pragma once

#include "core/foundation/future.h"
#include "core/foundation/result.h"
#include "ui/account/account_screen_services.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace qm {

// For users who receive no SMS code: where to ask for help, with the support group's number to
// copy.
class CantReceiveCodeDialog : public QDialog {
    Q_OBJECT
public:
    CantReceiveCodeDialog(const AccountScreenServices& services, QWidget* parent = nullptr);

    QLabel* textLabel() const { return text_; }
    QPushButton* closeButton() const { return close_; }
    QPushButton* copyButton() const { return copy_; }

private:
    QLabel* text_;
    QPushButton* close_;
    QPushButton* copy_;
};

// Shows the dialog over `context`; completes when it closes.
Future<Status> handleCantReceiveCode(QWidget* context, const AccountScreenServices& services);

}  // namespace qm
