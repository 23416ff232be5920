/*
 * Builds the about page of the settings, the more detailed page it opens and the page with a
 * licence text. Both about pages keep their own copy of one services struct and reach the rest of
 * the program mostly through its hooks, which are tested before each call, so a page also stands
 * with hooks left unset. The helpers at the top give both pages the same scrolling column and
 * identity card. Labels take their language when a page is built, whereas the titles given to
 * `push` are functions that look the text up when called.
 */
#include "ui/settings/about_pages.h"

#include "core/foundation/update_check.h"
#include "core/i18n/translations.h"
#include "ui/dialogs/app_update_dialog.h"
#include "ui/settings/entry_colors.h"
#include "ui/settings/entry_row.h"
#include "ui/settings/library_licences_page.h"
#include "ui/settings/settings_widgets.h"
#include "ui/views/card.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace qm {
namespace {

// The 80 × 80 logo: a white lightning bolt on a diagonal gradient of the primary colour.
QLabel* logoTile(QWidget* parent) {
    // At a ratio of 2 the pixmap is 160 pixels wide, yet all drawing below keeps to 80 logical
    // units. The bolt is 40 wide and starts at 20, which leaves 20 on each side.
    const qreal ratio = parent->devicePixelRatioF();
    QPixmap tile(QSize(80, 80) * ratio);
    tile.setDevicePixelRatio(ratio);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = themeColors(parent).primary;
    QLinearGradient gradient(0, 0, 80, 80);
    gradient.setColorAt(0, primary);
    gradient.setColorAt(1, withOpacity(primary, 0.8));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(QRectF(0, 0, 80, 80), 20, 20);
    painter.drawPixmap(QPointF(20, 20), iconPixmap(IconKind::bolt, Qt::white, 40, ratio));
    // Ends the painting before setPixmap() copies the tile; otherwise the painter would stay
    // active on it until the function returns.
    painter.end();
    auto* label = new QLabel(parent);
    label->setPixmap(tile);
    label->setFixedSize(80, 80);
    return label;
}

// Returns the label it was given, so a call can wrap the `new` expression.
QLabel* centred(QLabel* label) {
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// The colours are written into the style sheet here, so the chip keeps those of the theme at the
// time of the call.
QLabel* chip(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    const QColor primary = themeColors(parent).primary;
    label->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:10px;padding:3px 12px;")
                             .arg(cssColor(withOpacity(primary, 0.1)), cssColor(primary)));
    return label;
}

// Returns the card and hands out its column through `column`, so each page can append its own
// lines below the logo and name. Placing the card in the page's list is left to the caller.
QWidget* identityColumn(QWidget* parent, QVBoxLayout*& column) {
    auto* card = new Card(parent);
    column = new QVBoxLayout(card);
    column->setContentsMargins(16, 24, 16, 24);
    column->setSpacing(16);
    column->addWidget(logoTile(card), 0, Qt::AlignHCenter);
    auto* name = centred(new QLabel(QStringLiteral("Quillmoss"), card));
    setTextStyle(name, 24, QFont::Bold);
    column->addWidget(name);
    return card;
}

// The page's scrolling column; its cards keep the height their text needs.
QVBoxLayout* pageList(QWidget* page) {
    // makeSettingsScroll() sets `column` through its reference parameter, so the column may be
    // used only after that call.
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* column = nullptr;
    outer->addWidget(makeSettingsScroll(page, column));
    column->setSpacing(20);
    return column;
}

}  // namespace

// "1.2.0" and "34" give "1.2.0 (34)". Neither part is checked, so an empty build number leaves the
// empty brackets.
QString versionText(const QString& version, const QString& buildNumber) {
    return version + QStringLiteral(" (") + buildNumber + u')';
}

// Trims each line, drops blank lines at both ends and puts exactly one line break before and after
// the text; blank lines inside stay. For "A", a break and "  B", the padded text splits into three
// lines that trim to "A", "B" and an empty one. The last goes with the outer trim, and the result
// is a break, "A", a break, "B" and a break. An empty text gives two breaks.
QString aboutDescription(const QString& text) {
    const QString padding(10, u' ');
    QStringList lines = (padding + text + padding + u'\n' + padding).split(u'\n');
    for (QString& line : lines) line = line.trimmed();
    return u'\n' + lines.join(u'\n').trimmed() + u'\n';
}

