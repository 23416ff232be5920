/*
 * Binds the server controls and the three network settings to their notifiers. The constructor
 * builds the widgets, fills the two text fields from the stored settings and then connects them,
 * so that edits go straight into the settings notifier. Changes come back through two watchers,
 * which both call refresh, the one place that derives badge, buttons, warnings and banner from the
 * current state. refresh leaves the text fields alone, so typing is not disturbed; after
 * construction only restartServer writes to one of them, the port.
 */
#include "ui/settings/network_settings_page.h"

#include "core/i18n/translations.h"
#include "core/lan/server_notifier.h"
#include "core/settings/settings_notifier.h"
#include "ui/settings/entry_colors.h"
#include "ui/settings/settings_widgets.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"
#include "ui/views/toggle_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

QToolButton* serverButton(IconKind icon, const QColor& color, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(makeIcon(icon, color));
    button->setIconSize({18, 18});
    button->setFixedSize(32, 32);
    // The button shows only an icon, so its name has to serve both as tooltip and as the text for
    // screen readers.
    button->setToolTip(name);
    button->setAccessibleName(name);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setCursor(Qt::PointingHandCursor);
    // The style sheet replaces the native button look, so the focus mark has to be defined here as
    // well.
    button->setStyleSheet(QStringLiteral("QToolButton{background:%1;border-radius:6px;}QToolButton:focus{border:2px solid %2;}")
                              .arg(cssColor(withOpacity(color, 0.12)), cssColor(color)));
    return button;
}

// An orange line with an info icon under a field whose value is not the usual one.
QWidget* warningLine(const QString& text, QWidget* parent) {
    // Icon and text sit in one widget so that refresh shows or hides both with a single setVisible
    // call.
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(16, 0, 16, 6);
    row->setSpacing(6);
    auto* icon = new QLabel(line);
    icon->setPixmap(iconPixmap(IconKind::info, kEntryOrange, 14, parent->devicePixelRatioF()));
    auto* label = makeLeadingLabel(text, line);
    label->setWordWrap(true);
    setTextStyle(label, 12, QFont::Normal, kEntryOrange);
    row->addWidget(icon);
    row->addWidget(label, 1);
    return line;
}

QLineEdit* settingField(const QString& name, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setFixedHeight(32);
    field->setMinimumWidth(90);
    field->setMaximumWidth(160);
    field->setAccessibleName(name);
    return field;
}

}  // namespace

