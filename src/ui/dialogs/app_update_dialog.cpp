/*
 * Shows the notes of a newer version and leads to its download. showUpdateDialog() decides whether
 * to show a toast, open the dialog or stay silent; the dialog then keeps its own copy of the data,
 * and startDownload() asks downloadUrl() for the address of the platform it was given. Links and
 * toasts go through the caller's Actions where set, otherwise to the desktop services and the
 * app's own toast.
 */
#include "ui/dialogs/app_update_dialog.h"

#include "core/i18n/translations.h"
#include "ui/dialogs/notice_dialog.h"
#include "ui/views/toast.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {

// The data is moved into its member first, so the labels read data_ and not data; this rests on
// data_ being declared before title_ and description_ in the class.
AppUpdateDialog::AppUpdateDialog(AppUpdateData data, Platform platform, Actions actions, QWidget* parent)
    : QDialog(parent),
      data_(std::move(data)),
      platform_(platform),
      actions_(std::move(actions)),
      title_(new QLabel(t().general.appUpdateTitle(data_.versionName), this)),
      description_(new QLabel(data_.description, this)),
      close_(makeTextButton(t().general.appUpdateClose(), this)),
      download_(makeFilledButton(t().general.appUpdateDownload(), this)) {
    setWindowTitle(title_->text());
    setMinimumWidth(320);
    setMaximumWidth(560);
    QVBoxLayout* column = makeDialogColumn(this, title_, 20);
    description_->setTextFormat(Qt::PlainText);
    description_->setWordWrap(true);
    description_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(description_, 1);
    column->addLayout(makeButtonRow({close_, download_}));
    download_->setDefault(true);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    connect(download_, &QPushButton::clicked, this, &AppUpdateDialog::startDownload);
}

std::optional<QString> AppUpdateDialog::downloadUrl(const AppUpdateData& data, Platform platform) {
    switch (platform) {
        case Platform::Android: return data.dlUrlAndroid;
        case Platform::MacOs: return data.dlUrlMacos;
        case Platform::Windows: return data.dlUrlWindows;
        case Platform::Linux: return data.dlUrlLinux;
        case Platform::Ios: return std::nullopt;
    }
    return std::nullopt;
}

void AppUpdateDialog::startDownload() {
    if (const std::optional<QString> url = downloadUrl(data_, platform_)) {
        const QUrl address(*url);
        if (actions_.openUrl) actions_.openUrl(address);
        else QDesktopServices::openUrl(address);
    } else {
        // The toast goes over the parent because accept() below closes this dialog in either case.
        const QString tip = t().general.appUpdateIosTip();
        if (actions_.showToast) actions_.showToast(tip);
        else showToast(parentWidget(), tip);
    }
    accept();
}

void showUpdateDialog(QWidget* parent, const std::optional<AppUpdateData>& data, Platform platform,
                      AppUpdateDialog::Actions actions) {
    if (platform == Platform::Linux) return;
    if (!data) {
        const QString current = t().dialogs.upToDate();
        if (actions.showToast) actions.showToast(current);
        else showToast(parent, current);
        return;
    }
    if (checkPlatformIsDesktop(platform)) return;
    auto* dialog = new AppUpdateDialog(*data, platform, std::move(actions), parent);
    // open() returns at once and the pointer is not kept, so the dialog has to delete itself when
    // it is closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

}  // namespace qm
