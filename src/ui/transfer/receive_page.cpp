/*
 * Presents one incoming offer, either files or a text message, and turns the user's answer into
 * calls on the server. The page binds itself to the session open at construction, selects all its
 * files and from then on treats any other session as none. Server changes rebuild the widgets only
 * if the session, its status or the compact layout differ; selection changes just update the count
 * and the Accept button. Accepting, declining and closing each answer the server and take the page
 * off the navigator. Accept sends the shared selection, which the options page may have changed in
 * between.
 */
#include "ui/transfer/receive_page.h"

#include "core/i18n/text_direction.h"
#include "core/i18n/translations.h"
#include "core/lan/selected_receiving_files_notifier.h"
#include "core/lan/server_notifier.h"
#include "ui/transfer/receive_options_page.h"
#include "ui/transfer/receive_session_view.h"
#include "ui/transfer/transfer_widgets.h"
#include "ui/views/activatable.h"
#include "ui/views/device_views.h"
#include "ui/views/icons.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"
#include "ui/views/toast.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QEvent>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {

// The server, selection and navigator are kept as plain pointers, so they must outlive the pages
// that use the result.
ReceivePageServices ReceivePageServices::desktop(ServerNotifier& server, SelectedReceivingFilesNotifier& selection,
                                                 ShellNavigator& navigator, std::function<void(const QString&)> openProgressPage) {
    ReceivePageServices services;
    services.server = &server;
    services.selection = &selection;
    services.navigator = &navigator;
    services.openProgressPage = std::move(openProgressPage);
    services.pickDirectory = [](QWidget* context, const QString& startFolder) -> Result<std::optional<QString>> {
        const QString folder = QFileDialog::getExistingDirectory(context, QString(), startFolder);
        // getExistingDirectory gives an empty string when the user cancels; that is passed on as a
        // success without a folder, not as an error.
        if (folder.isEmpty()) return std::optional<QString>();
        return std::optional<QString>(folder);
    };
    services.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    return services;
}

ReceivePage::ReceivePage(ReceivePageServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("receivePage"));
    layout_->setContentsMargins(0, 0, 0, 0);
    services_.server->watch(this, [this](const auto&) { onServerChanged(); });
    services_.selection->watch(this, [this](const auto&) { updateAcceptEnabled(); });
    // Must run before rebuild(): it sets the session id and the message text, and without the id
    // session() gives null and the page would say that there is no session.
    start();
    rebuild();
}

// Runs once, from the constructor, so the page never moves on to a later session. The watcher on
// the selection is already in place by then, so updateAcceptEnabled has to cope with a page that
// has no widgets yet.
void ReceivePage::start() {
    const ReceiveSessionState* session = openReceiveSession(*services_.server);
    if (!session) return;
    sessionId_ = session->sessionId;
    services_.selection->selectAll(session->files);
    messageText_ = session->message();
    messageIsLink_ = messageText_ && (messageText_->startsWith(QStringLiteral("http://")) || messageText_->startsWith(QStringLiteral("https")));
}

// Null when no session is open, and also when the open one is not the one this page was made for,
// so callers see a replaced session as none.
const ReceiveSessionState* ReceivePage::session() const {
    const ReceiveSessionState* open = openReceiveSession(*services_.server);
    return open && sessionId_ && open->sessionId == *sessionId_ ? open : nullptr;
}

// Only a message has a compact form; an offer of files keeps the full layout at any window height.
bool ReceivePage::isCompact() const { return messageText_ && window()->height() < kCompactHeight; }

// A single name stands alone, while several are numbered from 1: a.txt and b.txt give the lines
// "1: a.txt" and "2: b.txt".
QString ReceivePage::fileListText(const QStringList& fileNames) {
    if (fileNames.size() == 1) return isolateValue(fileNames.front());
    // One numbered name a line, with no separator after the last.
    QStringList lines;
    for (qsizetype i = 0; i < fileNames.size() && i < kMaxShownFiles; ++i)
        lines << QStringLiteral("%1: %2").arg(QString::number(i + 1), isolateValue(fileNames[i]));
    if (fileNames.size() >= kMaxShownFiles) lines << t().general.maxShowFilesTip();
    return lines.join(u'\n');
}

void ReceivePage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Resizes come often, so the widgets are made anew only when the compact form starts or stops
    // to apply.
    if (shape_.compact != isCompact()) rebuild();
}

// Holds the values whose change calls for new widgets, with -1 as the status when there is no
// session. A move from waiting to canceledBySender changes the shape and so swaps the buttons,
// while a new destination folder leaves it equal.
ReceivePage::Shape ReceivePage::currentShape() const {
    const ReceiveSessionState* session = this->session();
    return {session ? std::optional(session->sessionId) : std::nullopt, session ? static_cast<int>(session->status) : -1, isCompact()};
}

