/*
 * Shows the account, three action buttons and the count of pending files at the top of the desktop
 * home screen, and passes clicks on to the callbacks it was given. The constructor creates and
 * connects the widgets once; rebuild() then fills in what depends on account, files, language or
 * theme, and runs again whenever one of these changes. It reads the present state afresh each
 * time, so the order in which changes arrive does not matter. The menu is not kept: each opening
 * builds a new one that deletes itself on closing.
 */
#include "ui/connections/pc_home_header.h"

#include "core/i18n/text_arg.h"
#include "core/i18n/translation_provider.h"
#include "core/i18n/translations.h"
#include "ui/connections/elided_button.h"
#include "ui/connections/home_menus.h"
#include "ui/views/activatable.h"
#include "ui/views/icons.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"
#include "ui/views/theme_follower.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

constexpr int kHeaderAvatarSize = 48;
constexpr int kActionIconSize = 18;
constexpr int kMenuIconBox = 32;

// An icon centred on a rounded tile of `box` pixels.
QPixmap iconOnTile(IconKind icon, const QColor& glyph, const QColor& tile, int box, int inset, qreal radius, qreal ratio) {
    // The pixmap is sized in device pixels but painted in logical ones: a box of 48 at a ratio of
    // 2 gives 96 x 96 pixels, and the painter still works in 48 x 48.
    QPixmap picture(QSize(box, box) * ratio);
    picture.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined, and the corners outside the rounded tile are never
    // painted, so they must be cleared first.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, box, box), radius, radius);
    painter.fillPath(shape, tile);
    // The inset applies on both sides, so the avatar's glyph is 48 - 2 * 8 = 32 px and a menu
    // icon's 32 - 2 * 6 = 20 px.
    painter.drawPixmap(QPointF(inset, inset), iconPixmap(icon, glyph, box - 2 * inset, ratio));
    return picture;
}

// The avatar: the person on a muted tile while signed out, white on the primary colour while
// signed in.
QPixmap avatarPicture(bool signedIn, const ThemeColors& colors, qreal ratio) {
    return iconOnTile(IconKind::person, signedIn ? QColor(Qt::white) : colors.muted,
                      signedIn ? colors.primary : colors.inputFill, kHeaderAvatarSize, 8, 10, ratio);
}

// A menu entry's icon on a light tint of its accent colour.
QIcon menuIcon(const HomeMenuLook& look, qreal ratio) {
    return QIcon(iconOnTile(look.icon, look.accent, withOpacity(look.accent, 0.1), kMenuIconBox, 6, 8, ratio));
}

// Its tooltip and name are set with the header's other texts, in the window's language.
QToolButton* actionButton(const QString& objectName, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(kActionIconSize, kActionIconSize));
    return button;
}

}  // namespace

