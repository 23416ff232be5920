/*
 * Fills a list card with a title, a cloud badge and a line of preview text, and hands taps to a
 * callback. Construction, a change of user state and a language change all go through refresh(),
 * which sets texts, colours and accessible names anew. The preview is fixed at construction.
 */
#include "ui/connections/file_helper_list_item.h"

#include "core/account/user_state.h"
#include "core/i18n/translations.h"
#include "ui/views/elided_label.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"

#include <QEvent>
#include <QLabel>

namespace qm {

FileHelperListItem::FileHelperListItem(std::function<void()> onTap, std::optional<QColor> highlight, QString preview,
                                       const UserStateNotifier* user, QWidget* parent)
    : ListCard(std::move(highlight), IconKind::folder, 24, QColor(0x4C, 0xAF, 0x50), 4, parent),
      onTap_(std::move(onTap)),
      preview_(std::move(preview)),
      user_(user) {
    setObjectName(QStringLiteral("fileHelperListItem"));
    badge()->setObjectName(QStringLiteral("cloudBadge"));
    installActivatableAccessibility();
    if (user_) user_->watch(this, [this](const UserState&) { refresh(); });
    // Needed even without a user: while the base constructor runs, a virtual call can't reach this
    // override.
    refresh();
}

QString FileHelperListItem::recentlyMsgDescription() const {
    const bool signedIn = user_ && user_->state().logined;
    if (preview_.isEmpty() || !signedIn) return t().general.noMessages();
    return preview_;
}

void FileHelperListItem::refresh() {
    const ThemeColors colors = themeColors(this);
    title()->setText(t().general.allDevices());
    setTextStyle(title(), 14, QFont::DemiBold, look().titleColor(this));
    badge()->setPixmap(iconPixmap(IconKind::cloud, colors.primary, 14, devicePixelRatioF()));
    line()->setText(recentlyMsgDescription());
    setTextStyle(line(), 12, QFont::Normal, colors.muted);
    setAccessibleName(t().general.allDevices());
    setAccessibleDescription(line()->text());
    showLook();
}

void FileHelperListItem::tap() { activate(); }

void FileHelperListItem::activate() {
    // tap() comes here without asking canActivate(), so an empty callback has to be caught.
    if (onTap_) onTap_();
}

void FileHelperListItem::changeEvent(QEvent* event) {
    // The labels hold copies of the translated texts, so they must be set again.
    if (event->type() == QEvent::LanguageChange) refresh();
    ListCard::changeEvent(event);
}

}  // namespace qm
