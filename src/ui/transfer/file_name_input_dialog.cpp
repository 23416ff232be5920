#include "ui/transfer/file_name_input_dialog.h"

#include "core/i18n/refused_name_text.h"
#include "core/i18n/translations.h"
#include "core/lan/receive_renaming.h"
#include "ui/transfer/transfer_widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {

FileNameInputDialog::FileNameInputDialog(const QString& offeredName, const QString& currentName, QWidget* parent)
    : QDialog(parent),
      offeredName_(offeredName),
      field_(new QLineEdit(currentName, this)),
      error_(makeErrorLine(QStringLiteral("nameError"), this)) {
    setObjectName(QStringLiteral("fileNameInputDialog"));
    QVBoxLayout* column = startDialog(this, t().dialogs.fileNameInput.title());
    auto* original = new QLabel(t().dialogs.fileNameInput.original(offeredName), this);
    original->setObjectName(QStringLiteral("originalName"));
    original->setWordWrap(true);
    original->setTextFormat(Qt::PlainText);
    column->addWidget(original);
    field_->setAccessibleName(t().dialogs.fileNameInput.title());
    column->addWidget(field_);
    column->addWidget(error_);
    const DialogButtons buttons = addDialogButtons(this, column);
    cancel_ = buttons.cancel;
    confirm_ = buttons.confirm;
    connect(confirm_, &QPushButton::clicked, this, &FileNameInputDialog::submit);
    connect(field_, &QLineEdit::returnPressed, this, &FileNameInputDialog::submit);
    connect(field_, &QLineEdit::textEdited, error_, &QLabel::hide);
    field_->setFocus();
}

void FileNameInputDialog::submit() {
    if (result_) return;  // the first submit closed it
    const QString name = completeTypedName(field_->text(), offeredName_);
    // The receiving side refuses such a name when the file arrives; say so while it can be fixed.
    if (const std::optional<QString> refused = refusedNameText(name, OutsideName::relativePath)) {
        error_->setText(*refused);
        error_->show();
        adjustSize();  // the reason may take more lines than the dialog has room for
        return;
    }
    result_ = name;
    accept();
}

}  // namespace qm
