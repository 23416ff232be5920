#pragma once

#include "core/drive/pan_info.h"
#include "ui/drive/drive_screen_services.h"

#include <QWidget>

#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace qm {

// Attaches a new WebDAV drive to the account (no drive given) or changes or deletes one. The
// drive types come from the backend after the first frame; the password is always kept on this
// device and synced only when asked.
class PanCreateOrEditPage : public QWidget {
    Q_OBJECT
public:
    PanCreateOrEditPage(DriveScreenServices services, std::optional<UserPanInfo> drive, QWidget* parent = nullptr);

    bool isEdit() const { return drive_.has_value(); }
    const std::optional<PanInfo>& chosenType() const { return chosen_; }
    const std::vector<PanInfo>& types() const { return types_; }

    void selectPan(const PanInfo& type);
    // The first failing check shows its toast and answers false.
    bool checkInputValid();
    void testConnection();
    // Checks the fields, then stores the drive at the backend and its password here; the bottom
    // button's save shows the veil meanwhile.
    void save(bool withVeil);
    void deletePan();

    QLineEdit* nameField() const { return name_; }
    QLineEdit* serverField() const { return server_; }
    QLineEdit* accountField() const { return account_; }
    QLineEdit* passwordField() const { return password_; }
    QCheckBox* syncSwitch() const { return sync_; }
    QComboBox* typeBox() const { return typeBox_; }
    QPushButton* testButton() const { return test_; }
    QPushButton* saveButton() const { return saveButton_; }
    QToolButton* barSaveButton() const { return barSave_; }
    QToolButton* barDeleteButton() const { return barDelete_; }

signals:
    // The page is done (saved or deleted) and should close.
    void finished();

private:
    void loadTypes();
    QString text(const QLineEdit* field) const;
    QString address() const;
    void showPasswordNote();

    DriveScreenServices services_;
    std::optional<UserPanInfo> drive_;
    std::vector<PanInfo> types_;
    std::optional<PanInfo> chosen_;
    QComboBox* typeBox_ = nullptr;
    QLineEdit* name_;
    QLineEdit* server_;
    QLineEdit* account_;
    QLineEdit* password_;
    QLabel* passwordNote_;
    QCheckBox* sync_;
    QPushButton* test_;
    QPushButton* saveButton_;
    QToolButton* barSave_;
    QToolButton* barDelete_ = nullptr;
};

}  // namespace qm