AboutSettingsPage::AboutSettingsPage(AboutScreenServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    // `services` has been moved from by now, so everything below has to read `services_`.
    const Strings& strings = t();
    setAccessibleName(strings.general.about());
    QVBoxLayout* list = pageList(this);

    QVBoxLayout* identity = nullptr;
    QWidget* card = identityColumn(this, identity);
    identity->addWidget(chip(strings.general.officialVersion(), card), 0, Qt::AlignHCenter);
    // With no version the line is left out altogether, and version_ gets no label.
    if (!services_.version.isEmpty()) {
        version_ = centred(new QLabel(strings.settingsScreens.about.version(services_.version), card));
        identity->addWidget(version_);
    }
    // The year of today, so the footer follows the calendar without a new build.
    const int year = services_.currentYear ? services_.currentYear() : 0;
    // The year 2031 and an owner called "Owner" give "© 2031 Owner"; without an owner name the
    // text ends after the year, with no trailing space.
    QString footerText = QStringLiteral("© ") + QString::number(year);
    if (services_.ownerName && !services_.ownerName->isEmpty()) footerText += u' ' + *services_.ownerName;
    footer_ = centred(new QLabel(footerText, card));
    setTextStyle(footer_, 12, QFont::Normal, withOpacity(themeColors(this).onBackground, 0.6));
    identity->addWidget(footer_);
    list->addWidget(card);

    auto* links = new Card(this);
    auto* rows = new QVBoxLayout(links);
    rows->setContentsMargins(16, 16, 16, 16);
    rows->setSpacing(12);
    // Turns a hook that may be empty into a handler that can always be called. The inner lambda
    // keeps its own copy of the hook, since the reference parameter does not outlive this call.
    const auto call = [](const std::function<void()>& hook) {
        return [hook] {
            if (hook) hook();
        };
    };
    rows->addWidget(new EntryRow(IconKind::info, kEntryBlue, strings.general.privacyPolicy(), strings.settingsScreens.about.privacyHint(),
                                 call(services_.openPrivacy), links));
    rows->addWidget(new EntryRow(IconKind::text, kEntryGreen, strings.general.userAgreement(), strings.settingsScreens.about.agreementHint(),
                                 call(services_.openUserAgreement), links));
    rows->addWidget(new EntryRow(IconKind::info, kEntryOrange, strings.general.aboutQuillmoss(),
                                 strings.settingsScreens.about.aboutHint(),
                                 [this] {
                                     // The new page has no parent, so it is created only when
                                     // there is a `push` to receive it. It gets a copy of the
                                     // services and can open further pages by the same hook.
                                     if (services_.push) services_.push(new AboutPage(services_), [] { return t().aboutPage.title(); });
                                 },
                                 links));
    auto* update = new EntryRow(IconKind::refresh, kEntryPurple, strings.general.checkUpdate(), strings.settingsScreens.about.checkUpdateHint(),
                                [this] { checkUpdate(); }, links);
    update->setObjectName(QStringLiteral("checkUpdate"));
    rows->addWidget(update);
    auto* history = new EntryRow(IconKind::web, kEntryTeal, strings.general.updateLog(), strings.settingsScreens.about.historyHint(),
                                 [this] {
                                     if (!services_.openUrl) return;
                                     QUrl page = services_.webSite;
                                     // setPath() replaces whatever path the site's address has and
                                     // keeps its scheme and host; it works on a copy, so
                                     // services_.webSite stays as it was.
                                     page.setPath(QStringLiteral("/history.html"));
                                     services_.openUrl(page);
                                 },
                                 links);
    history->setObjectName(QStringLiteral("changelog"));
    // Without a site there is no page to open, so the row is hidden; its handler therefore tests
    // only the hook.
    history->setVisible(!services_.webSite.isEmpty());
    rows->addWidget(history);
    list->addWidget(links);
    // Takes up the spare height, so the cards stay together at the top of a tall window.
    list->addStretch(1);
}

// The button is returned without a parent, and the caller has to give it a place. The connection
// names this page as its context, so if the button outlives the page, a click no longer reaches
// the deleted services.
QWidget* AboutSettingsPage::makeBarAction() {
    auto* button = new QPushButton(t().general.appLogs());
    button->setFlat(true);
    button->setObjectName(QStringLiteral("appLogs"));
    connect(button, &QPushButton::clicked, this, [this] {
        if (services_.openAppLogs) services_.openAppLogs();
    });
    return button;
}

void AboutSettingsPage::checkUpdate() {
    const auto toast = [this](const QString& text) {
        if (services_.toast) services_.toast(this, text);
    };
    // The callback borrows the local `toast` by reference, so it may run only before checkUpdate()
    // returns. The dialog's actions below get their own copy, which can be called later.
    checkAppUpdate(true, [&toast] { toast(t().settingsScreens.about.noAutoUpdate()); });
    // Linux has no update framework and has said so already; it never claims to be up to date.
    AppUpdateDialog::Actions actions;
    actions.openUrl = services_.openUrl;
    actions.showToast = toast;
    // Without an update notifier the dialog gets no state and has only the platform to go by.
    showUpdateDialog(this, services_.appUpdate ? services_.appUpdate->state() : std::nullopt, services_.platform,
                     std::move(actions));
}