void ReceivePage::onServerChanged() {
    if (currentShape() != shape_) rebuild();
}

void ReceivePage::rebuild() {
    const ReceiveSessionState* session = this->session();
    shape_ = currentShape();
    if (content_) {
        // Deleted later: the tap that led here may come from one of its buttons.
        content_->hide();
        content_->deleteLater();
    }
    // These point into the old content. Each is set again only if the new content has such a
    // widget, so their users check for null.
    accept_ = nullptr;
    subtitle_ = nullptr;
    address_ = nullptr;
    if (session) {
        content_ = buildContent(*session);
        // Once a session is recorded as announced, a rebuild for a new window size does not read
        // it out again.
        announceOffer_ = session->status == SessionStatus::waiting && announcedSession_ != session->sessionId;
    } else {
        content_ = new QLabel(t().receivePage.noSession(), this);
        content_->setObjectName(QStringLiteral("noSession"));
    }
    layout_->addWidget(content_);
    // Has to come before the focus is placed, because focusFirstButton skips disabled buttons.
    updateAcceptEnabled();
    focusFirstButton();
    if (announceOffer_ && isVisible()) announceOffer();
}

// The first rebuild runs in the constructor, before the page is visible, so its announcement waits
// until here.
void ReceivePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (announceOffer_) announceOffer();
}

// The flag is cleared first, so showing the page again does not repeat the announcement. The box
// is found by the object name that buildContent gives it; the label shown without a session has no
// such child.
void ReceivePage::announceOffer() {
    announceOffer_ = false;
    if (const ReceiveSessionState* session = this->session()) announcedSession_ = session->sessionId;
    if (auto* offer = content_->findChild<QWidget*>(QStringLiteral("offer"))) announce(offer);
}

void ReceivePage::focusFirstButton() {
    // The address badge is a QToolButton, so it is not among these and does not take the first
    // focus.
    const QList<QPushButton*> buttons = content_->findChildren<QPushButton*>();
    // Laid out top to bottom, start to end: the first made is the first seen.
    QPushButton* first = nullptr;
    for (QPushButton* button : buttons) {
        // isHidden() and not isVisible(): before the page is shown none of its children is
        // visible, and no button would be found.
        if (!button->isHidden() && button->isEnabled()) {
            first = button;
            break;
        }
    }
    setFocusProxy(first);
    if (!first) return;
    // The screen's answer starts on its first button, also when a change of the session rebuilt it.
    const QWidget* focused = QApplication::focusWidget();
    // Focus that already sits on a widget of this page is left alone unless that widget is hidden.
    if (isVisible() && (!focused || !isAncestorOf(focused) || focused->isHidden())) first->setFocus(Qt::OtherFocusReason);
}

QWidget* ReceivePage::buildContent(const ReceiveSessionState& session) {
    auto* content = new QWidget(this);
    auto* outer = new QHBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget(content);
    column->setMaximumWidth(kReceiveContentWidth);
    auto* layout = new QVBoxLayout(column);
    const int vertical = isCompact() ? 20 : 30;
    layout->setContentsMargins(25, vertical, 25, vertical);
    layout->setSpacing(10);
    layout->addWidget(buildSender(session, column));
    QWidget* offer = buildOffer(session, column);
    offer->setObjectName(QStringLiteral("offer"));
    layout->addWidget(offer, 1);
    layout->addWidget(buildControls(session, column));
    outer->addWidget(column);
    return content;
}

QWidget* ReceivePage::buildSender(const ReceiveSessionState& session, QWidget* parent) {
    const Device& sender = session.sender;
    const ThemeColors colors = themeColors(this);
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (!isCompact()) {
        auto* icon = new QLabel(box);
        icon->setObjectName(QStringLiteral("senderIcon"));
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(iconPixmap(deviceIconKind(sender), colors.onBackground, 64, devicePixelRatioF()));
        column->addWidget(icon);
    }
    auto* alias = new FittedLabel(isolateValue(sender.alias), isCompact() ? 32 : 48, box);
    alias->setObjectName(QStringLiteral("senderAlias"));
    column->addWidget(alias);

    auto* badges = new QHBoxLayout;
    badges->setSpacing(10);
    badges->addStretch(1);
    // Kept so that the badge can be flipped without looking up the session. The flag for the full
    // address also lives in the page, so a rebuild keeps the form last shown.
    senderIp_ = sender.ip;
    // A button: the keyboard reaches it and Space flips it as a tap does.
    address_ = new QToolButton(box);
    address_->setObjectName(QStringLiteral("addressBadge"));
    address_->setCursor(Qt::PointingHandCursor);
    address_->setFocusPolicy(Qt::StrongFocus);
    styleBadge(address_);
    connect(address_, &QToolButton::clicked, this, &ReceivePage::flipAddress);
    showAddress();
    badges->addWidget(address_);
    if (sender.deviceModel) {
        auto* model = new QLabel(isolateValue(*sender.deviceModel), box);
        model->setObjectName(QStringLiteral("modelBadge"));
        styleBadge(model);
        badges->addWidget(model);
    }
    badges->addStretch(1);
    column->addLayout(badges);
    return box;
}

