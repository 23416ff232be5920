/*
 * Lays out an account card and a card of device functions, then refills both whenever the account
 * state or the language changes. The constructor creates the lasting parts: the cards, the id chip
 * and the name label. rebuild renews the texts and replaces the picture and the device row, which
 * are made from the state and strings of that moment. A tap on the account goes through
 * openAccount, which picks its hook by the sign-in flag that rebuild recorded.
 */
#include "ui/settings/mine_tab.h"

#include "core/i18n/translation_provider.h"
#include "core/i18n/translations.h"
#include "ui/settings/entry_colors.h"
#include "ui/settings/entry_row.h"
#include "ui/settings/settings_widgets.h"
#include "ui/views/card.h"
#include "ui/views/icons.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace qm {
namespace {

constexpr int kPictureSize = 80;

QWidget* personMark(QWidget* parent) {
    auto* mark = new QLabel(parent);
    mark->setPixmap(iconPixmap(IconKind::person, themeColors(parent).muted, 48, parent->devicePixelRatioF()));
    mark->setAlignment(Qt::AlignCenter);
    return mark;
}

}  // namespace

MineTab::MineTab(MineServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), userId_(new QLabel(this)), name_(new QLabel(this)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // makeSettingsScroll hands back the scrolled column through this reference argument; the cards
    // need its parent widget, so it runs first.
    QVBoxLayout* column = nullptr;
    outer->addWidget(makeSettingsScroll(this, column));
    QWidget* body = column->parentWidget();

    auto* card = new Card(body);
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(16, 16, 16, 0);
    cardColumn->setSpacing(0);
    userId_->setParent(card);
    userId_->setObjectName(QStringLiteral("userId"));
    const QColor primary = themeColors(this).primary;
    userId_->setStyleSheet(QStringLiteral("background:%1;border:1px solid %2;border-radius:12px;padding:2px 8px;color:%3;")
                               .arg(cssColor(withOpacity(primary, 0.1)), cssColor(withOpacity(primary, 0.2)), cssColor(primary)));
    setTextStyle(userId_, 12, QFont::DemiBold);
    cardColumn->addWidget(userId_, 0, Qt::AlignLeading);
    cardColumn->addSpacing(20);
    // The picture and the name are one tappable group.
    account_ = new Card(card, [this] { openAccount(); });
    account_->setObjectName(QStringLiteral("account"));
    auto* group = new QVBoxLayout(account_);
    group->setContentsMargins(8, 8, 8, 16);
    group->setSpacing(16);
    name_->setParent(account_);
    name_->setAlignment(Qt::AlignCenter);
    name_->setWordWrap(true);
    setTextStyle(name_, 18, QFont::DemiBold);
    group->addWidget(name_);
    cardColumn->addWidget(account_);
    cardColumn->addSpacing(16);
    column->addWidget(card);

    functions_ = new Card(body);
    auto* functionColumn = new QVBoxLayout(functions_);
    functionColumn->setContentsMargins(16, 16, 16, 4);
    functionColumn->setSpacing(12);
    column->addWidget(functions_);
    column->addStretch(1);

    // Both cards must exist by now: rebuild puts widgets into account_ and functions_, which have
    // no value until the body sets them.
    if (services_.user) services_.user->watch(this, [this](const UserState&) { rebuild(); });
    (void)Translations::of(this, [this](const Strings&) { rebuild(); });
    rebuild();
}

void MineTab::rebuild() {
    const Strings& strings = t();
    setAccessibleName(strings.general.mine());
    const UserState user = services_.user ? services_.user->state() : UserState{};
    // Recorded together with the texts below, so that openAccount follows what the tab shows.
    signedInWhenBuilt_ = user.logined;
    userId_->setVisible(user.logined);
    // Without a token this reads "@0"; the chip is visible only while logined is set.
    userId_->setText(QStringLiteral("@") + QString::number(user.token ? user.token->userId : 0));

    // Deleting the old frame also takes it out of the account layout, along with the image inside
    // it. On the first run the pointer is null and delete does nothing.
    delete picture_;
    picture_ = new QFrame(account_);
    picture_->setObjectName(QStringLiteral("picture"));
    picture_->setFixedSize(kPictureSize, kPictureSize);
    // The #picture selector keeps the border off the child widgets, and a radius of 40, half of
    // kPictureSize, makes the frame a circle.
    picture_->setStyleSheet(QStringLiteral("#picture{border:1px solid %1;border-radius:40px;}")
                                .arg(cssColor(withOpacity(themeColors(this).outline, 0.5))));
    auto* frame = new QVBoxLayout(picture_);
    frame->setContentsMargins(1, 1, 1, 1);
    frame->addWidget(services_.userHeadImage ? services_.userHeadImage(picture_) : personMark(picture_));
    static_cast<QVBoxLayout*>(account_->layout())->insertWidget(0, picture_, 0, Qt::AlignHCenter);
    name_->setText(user.getShowName());
    account_->setAccessibleName(user.getShowName());
    account_->setAccessibleDescription(user.logined ? strings.general.mine() : strings.general.login());

    // The row takes its texts in its constructor, so a language change needs a new one. A pointer
    // from deviceInfoRow() is therefore valid only until the next rebuild.
    delete deviceInfo_;
    deviceInfo_ = new EntryRow(IconKind::desktop, kEntryBlue, strings.general.deviceInfo(), strings.general.deviceInfoDesc(),
                               [this] {
                                   if (services_.openDeviceInfo) services_.openDeviceInfo();
                               },
                               functions_);
    deviceInfo_->setObjectName(QStringLiteral("deviceInfo"));
    functions_->layout()->addWidget(deviceInfo_);
}

void MineTab::openAccount() {
    const std::function<void()>& open = signedInWhenBuilt_ ? services_.openUserInfo : services_.openLogin;
    if (open) open();
}

void MineTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (refreshed_) return;
    // Set before the timer fires, so hiding and showing the tab again queues no second refresh.
    // The timer is bound to this tab and lapses if the tab is deleted first.
    refreshed_ = true;
    // Once per tab, after its first frame: the stored account may have changed meanwhile.
    QTimer::singleShot(0, this, [this] {
        if (services_.user) services_.user->refreshState();
    });
}

}  // namespace qm
