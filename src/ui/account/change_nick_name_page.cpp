/*
 * Lets the user edit the nickname in one field and sends it to the backend. The button and the
 * Enter key both lead to `save`, which compares the trimmed text with the name the page was opened
 * with. A busy veil covers the page from the request until its answer.
 */
#include "ui/account/change_nick_name_page.h"

#include "core/backend/kvo_api.h"
#include "core/i18n/text_direction.h"
#include "core/i18n/translations.h"
#include "ui/account/account_navigation.h"
#include "ui/views/responsive.h"
#include "ui/views/toast.h"

#include <QLineEdit>
#include <QPushButton>

namespace qm {

ChangeNickNamePage::ChangeNickNamePage(AccountScreenServices services, QString nickname, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), nickname_(std::move(nickname)), field_(new QLineEdit(this)) {
    const Strings& strings = t();
    setObjectName(QStringLiteral("changeNickNamePage"));
    setAccessibleName(strings.general.modifyUserNickname());
    ResponsiveListView* list = makeFormColumn(this, strings.general.modifyUserNickname());
    field_->setText(nickname_);
    list->addWidget(labeledField(strings.general.nickname(), strings.general.enterNickname(), field_, this));
    save_ = makeWideButton(strings.general.save(), this);
    connect(save_, &QPushButton::clicked, this, &ChangeNickNamePage::save);
    connect(field_, &QLineEdit::returnPressed, this, &ChangeNickNamePage::save);
    list->addWidget(save_);
    setFocusProxy(field_);
}

void ChangeNickNamePage::save() {
    const QString nickname = field_->text().trimmed();
    // The comparison is exact after trimming: for "Ann", typing " Ann " counts as unchanged, while
    // "ann" is sent. The unchanged case goes to the first screen, whereas a saved name closes this
    // page alone.
    if (nickname == nickname_) return backToFirstScreen(services_);
    busy_.show(this, t().general.requesting());
    services_.api->updateUser(nickname, std::nullopt).then(this, [this](const Resp& resp) {
        busy_.dismiss();
        // On failure the page stays open with the typed text, ready for another try.
        if (!resp.isSuccess()) return showToast(this, t().general.saveFailed() + isolateValue(resp.msg));
        showToast(this, t().general.saveNicknameSuccess());
        closeAccountPage(services_, this);
    });
}

}  // namespace qm