// Builds one of two forms: the file form returns early, and the rest of the method is the message
// form. Only the file form sets subtitle_, so showTickedCount leaves the subtitle of a message
// alone.
QWidget* ReceivePage::buildOffer(const ReceiveSessionState& session, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 10, 0, 0);
    column->setSpacing(10);
    auto* subtitle = new QLabel(box);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setWordWrap(true);
    if (!isCompact()) setTextStyle(subtitle, 18);
    column->addWidget(subtitle);

    if (!messageText_) {
        subtitle_ = subtitle;
        showTickedCount();
        QStringList names;
        for (const auto& [id, file] : session.files) {
            names << file.file.fileName;
            if (names.size() > kMaxShownFiles) break;  // the rest is never shown
        }
        auto* files = new QLabel(fileListText(names), box);
        files->setObjectName(QStringLiteral("fileText"));
        files->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // The names come from the sender; as plain text, markup in them is shown and not
        // interpreted.
        files->setTextFormat(Qt::PlainText);
        files->setWordWrap(true);
        files->setTextInteractionFlags(Qt::TextSelectableByMouse);
        setTextStyle(files, 15);
        auto* scroll = new QScrollArea(box);
        scroll->setObjectName(QStringLiteral("fileList"));
        scroll->setAccessibleName(t().general.files());
        scroll->setFrameShape(QFrame::NoFrame);
        // A Tab stop, so that a long list of names scrolls by keys.
        showFocusRingAround(scroll);
        scroll->setWidgetResizable(true);
        scroll->setWidget(files);
        column->addWidget(scroll, 1);
        return box;
    }

    subtitle->setText(messageIsLink_ ? t().receivePage.subTitleLink() : t().receivePage.subTitleMessage());
    // The name that stands for the offer when it is announced; the file form gets its own in
    // showTickedCount.
    box->setAccessibleName(session.sender.alias + u' ' + subtitle->text());
    auto* card = new QTextBrowser(box);
    card->setObjectName(QStringLiteral("messageCard"));
    card->setPlainText(*messageText_);
    // The card must not follow links by itself; opening goes through the button and
    // services_.openUrl.
    card->setOpenLinks(false);
    card->setFixedHeight(100);
    setTextStyle(card, 15);
    card->setFrameShape(QFrame::NoFrame);
    card->setStyleSheet(QStringLiteral("QTextBrowser { background: %1; border-radius: 10px; padding: 6px; }")
                            .arg(cssColor(themeColors(this).inputFill)));
    column->addWidget(card);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(15);
    buttons->addStretch(1);
    auto* copy = makeTransferButton(t().general.copy(), IconKind::copy, ButtonTone::plain, box);
    copy->setObjectName(QStringLiteral("copyButton"));
    connect(copy, &QPushButton::clicked, this, &ReceivePage::copyMessage);
    buttons->addWidget(copy);
    if (messageIsLink_) {
        auto* open = makeTransferButton(t().general.open(), IconKind::link, ButtonTone::primary, box);
        open->setObjectName(QStringLiteral("openButton"));
        connect(open, &QPushButton::clicked, this, &ReceivePage::openLink);
        buttons->addWidget(open);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
    return box;
}