AboutPage::AboutPage(AboutScreenServices services, QWidget* parent) : QWidget(parent), services_(std::move(services)) {
    const Strings& strings = t();
    setAccessibleName(strings.aboutPage.title());
    QVBoxLayout* list = pageList(this);

    QVBoxLayout* identity = nullptr;
    QWidget* card = identityColumn(this, identity);
    // The button shows just the host to stay short; its accessible name carries the full address,
    // which is also what a click opens.
    auto* site = new QPushButton(services_.webSite.host(), card);
    site->setFlat(true);
    site->setCursor(Qt::PointingHandCursor);
    site->setObjectName(QStringLiteral("webSite"));
    site->setAccessibleName(services_.webSite.toString());
    site->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border-radius:10px;padding:4px 12px;}")
                            .arg(cssColor(withOpacity(themeColors(this).primary, 0.1)), cssColor(themeColors(this).primary)));
    connect(site, &QPushButton::clicked, this, [this] {
        if (services_.openUrl) services_.openUrl(services_.webSite);
    });
    identity->addWidget(site, 0, Qt::AlignHCenter);
    site->setVisible(!services_.webSite.isEmpty());
    list->addWidget(card);

    // Made once per process: it keeps the language of its first showing until a restart.
    static const QString body = aboutDescription(strings.general.aboutQuillmossDesc());
    QWidget* description = makeHeaderedCard(IconKind::info, strings.settingsScreens.about.aboutTitle(), this);
    description_ = makeLeadingLabel(body, description);
    description_->setWordWrap(true);
    // Plain text keeps the line breaks that aboutDescription() put in; as rich text they would
    // collapse into spaces.
    description_->setTextFormat(Qt::PlainText);
    setTextStyle(description_, 14, QFont::Normal, withOpacity(themeColors(this).onBackground, 0.8));
    // Being a child of the card does not place the label; it has to join the layout that
    // makeHeaderedCard() created.
    description->layout()->addWidget(description_);
    list->addWidget(description);

    QWidget* links = makeHeaderedCard(IconKind::link, strings.settingsScreens.about.links(), this);
    // Naming the row here is what lets it be found by name afterwards.
    const auto addLink = [links](const QString& name, EntryRow* row) {
        row->setObjectName(name);
        links->layout()->addWidget(row);
    };
    addLink(QStringLiteral("homepage"), new EntryRow(IconKind::web, kEntryBlue, strings.general.homepage(), strings.settingsScreens.about.homepageHint(),
                                                     [this] {
                                                         if (services_.openUrl) services_.openUrl(services_.homePage);
                                                     },
                                                     links));
    // Has to follow addLink(): the result is used without a null test, and the row is found only
    // once it has its name.
    links->findChild<EntryRow*>(QStringLiteral("homepage"))->setVisible(!services_.homePage.isEmpty());
    addLink(QStringLiteral("license"), new EntryRow(IconKind::text, kEntryGreen, strings.general.license(), strings.settingsScreens.about.licenseHint(),
                                                    [this] {
                                                        // As with the about page, the page is created only
                                                        // when `push` is there to receive it.
                                                        if (services_.push) services_.push(new LibraryLicencesPage(), [] { return t().general.license(); });
                                                    },
                                                    links));
    addLink(QStringLiteral("parcelnetLicense"),
            new EntryRow(IconKind::copy, kEntryOrange, strings.general.parcelnetLicense(), strings.settingsScreens.about.parcelnetLicenseHint(),
                         [this] {
                             if (services_.push) services_.push(new ParcelnetLicense(), [] { return t().general.parcelnetLicense(); });
                         },
                         links));
    addLink(QStringLiteral("debug"), new EntryRow(IconKind::terminal, kEntryPurple, strings.general.debug(), strings.settingsScreens.about.debugHint(),
                                                  [this] {
                                                      if (services_.openDebug) services_.openDebug();
                                                  },
                                                  links));
    list->addWidget(links);
    list->addStretch(1);
}

ParcelnetLicense::ParcelnetLicense(const QString& path, QWidget* parent)
    : MarkdownView(path, t().general.parcelnetLicense(), 14, parent) {
    setObjectName(QStringLiteral("parcelnetLicense"));
    // The margin belongs to the document, so it scrolls with the text instead of framing the view.
    // The base class is fully constructed at this point, so browser() can be used.
    browser()->document()->setDocumentMargin(15);
}

}  // namespace qm
