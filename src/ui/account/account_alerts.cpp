/*
 * Shows small alerts about the state of the sign-in and tells the caller through a Future when
 * they close. Each public function builds an alert, adds its buttons and hands it to showAlert,
 * which opens it without blocking and lets it delete itself.
 */
#include "ui/account/account_alerts.h"

#include "core/i18n/translations.h"
#include "ui/account/account_navigation.h"
#include "ui/dialogs/notice_dialog.h"
#include "ui/views/icons.h"
#include "ui/views/theme_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {
namespace {

Future<Status> showAlert(AccountAlert* alert) {
    auto [closed, promise] = Future<Status>::make();
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // finished comes for a button as well as for Escape, so the Future completes however the alert
    // is dismissed.
    QObject::connect(alert, &QDialog::finished, [promise] { promise.set(Status()); });
    alert->open();
    return closed;
}

}  // namespace

AccountAlert::AccountAlert(const QString& title, QWidget* parent) : QDialog(parent), buttons_(new QHBoxLayout) {
    setWindowTitle(title);
    setMinimumWidth(300);
    auto* heading = new QLabel(title, this);
    QVBoxLayout* column = makeDialogColumn(this, heading, 20);
    auto* sign = new QLabel(this);
    sign->setPixmap(iconPixmap(IconKind::warning, themeColors(this).error, 40, devicePixelRatioF()));
    sign->setAlignment(Qt::AlignCenter);
    // Index 0 puts the sign above the heading, which is already in the column.
    column->insertWidget(0, sign);
    heading->setAlignment(Qt::AlignCenter);
    // The stretch comes before the buttons, so they gather at the trailing end in the order they
    // were added.
    buttons_->addStretch(1);
    column->addLayout(buttons_);
}

QPushButton* AccountAlert::addButton(const QString& text, std::function<void()> then) {
    QPushButton* button = makeTextButton(text, this);
    button->setAccessibleName(text);
    button->setFocusPolicy(Qt::StrongFocus);
    buttons_->addWidget(button);
    // accept() emits finished first, so the promise is set before `then` runs. The alert is still
    // alive at that point, because Qt defers the deletion on close.
    connect(button, &QPushButton::clicked, this, [this, then = std::move(then)] {
        accept();
        if (then) then();
    });
    return button;
}

Future<Status> showDeviceKickOffAlert(QWidget* window, const AccountScreenServices& services) {
    auto* alert = new AccountAlert(t().general.deviceKicked(), window);
    alert->addButton(t().general.gotIt());
    // The services are captured by copy, as the click comes long after this function has returned.
    alert->addButton(t().general.relogin(), [services] { (void)openLoginPage(services); });
    return showAlert(alert);
}

Future<Status> loginExpiredAlert(QWidget* window) {
    auto* alert = new AccountAlert(t().general.loginExpired(), window);
    alert->addButton(t().general.gotIt());
    return showAlert(alert);
}

}  // namespace qm
