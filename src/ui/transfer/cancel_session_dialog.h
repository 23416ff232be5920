#pragma once

#include "ui/views/decorations.h"

#include <functional>

class QPushButton;

namespace qm {

// The sheet that asks before a running transfer is cancelled: "Continue" closes it with false,
// "Cancel" with true; a sheet dismissed otherwise counts as false.
class CancelSessionDialog : public CustomBottomSheet {
    Q_OBJECT
public:
    explicit CancelSessionDialog(QWidget* parent = nullptr);

    // Opens the sheet over `parent` and hands the answer to `answered` once it closes.
    static CancelSessionDialog* ask(QWidget* parent, std::function<void(bool)> answered);

    QPushButton* continueButton() const { return continue_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    QPushButton* continue_;
    QPushButton* cancel_;
};

}  // namespace qm