NetworkSettingsPage::NetworkSettingsPage(SettingsScreenServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    const Strings& strings = t();
    const auto& network = strings.settingsScreens.network;
    setAccessibleName(strings.general.networkSettings());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* column = nullptr;
    outer->addWidget(makeSettingsScroll(this, column));
    QWidget* body = column->parentWidget();
    column->addWidget(makeLeadLine(network.lead(), body));

    auto* serverSection = new SettingsSection(IconKind::server, network.serverStatus(), body);
    auto* serverRow = new QWidget(serverSection);
    auto* row = new QHBoxLayout(serverRow);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);
    statusBadge_ = new QLabel(serverRow);
    statusBadge_->setFixedSize(36, 36);
    statusBadge_->setAlignment(Qt::AlignCenter);
    auto* texts = new QVBoxLayout;
    auto* title = makeLeadingLabel(network.server(), serverRow);
    setTextStyle(title, 14, QFont::Medium);
    status_ = makeLeadingLabel(QString(), serverRow);
    setTextStyle(status_, 12, QFont::Normal, withOpacity(themeColors(this).onBackground, 0.6));
    texts->addWidget(title);
    texts->addWidget(status_);
    // All three buttons are created and laid out once; refresh then shows either restart and stop,
    // or start alone.
    restart_ = serverButton(IconKind::refresh, kEntryBlue, strings.settingsScreens.restartServer(), serverRow);
    stop_ = serverButton(IconKind::close, kEntryRed, strings.settingsScreens.stopServer(), serverRow);
    start_ = serverButton(IconKind::arrowForward, kEntryGreen, strings.settingsScreens.startServer(), serverRow);
    row->addWidget(statusBadge_);
    row->addLayout(texts, 1);
    row->addWidget(restart_);
    row->addWidget(stop_);
    row->addWidget(start_);
    serverSection->addTile(serverRow);
    column->addWidget(serverSection);

    auto* networkSection = new SettingsSection(IconKind::link, network.configuration(), body);
    port_ = settingField(strings.general.port(), networkSection);
    port_->setObjectName(QStringLiteral("portField"));
    auto* portTile = new SettingTile(std::nullopt, {}, strings.general.port(), network.portHint(), port_, networkSection);
    // Only the field inside takes the focus, so Tab does not stop at the tile and then again at
    // the field.
    portTile->setFocusPolicy(Qt::NoFocus);
    networkSection->addTile(portTile);
    portWarning_ = warningLine(network.portWarning(), networkSection);
    networkSection->addTile(portWarning_);
    SettingTile* httpsTile = makeSwitchTile(QStringLiteral("https"), strings.settingsScreens.https(), network.httpsHint(),
                                            services_.settings->state().https, [this](bool on) { changeHttps(on); }, networkSection);
    https_ = switchOf(httpsTile);
    https_->setAccessibleName(strings.settingsScreens.https());
    networkSection->addTile(httpsTile);
    multicast_ = settingField(strings.settingsScreens.multicastGroup(), networkSection);
    multicast_->setObjectName(QStringLiteral("multicastField"));
    auto* multicastTile = new SettingTile(std::nullopt, {}, strings.settingsScreens.multicastGroup(), network.multicastHint(), multicast_, networkSection);
    multicastTile->setFocusPolicy(Qt::NoFocus);
    networkSection->addTile(multicastTile);
    multicastWarning_ = warningLine(network.multicastWarning(), networkSection);
    networkSection->addTile(multicastWarning_);
    column->addWidget(networkSection);

    banner_ = new QWidget(body);
    banner_->setObjectName(QStringLiteral("restartBanner"));
    banner_->setAttribute(Qt::WA_StyledBackground);
    // The #restartBanner selector keeps border and fill off the icon and the label inside.
    banner_->setStyleSheet(QStringLiteral("#restartBanner{border:1px solid %1;border-radius:8px;background:%2;}")
                               .arg(cssColor(kEntryOrange), cssColor(withOpacity(kEntryOrange, 0.08))));
    auto* bannerRow = new QHBoxLayout(banner_);
    bannerRow->setContentsMargins(12, 10, 12, 10);
    auto* bannerIcon = new QLabel(banner_);
    bannerIcon->setPixmap(iconPixmap(IconKind::error, kEntryOrange, 20, devicePixelRatioF()));
    auto* bannerText = makeLeadingLabel(strings.settingsTab.network.needRestart(), banner_);
    bannerText->setWordWrap(true);
    setTextStyle(bannerText, 14, QFont::Medium, kEntryOrange);
    bannerRow->addWidget(bannerIcon);
    bannerRow->addWidget(bannerText, 1);
    column->addWidget(banner_);
    column->addStretch(1);

    const SettingsState& settings = services_.settings->state();
    // setText does not emit textEdited, so filling the fields from code is not mistaken for
    // typing. That also holds for restartServer, which sets the port field while the connection is
    // live.
    port_->setText(QString::number(settings.port));
    multicast_->setText(settings.multicastGroup);
    // Every keystroke that yields a value stores it; nothing is debounced.
    connect(port_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Typing 8080 into an empty field passes on 8, 80, 808 and 8080 in turn. An empty field or
        // "80a" fails toInt, so setPort is not called and the stored port stays as it was.
        bool isNumber = false;
        const int port = text.toInt(&isNumber);
        if (isNumber) (void)services_.settings->setPort(port);
    });
    connect(multicast_, &QLineEdit::textEdited, this,
            [this](const QString& text) { (void)services_.settings->setMulticastGroup(text); });
    connect(restart_, &QAbstractButton::clicked, this, &NetworkSettingsPage::restartServer);
    // The click changes no widget itself: buttons and status follow when the server notifier
    // reports its new state and refresh runs.
    connect(stop_, &QAbstractButton::clicked, this, [this] {
        if (services_.server) services_.server->stopServer();
    });
    connect(start_, &QAbstractButton::clicked, this, &NetworkSettingsPage::startServer);
    services_.settings->watch(this, [this](const SettingsState&) { refresh(); });
    if (services_.server) services_.server->watch(this, [this](const auto&) { refresh(); });
    refresh();
}