// The callbacks and the optional services may be empty, as each is tested before it is used. The
// action buttons start without icon or text and get them from the rebuild() at the end.
PCHomeHeader::PCHomeHeader(std::function<void()> onRefresh, std::function<void()> onQrTap, QStringList mainMenus,
                           std::function<void(const QString&)> onMenuSelected, HomeHeaderServices services,
                           QWidget* parent)
    : QWidget(parent),
      onRefresh_(std::move(onRefresh)),
      onQrTap_(std::move(onQrTap)),
      mainMenus_(std::move(mainMenus)),
      onMenuSelected_(std::move(onMenuSelected)),
      services_(std::move(services)),
      avatar_(new QToolButton(this)),
      name_(new ElidedButton(this)),
      userId_(new QLabel(this)),
      refresh_(actionButton(QStringLiteral("headerRefresh"), this)),
      qr_(actionButton(QStringLiteral("headerQr"), this)),
      more_(actionButton(QStringLiteral("headerMore"), this)),
      pending_(new QToolButton(this)) {
    setObjectName(QStringLiteral("pcHomeHeader"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    avatar_->setObjectName(QStringLiteral("headerAvatar"));
    avatar_->setAutoRaise(true);
    avatar_->setCursor(Qt::PointingHandCursor);
    avatar_->setIconSize(QSize(kHeaderAvatarSize, kHeaderAvatarSize));
    avatar_->setFixedSize(kHeaderAvatarSize + 4, kHeaderAvatarSize + 4);
    name_->setObjectName(QStringLiteral("headerName"));
    userId_->setObjectName(QStringLiteral("headerUserId"));
    if (services_.userHeadImage) {
        // The picture sits inside the button, which keeps the focus, the click and the name.
        QWidget* picture = services_.userHeadImage(kHeaderAvatarSize, avatar_);
        picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        picture->setFocusPolicy(Qt::NoFocus);
        // Centres the picture by hand because the button has no layout: it is 52 px wide, so a 48
        // px picture starts at 2.
        picture->move((avatar_->width() - kHeaderAvatarSize) / 2, (avatar_->height() - kHeaderAvatarSize) / 2);
    }
    pending_->setObjectName(QStringLiteral("headerPendingFiles"));
    pending_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    pending_->setCursor(Qt::PointingHandCursor);
    pending_->setIconSize(QSize(kActionIconSize, kActionIconSize));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);
    row->addWidget(avatar_, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(name_);
    column->addWidget(userId_);
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(2);
    actions->addWidget(refresh_);
    actions->addWidget(qr_);
    actions->addWidget(more_);
    // The stretch keeps the three actions at the leading edge and pushes the pending files button
    // to the trailing one.
    actions->addStretch(1);
    actions->addWidget(pending_);
    column->addLayout(actions);
    row->addLayout(column, 1);

    connect(avatar_, &QToolButton::clicked, this, [this] {
        if (services_.openMine) services_.openMine();
    });
    connect(name_, &ElidedButton::clicked, this, &PCHomeHeader::tapName);
    connect(refresh_, &QToolButton::clicked, this, [this] {
        if (onRefresh_) onRefresh_();
    });
    connect(qr_, &QToolButton::clicked, this, [this] {
        if (onQrTap_) onQrTap_();
    });
    connect(more_, &QToolButton::clicked, this, &PCHomeHeader::openMenu);
    connect(pending_, &QToolButton::clicked, this, [this] {
        if (services_.openPendingFiles) services_.openPendingFiles();
    });
    // The handlers ignore the value they are passed, because rebuild() reads the states and the
    // language itself.
    if (services_.user) services_.user->watch(this, [this](const UserState&) { rebuild(); });
    if (services_.pendingFiles) services_.pendingFiles->watch(this, [this](const std::vector<CrossFile>&) { rebuild(); });
    (void)Translations::of(this, [this](const Strings&) { rebuild(); });
    // Each label takes its colour when its own palette or style changes: a change of theme
    // repolishes it after the header, which would put back the colour of the theme before.
    followTheme(name_, [this] { setTextStyle(name_, 16, QFont::DemiBold, themeColors(this).onBackground); });
    followTheme(userId_, [this] { setTextStyle(userId_, 12, QFont::Normal, withOpacity(themeColors(this).onBackground, 0.6)); });
    rebuild();
}

// Without a user notifier the header behaves as signed out.
bool PCHomeHeader::signedIn() const { return services_.user && services_.user->isLogined(); }

// Sets properties on existing widgets and creates none, so it can run as often as needed. Icons
// are redrawn each time because their colours are fixed in the picture when it is made.
void PCHomeHeader::rebuild() {
    const ThemeColors colors = themeColors(this);
    const UserState user = services_.user ? services_.user->state() : UserState{};
    const bool logined = signedIn();
    const qreal ratio = devicePixelRatioF();

    const Strings& strings = t();
    // With a picture widget on top, the button gets no icon of its own, which would otherwise be
    // painted beneath the picture.
    if (!services_.userHeadImage) avatar_->setIcon(QIcon(avatarPicture(logined, colors, ratio)));
    avatar_->setAccessibleName(strings.general.avatar());
    avatar_->setAccessibleDescription(strings.general.mine());
    name_->setText(user.getShowName());
    name_->setAccessibleName(user.getShowName());
    // Signed out, the name leads to the sign-in page; signed in, to the same page as the avatar.
    name_->setAccessibleDescription(logined ? strings.general.mine() : strings.general.login());
    // A user id of 42 reads "@42". Signed out, the text still gets a value but the label is hidden
    // and gives up its row in the column.
    userId_->setVisible(logined);
    userId_->setText(QStringLiteral("@") + QString::number(user.token ? user.token->userId : 0));

    refresh_->setIcon(makeIcon(IconKind::refresh, colors.onBackground));
    qr_->setIcon(makeIcon(IconKind::qrCode, colors.onBackground));
    more_->setIcon(makeIcon(IconKind::plus, colors.onBackground));
    refresh_->setAccessibleName(strings.general.refreshConnectionStatus());
    qr_->setAccessibleName(strings.general.deviceQrTitle());
    more_->setAccessibleName(strings.general.more());
    refresh_->setToolTip(strings.general.refreshConnectionStatus());
    qr_->setToolTip(strings.homeScreens.scanOnLan());
    more_->setToolTip(strings.homeScreens.moreActions());

    // A missing notifier counts as no files: the button stays in place and shows a muted 0.
    const size_t count = services_.pendingFiles ? services_.pendingFiles->state().size() : 0;
    pendingHighlighted_ = count > 0;
    const QColor tint = pendingHighlighted_ ? colors.primary : colors.muted;
    pending_->setIcon(makeIcon(IconKind::inbox, tint));
    pending_->setText(QString::number(count));
    pending_->setToolTip(strings.general.pendingFilesBox());
    // The button shows a bare number, so its accessible name adds what is counted.
    pending_->setAccessibleName(strings.general.pendingFilesBox() + QStringLiteral(", ") +
                                strings.sendTab.selection.files(TextArg(static_cast<qint64>(count))));
    // Set on the button alone: a style sheet on the header would send it a StyleChange, and
    // changeEvent() would call rebuild() from within itself. The focused padding is 2 px smaller
    // on each side (2 to 0, 8 to 6), so a ring of that width leaves the button's size unchanged.
    pending_->setStyleSheet(
        QStringLiteral("QToolButton { color: %1; background: %2; border: none; border-radius: 8px; padding: 2px 8px; "
                       "font-weight: 600; }")
            .arg(cssColor(tint), cssColor(pendingHighlighted_ ? withOpacity(colors.primary, 0.1) : QColor(Qt::transparent))) +
        focusRingRule(QStringLiteral("QToolButton"), this) + QStringLiteral("QToolButton:focus { padding: 0px 6px; }"));
}

// Asks for the sign-in state at the moment of the tap instead of relying on what the last
// rebuild() showed.
void PCHomeHeader::tapName() {
    if (signedIn()) {
        if (services_.openMine) services_.openMine();
    } else if (services_.openLogin) {
        services_.openLogin();
    }
}

// Builds a new menu each time, so colours and pixel ratio are those of the moment. The header is
// the menu's parent although the pointer owns it: deleting the menu takes it off the parent, but a
// holder must delete or release it before the header is destroyed, or it would be deleted twice.
std::unique_ptr<QMenu> PCHomeHeader::buildMenu() {
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QStringLiteral("homeMenu"));
    const ThemeColors colors = themeColors(this);
    menu->setStyleSheet(QStringLiteral("QMenu { padding: 6px 0; } QMenu::item { min-height: %1px; padding: 0 20px 0 12px; "
                                       "font-size: %2; font-weight: 500; } QMenu::icon { padding-left: 12px; }")
                            .arg(kMenuItemHeight - 8)
                            .arg(cssFontSize(14)));
    const qreal ratio = devicePixelRatioF();

    // The menu measures its width with its own font: the entries' one, so that none is cut off.
    QFont entryFont = menu->font();
    // Size and weight repeat the style sheet's 14 and 500 (Medium), so the two places must be
    // changed together.
    entryFont.setPixelSize(14);
    entryFont.setWeight(QFont::Medium);
    menu->setFont(entryFont);
    for (const QString& text : mainMenus_) {
        QAction* action = menu->addAction(menuIcon(HomeMenus::lookOf(text, colors.primary), ratio), text);
        // The lambda keeps its own copy of the text, as it runs after this method has returned.
        // The same text is what tells the receiver which entry was picked.
        connect(action, &QAction::triggered, this, [this, text] {
            if (onMenuSelected_) onMenuSelected_(text);
        });
    }
    return menu;
}

void PCHomeHeader::openMenu() {
    std::unique_ptr<QMenu> menu = buildMenu();
    // popup() returns at once, so a menu still held by the unique_ptr would be deleted at the end
    // of this method. Ownership passes to WA_DeleteOnClose instead, which removes the menu when it
    // closes.
    QMenu* shown = menu.release();
    shown->setAttribute(Qt::WA_DeleteOnClose);
    // Below the button, from its leading edge: a right-to-left menu opens leftwards from the point.
    shown->popup(more_->mapToGlobal(QPoint(isRightToLeft() ? more_->width() : 0, more_->height())));
}

void PCHomeHeader::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The icons, the tinted avatar and the pending button's style sheet hold colours of the old
    // theme and do not follow a palette by themselves.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) rebuild();
}

// Takes the menu texts first, unlike the constructor, and passes no parent: the caller owns the
// header until a layout or another widget takes it over.
PCHomeHeader* getHomeHeader(QStringList mainMenus, std::function<void(const QString&)> onMenuSelected,
                            std::function<void()> onRefresh, std::function<void()> onQrTap,
                            HomeHeaderServices services) {
    return new PCHomeHeader(std::move(onRefresh), std::move(onQrTap), std::move(mainMenus), std::move(onMenuSelected),
                            std::move(services));
}

}  // namespace qm
