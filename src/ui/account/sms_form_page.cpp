/*
 * Builds a form of phone number, SMS code and password and runs its requests to the backend. A
 * click on the send button goes through sendCode() to run(), which raises the busy veil, waits for
 * the answer and then either hands over to the success step or shows the answer's message in a
 * toast. The countdown writes its labels onto the same send button and blocks another request
 * while it counts. Derived forms supply submit() and can build it from passwordAccepted() and
 * run().
 */
#include "ui/account/sms_form_page.h"

#include "core/i18n/translations.h"
#include "ui/account/cant_receive_code_dialog.h"
#include "ui/account/input_rules.h"
#include "ui/account/sms_countdown.h"
#include "ui/dialogs/notice_dialog.h"
#include "ui/views/icons.h"
#include "ui/views/responsive.h"
#include "ui/views/theme_colors.h"
#include "ui/views/toast.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>

namespace qm {

// The two buttons come from the fields they sit in, so code_ and password_ have to be initialised
// before sendCode_ and eye_. Members are initialised in the order the class declares them, not in
// the order of this list.
SmsFormPage::SmsFormPage(AccountScreenServices services, SmsSceneEnum scene, const Texts& texts, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      scene_(scene),
      phone_(new QLineEdit(this)),
      code_(new TrailingButtonField(this)),
      password_(new TrailingButtonField(this)),
      sendCode_(code_->button()),
      eye_(password_->button()),
      countdown_(new SmsCountdown(
          [this](const QString& label) {
              sendCode_->setText(label);
              // The seconds and the send text differ in width, so the button has to be placed anew
              // after each label.
              code_->placeButton();
          },
          this)) {
    const Strings& strings = t();
    ResponsiveListView* list = makeFormColumn(this, texts.submit);
    if (texts.greeting) list->addWidget(makeGreeting(this));
    useNumberKeyboard(phone_);
    list->addWidget(labeledField(strings.general.phoneNumber(), strings.general.enterPhoneNumber(), phone_, this));

    useNumberKeyboard(code_);
    sendCode_->setText(strings.general.sendVerificationCode());
    sendCode_->setAccessibleName(strings.general.sendVerificationCode());
    connect(sendCode_, &QToolButton::clicked, this, &SmsFormPage::sendCode);
    list->addWidget(labeledField(strings.general.verificationCode(), strings.general.enterVerificationCode(), code_, this));

    eye_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    eye_->setIconSize(QSize(20, 20));
    // A toggle named after its field: pressed while the password shows.
    eye_->setCheckable(true);
    eye_->setAccessibleName(texts.passwordLabel);
    eye_->setToolTip(texts.passwordLabel);
    connect(eye_, &QToolButton::clicked, this, &SmsFormPage::togglePasswordShown);
    list->addWidget(labeledField(texts.passwordLabel, texts.passwordHint, password_, this));
    // Needs eye_ and password_ set up; gives the first icon and hides the typed text, as
    // passwordHidden_ starts true.
    showPasswordShown();

    submit_ = makeWideButton(texts.submit, this);
    connect(submit_, &QPushButton::clicked, this, [this] { submit(); });
    list->addWidget(submit_);

    auto* help = new QWidget(this);
    auto* row = new QHBoxLayout(help);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    cantReceive_ = makeTextButton(strings.general.cantReceiveCode(), help);
    cantReceive_->setAccessibleName(cantReceive_->text());
    cantReceive_->setFocusPolicy(Qt::StrongFocus);
    connect(cantReceive_, &QPushButton::clicked, this, [this] { (void)handleCantReceiveCode(this, services_); });
    row->addWidget(cantReceive_);
    list->addWidget(help);
    setFocusProxy(phone_);
}

void SmsFormPage::sendCode() {
    // A second request while the label counts would only start a second countdown beside it.
    if (countdown_->isCounting()) return;
    if (!isPhoneNumberAccepted(phone_->text())) return showToast(this, t().general.phoneNumberFormatIncorrect());
    // The countdown starts in the success step, so a refused request leaves the button free for
    // another try at once.
    run(t().general.requesting(), services_.api->sendSmsCode(phone_->text(), scene_), [this] {
        showToast(this, t().general.verificationCodeSentSuccessfully());
        countdown_->start();
    });
}

void SmsFormPage::togglePasswordShown() {
    passwordHidden_ = !passwordHidden_;
    showPasswordShown();
}

void SmsFormPage::showPasswordShown() {
    password_->setEchoMode(passwordHidden_ ? QLineEdit::Password : QLineEdit::Normal);
    const QColor color = themeColors(this).muted;
    eye_->setIcon(makeIcon(passwordHidden_ ? IconKind::eyeFilled : IconKind::eyeOutlined, color));
    // Brings the button's own toggle in line with passwordHidden_, which decides. setChecked()
    // does not emit clicked, so this does not lead back into togglePasswordShown().
    eye_->setChecked(!passwordHidden_);
    password_->placeButton();
}

bool SmsFormPage::passwordAccepted() {
    if (isPasswordAccepted(password_->text())) return true;
    showToast(this, t().general.passwordNotCompliant());
    return false;
}

void SmsFormPage::run(const QString& busyText, Future<Resp> request, std::function<void()> succeeded) {
    busy_.show(this, busyText);
    request.then(this, [this, succeeded = std::move(succeeded)](const Resp& resp) {
        // The veil goes first, so that `succeeded` can raise one of its own or leave the page.
        busy_.dismiss();
        if (resp.isSuccess()) return succeeded();
        showToast(this, resp.msg);
    });
}

}  // namespace qm
