#pragma once

#include "ui/account/account_form.h"
#include "ui/account/account_screen_services.h"

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace qm {

// Changes the nickname. Surrounding blanks are dropped, and a name that is then unchanged sends
// nothing.
class ChangeNickNamePage : public QWidget {
    Q_OBJECT
public:
    ChangeNickNamePage(AccountScreenServices services, QString nickname, QWidget* parent = nullptr);

    void save();

    QLineEdit* field() const { return field_; }
    QPushButton* saveButton() const { return save_; }

private:
    AccountScreenServices services_;
    const QString nickname_;
    QLineEdit* field_;
    QPushButton* save_;
    BusyVeil busy_;
};

}  // namespace qm