void NetworkSettingsPage::refresh() {
    const SettingsState& settings = services_.settings->state();
    // With no server notifier the page treats the server as stopped: offline status and a start
    // button, whose handler then returns at once.
    const std::optional<ServerState> running = services_.server ? services_.server->state() : std::nullopt;
    const QColor mark = running ? kEntryGreen : QColor(0x9E, 0x9E, 0x9E);
    statusBadge_->setPixmap(iconPixmap(running ? IconKind::checkCircle : IconKind::close, mark, 20, devicePixelRatioF()));
    statusBadge_->setStyleSheet(QStringLiteral("background:%1;border-radius:8px;").arg(cssColor(withOpacity(mark, 0.15))));
    status_->setText(running ? t().settingsScreens.network.running() : t().general.offline());
    restart_->setVisible(running.has_value());
    stop_->setVisible(running.has_value());
    start_->setVisible(!running);
    portWarning_->setVisible(settings.port != kStandardPort);
    multicastWarning_->setVisible(settings.multicastGroup != QLatin1String(kStandardMulticastGroup));
    https_->setChecked(settings.https);
    // Compares the running server with the stored values. Running on 53317 with 53318 stored shows
    // the banner; typing 53317 again hides it without a restart, provided the HTTPS flags agree.
    // With no server running there is nothing to compare and the banner stays hidden.
    banner_->setVisible(running && (running->port != settings.port || running->https != settings.https));
}

void NetworkSettingsPage::changeHttps(bool on) {
    // Read before setHttps, because afterwards the state may already hold the new value. The
    // notice needs a stored change from on to off; storing off over off shows nothing.
    const bool wasOn = services_.settings->state().https;
    if (!services_.settings->setHttps(on).ok()) return;
    if (wasOn && !on && services_.showEncryptionDisabledNotice) services_.showEncryptionDisabledNotice(this);
}

void NetworkSettingsPage::restartServer() {
    if (!services_.server) return;
    // A copy rather than a reference, so the values read here cannot shift while the restart runs.
    const SettingsState settings = services_.settings->state();
    const QString alias = services_.ownAlias ? services_.ownAlias() : settings.alias;
    // There are three outcomes: an error goes to the snackbar, a success without a state leaves
    // field and settings as they are, and a success with a state hands its port to both. If 53317
    // was asked for and the server runs on 53318, both are set to 53318, so that the port no
    // longer calls for the banner.
    const Result<std::optional<ServerState>> restarted = services_.server->restartServer(alias, settings.port, settings.https);
    if (!restarted) {
        if (services_.snackbar) services_.snackbar(this, restarted.error().message);
        return;
    }
    if (!*restarted) return;
    // The server may have come up on another port than the stored one: bring both in line.
    port_->setText(QString::number((*restarted)->port));
    (void)services_.settings->setPort((*restarted)->port);
}

// Takes no alias or port from the page, unlike restartServer. A failure is shown if there is a
// snackbar hook; a success shows nothing here, since the status line changes through the server
// watcher.
void NetworkSettingsPage::startServer() {
    if (!services_.server) return;
    const Result<std::optional<ServerState>> started = services_.server->startServerFromSettings();
    if (!started && services_.snackbar) services_.snackbar(this, started.error().message);
}

}  // namespace qm