// Picks the answers that fit. A session cancelled by the sender gets a notice and Close, for files
// and messages alike; otherwise files get Decline and Accept, and a message gets Close alone.
// accept_ stays null except with files.
QWidget* ReceivePage::buildControls(const ReceiveSessionState& session, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 10, 0, 0);
    column->setSpacing(15);
    const auto centred = [column](QWidget* widget) {
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(widget);
        row->addStretch(1);
        column->addLayout(row);
    };

    if (session.status == SessionStatus::waiting && !messageText_) {
        auto* options = makeTransferButton(t().receiveOptionsPage.title(), IconKind::settings, ButtonTone::text, box);
        options->setObjectName(QStringLiteral("optionsButton"));
        connect(options, &QPushButton::clicked, this, &ReceivePage::openOptions);
        centred(options);
    }
    if (session.status == SessionStatus::canceledBySender) {
        auto* notice = new QLabel(t().receivePage.canceled(), box);
        notice->setObjectName(QStringLiteral("canceledNotice"));
        notice->setAlignment(Qt::AlignCenter);
        setTextStyle(notice, 16, QFont::Normal, kOrange);
        column->addWidget(notice);
        auto* close = makeTransferButton(t().general.close(), IconKind::check, ButtonTone::primary, box);
        close->setObjectName(QStringLiteral("closeButton"));
        connect(close, &QPushButton::clicked, this, &ReceivePage::closeCanceled);
        centred(close);
    } else if (!messageText_) {
        auto* row = new QHBoxLayout;
        row->setSpacing(20);
        row->addStretch(1);
        auto* decline = makeTransferButton(t().general.decline(), IconKind::close, ButtonTone::error, box);
        decline->setObjectName(QStringLiteral("declineButton"));
        connect(decline, &QPushButton::clicked, this, &ReceivePage::decline);
        row->addWidget(decline);
        accept_ = makeTransferButton(t().general.accept(), IconKind::check, ButtonTone::primary, box);
        accept_->setObjectName(QStringLiteral("acceptButton"));
        connect(accept_, &QPushButton::clicked, this, &ReceivePage::accept);
        row->addWidget(accept_);
        row->addStretch(1);
        column->addLayout(row);
    } else {
        auto* close = makeTransferButton(t().general.close(), IconKind::close, ButtonTone::text, box);
        close->setObjectName(QStringLiteral("closeButton"));
        connect(close, &QPushButton::clicked, this, &ReceivePage::closeMessage);
        centred(close);
    }
    return box;
}

// With nothing selected, Accept is disabled. This runs on each selection change and also in every
// rebuild, since a newly made button starts out enabled.
void ReceivePage::updateAcceptEnabled() {
    if (accept_) accept_->setEnabled(!services_.selection->state().empty());
    showTickedCount();
}

void ReceivePage::showTickedCount() {
    const ReceiveSessionState* session = this->session();
    if (!subtitle_ || !session) return;
    // Every file is ticked while the selection still fills; after that, the ticked ones count.
    const SelectedReceivingFilesNotifier& selection = *services_.selection;
    // For an offer of 5 files this gives 5 while the selection fills, even if state() holds only 2
    // by then, and 3 once it is filled and the user has skipped two.
    const std::size_t ticked = selection.filling() ? session->files.size() : selection.state().size();
    subtitle_->setText(t().receivePage.subTitle(static_cast<int>(ticked)));
    // Who offers how many files, said as one sentence when the offer arrives.
    if (QWidget* box = subtitle_->parentWidget()) box->setAccessibleName(session->sender.alias + u' ' + subtitle_->text());
}

void ReceivePage::flipAddress() {
    fullAddressShown_ = !fullAddressShown_;
    showAddress();
}

void ReceivePage::showAddress() {
    // There is no badge while the page shows that it has no session.
    if (!address_) return;
    const QString shown = fullAddressShown_ ? senderIp_ : shortAddressBadge(senderIp_);
    address_->setText(isolateValue(shown));
    address_->setAccessibleName(shown);
}

void ReceivePage::accept() {
    const ReceiveSessionState* session = this->session();
    if (!session) return;
    // Copied first, because leaving the page and answering the server may change or end the state
    // that session points to.
    const QString sessionId = session->sessionId;
    // The page leaves first, so the progress page does not open on top of it. services_ is still
    // used below, so pop() must not delete the page at once.
    pop();
    services_.server->acceptFileRequest(services_.selection->whole());
    if (services_.openProgressPage) services_.openProgressPage(sessionId);
}

void ReceivePage::decline() {
    services_.server->declineFileRequest();
    pop();
}

// Going back is an answer too: the request is declined, not left open.
void ReceivePage::handleBack() { decline(); }

void ReceivePage::copyMessage() {
    if (messageText_) QApplication::clipboard()->setText(*messageText_);
    showToast(this, t().general.copiedToClipboard());
    accept();
}

void ReceivePage::openLink() {
    if (messageText_ && services_.openUrl) services_.openUrl(QUrl(*messageText_));
    // The text was already read from the session, so no file is asked for, and the empty selection
    // answers the request.
    services_.server->acceptFileRequest({});
    pop();
}

void ReceivePage::closeMessage() {
    // Answers with an empty selection for the same reason as openLink.
    services_.server->acceptFileRequest({});
    pop();
}

// A session cancelled by the sender is still open on the server, which is what lets the page show
// the notice; it is closed here once the user has seen it.
void ReceivePage::closeCanceled() {
    services_.server->closeSession();
    pop();
}

void ReceivePage::openOptions() {
    // The options page gets the same services, so its changes land in the very selection that
    // accept() sends.
    services_.navigator->push(new ReceiveOptionsPage(services_), t().receiveOptionsPage.title());
}

void ReceivePage::pop() { services_.navigator->pop(); }

}  // namespace qm
