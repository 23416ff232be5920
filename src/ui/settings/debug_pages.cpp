/*
 * Builds four debug screens from one set of services: general facts, a live log, the TLS identity
 * and the list of log files. The first page opens the others through the push hook. pageColumn()
 * gives each page its scrolling column, which the other helpers and the pages fill. The log and
 * identity pages redraw when their notifier reports a change, by deleting the shown rows and
 * making new ones from its state; the log files are read once, when their page is made.
 */
#include "ui/settings/debug_pages.h"

#include "core/i18n/text_direction.h"
#include "core/i18n/translations.h"
#include "core/lan/security_notifier.h"
#include "ui/views/copyable_text.h"
#include "ui/views/responsive.h"
#include "ui/views/text_style.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {
namespace {

// A bold label above a value that a tap copies.
void addDebugEntry(QVBoxLayout* column, const QString& label, const std::optional<QString>& value, QWidget* parent) {
    column->addSpacing(20);
    auto* title = makeLeadingLabel(label, parent);
    setTextStyle(title, 14, QFont::Bold);
    column->addWidget(title);
    auto* text = new CopyableText(QString(), label, value, parent);
    // The value cannot be selected in part by mouse or keyboard.
    text->setTextInteractionFlags(Qt::NoTextInteraction);
    column->addWidget(text);
}

QPushButton* filledButton(const QString& label, std::function<void()> onTap, QWidget* parent) {
    auto* button = new QPushButton(label, parent);
    // The button is also the connection's context, so the handler is dropped together with it.
    QObject::connect(button, &QPushButton::clicked, button, std::move(onTap));
    return button;
}

// The page's scrolling column, named `name` like the page.
QVBoxLayout* pageColumn(QWidget* page, const QString& name, int maxWidth, QWidget*& body) {
    page->setAccessibleName(name);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* list = new ResponsiveListView(maxWidth, QMargins(15, 15, 15, 15), QMargins(15, 15, 15, 15), page);
    list->setListName(name);
    outer->addWidget(list);
    // Handed back through the reference parameter: callers need it as the parent of the widgets
    // they put into the returned column.
    body = new QWidget(list);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    list->addWidget(body);
    return column;
}

// Not translated.
const QString kHttpLogsTitle = QStringLiteral("HTTP Logs");

// The time of a log line: hours on the 24-hour clock, minutes and seconds.
QString logTime(const QDateTime& time) { return QLocale().toString(time.time(), QStringLiteral("HH:mm:ss")); }

}  // namespace

DebugPage::DebugPage(DebugScreenServices services, QWidget* parent) : QWidget(parent), services_(std::move(services)) {
    const Strings& strings = t();
    QWidget* body = nullptr;
    QVBoxLayout* column = pageColumn(this, strings.general.debug(), 550, body);
    // A release build: the debug flag is false.
    addDebugEntry(column, strings.general.debugMode(), QStringLiteral("false"), body);
    const QString arguments = services_.appArguments.join(u' ');
    // No arguments are passed on as a missing value, not as an empty text.
    addDebugEntry(column, strings.general.appArguments(), arguments.isEmpty() ? std::nullopt : std::optional(arguments), body);
    // qVersion() names the Qt library loaded at run time, which can differ from the one compiled
    // against.
    addDebugEntry(column, strings.general.runtimeSdk(), QString::fromLatin1(qVersion()), body);
    column->addSpacing(20);
    auto* more = makeLeadingLabel(strings.general.more(), body);
    setTextStyle(more, 14, QFont::Bold);
    column->addWidget(more);
    column->addSpacing(5);
    auto* buttons = new QGridLayout;
    buttons->setSpacing(10);
    // Wraps a page factory and a title into a click handler. The page is made at the click and
    // only when a push hook exists, so no page is left without an owner when there is none. The
    // title goes along as a function, not as a finished text.
    const auto open = [this](std::function<QWidget*()> make, std::function<QString()> title) {
        return [this, make = std::move(make), title = std::move(title)] {
            if (services_.push) services_.push(make(), title);
        };
    };
    // The two log pointers are dereferenced at the click, not while this page is built, so they
    // must be set before those buttons are used. The HTTP log gets an empty announce hook and
    // therefore no announce button.
    const std::vector<std::pair<QString, std::function<void()>>> entries{
        {strings.general.security(), open([this] { return new SecurityDebugPage(services_); }, [] { return t().general.securityDebugging(); })},
        {strings.general.discovery(), open([this] { return new LanLogPage(*services_.discoveryLogs, t().general.discoveryDebugging(), services_.announce); },
                                           [] { return t().general.discoveryDebugging(); })},
        {strings.general.httpLogs(), open([this] { return new LanLogPage(*services_.httpLogs, kHttpLogsTitle, {}); }, [] { return kHttpLogsTitle; })},
        {strings.general.appLogs(), open([this] { return new AppLogsPage(services_); }, [] { return t().general.appLogs(); })},
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        QPushButton* button = filledButton(entries[i].first, entries[i].second, body);
        button->setObjectName(QStringLiteral("more%1").arg(i));
        // Two buttons to a row: index 2 lands in row 1, column 0, and index 3 in row 1, column 1.
        buttons->addWidget(button, static_cast<int>(i / 2), static_cast<int>(i % 2));
    }
    column->addLayout(buttons);
    column->addStretch(1);
}

// The log is kept by reference and must outlive the page.
LanLogPage::LanLogPage(LanLogNotifier& log, const QString& title, std::function<void()> announce, QWidget* parent)
    : QWidget(parent), log_(log) {
    QWidget* body = nullptr;
    QVBoxLayout* column = pageColumn(this, title, 550, body);
    auto* row = new QHBoxLayout;
    row->setSpacing(20);
    // The hook is tested before it is moved into the button; after the move it must not be used
    // again.
    if (announce) row->addWidget(filledButton(t().general.announce(), std::move(announce), body));
    row->addWidget(filledButton(t().general.clear(), [&log] { log.clear(); }, body));
    row->addStretch(1);
    column->addLayout(row);
    column->addSpacing(20);
    // The log lines get a container of their own, so that showLines() can delete its children
    // without touching the buttons above.
    lines_ = new QWidget(body);
    new QVBoxLayout(lines_);
    lines_->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(lines_);
    column->addStretch(1);
    showLines();
    log_.watch(this, [this](const QList<LogEntry>&) { showLines(); });
}

QStringList LanLogPage::lines() const {
    QStringList shown;
    // The text comes from each line's accessible description, and the order is that in which
    // showLines() added the lines.
    for (const CopyableText* line : lines_->findChildren<CopyableText*>()) shown << line->accessibleDescription();
    return shown;
}

void LanLogPage::showLines() {
    // The old lines are deleted at once, not later, so lines() cannot find old and new ones
    // together. Their layout stays and drops a deleted widget by itself.
    qDeleteAll(lines_->findChildren<CopyableText*>(Qt::FindDirectChildrenOnly));
    for (const LogEntry& entry : log_.state()) {
        // The time is a markup prefix, handed over apart from the log text: five past nine and
        // three seconds gives a bold green [09:05:03].
        const QString time = QStringLiteral("<b style=\"color:#4CAF50\">[") + logTime(entry.timestamp) + QStringLiteral("] </b>");
        lines_->layout()->addWidget(new CopyableText(time, entry.log, entry.log, lines_));
    }
}

SecurityDebugPage::SecurityDebugPage(DebugScreenServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    QWidget* body = nullptr;
    QVBoxLayout* column = pageColumn(this, t().general.securityDebugging(), 700, body);
    auto* row = new QHBoxLayout;
    QPushButton* resetButton = filledButton(t().general.reset(), [this] { reset(); }, body);
    resetButton->setObjectName(QStringLiteral("reset"));
    row->addWidget(resetButton);
    row->addStretch(1);
    column->addLayout(row);
    entries_ = new QWidget(body);
    new QVBoxLayout(entries_);
    entries_->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(entries_);
    column->addStretch(1);
    showIdentity();
    // This watch is what brings a new identity onto the page; the callback in reset() does not
    // redraw anything.
    services_.security->watch(this, [this](const StoredSecurityContext&) { showIdentity(); });
}

// Relies on showIdentity() adding the certificate hash before the other values: the first value
// found is taken as the fingerprint. Without values the result is an empty string.
QString SecurityDebugPage::shownFingerprint() const {
    const auto values = entries_->findChildren<CopyableText*>();
    return values.isEmpty() ? QString() : values.first()->accessibleDescription();
}

void SecurityDebugPage::reset() {
    // No confirmation: a new identity replaces the stored one at once.
    const QPointer<SecurityDebugPage> alive(this);
    // The hooks are copied because the callback may run after the page is gone and must not read
    // its members.
    const std::function<void()> replaced = services_.identityReplaced;
    const auto toast = services_.toast;
    services_.security->reset([alive, replaced, toast](Status outcome) {
        if (outcome.ok()) {
            // Runs even when the page has been closed, since the server has to learn of the new
            // certificate either way.
            if (replaced) replaced();
        } else if (alive && toast) {
            // The toast needs the page as its anchor, so a failure after the page was closed is
            // not shown.
            toast(alive, outcome.error().message);
        }
    });
}

void SecurityDebugPage::showIdentity() {
    // Labels and values are both direct children here, so all child widgets go, not just the
    // copyable ones as in the log page.
    qDeleteAll(entries_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    // A widget accepts no second layout while it has one, so the old one must go first. Reusing it
    // would also keep its spacers: three entries of 20 pixels would add 60 pixels of blank space
    // at each redraw.
    delete entries_->layout();
    auto* column = new QVBoxLayout(entries_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const StoredSecurityContext& identity = services_.security->state();
    const Strings& strings = t();
    // The hash must stay the first entry, as shownFingerprint() depends on it.
    addDebugEntry(column, strings.general.certificateSha256(), identity.certificateHash, entries_);
    addDebugEntry(column, strings.general.certificate(), identity.certificate, entries_);
    addDebugEntry(column, strings.general.publicKey(), identity.publicKey, entries_);
}

AppLogsPage::AppLogsPage(DebugScreenServices services, QWidget* parent) : QWidget(parent), services_(std::move(services)) {
    const Strings& strings = t();
    QWidget* body = nullptr;
    QVBoxLayout* column = pageColumn(this, strings.general.appLogs(), 550, body);
    // A missing hook counts as an empty listing, not as a failure, and leaves the page blank.
    const Result<std::vector<LogFile>> files =
        services_.logFiles ? services_.logFiles() : Result<std::vector<LogFile>>(std::vector<LogFile>{});
    if (!files) {
        auto* failure = new QLabel(strings.general.logsLoadException() + isolateValue(files.error().message), body);
        failure->setAlignment(Qt::AlignCenter);
        failure->setWordWrap(true);
        column->addWidget(failure);
        column->addStretch(1);
        return;
    }
    // The listing's own order, reversed; it is not sorted otherwise.
    for (auto file = files->rbegin(); file != files->rend(); ++file) {
        auto* tile = new QWidget(body);
        tile->setObjectName(QStringLiteral("logFile"));
        auto* row = new QHBoxLayout(tile);
        row->setContentsMargins(0, 8, 0, 8);
        auto* texts = new QVBoxLayout;
        // The size follows the time directly in parentheses, without a blank between them.
        auto* title = new QLabel(file->modified + u'(' + file->size + u')', tile);
        title->setWordWrap(true);
        auto* path = new QLabel(file->path, tile);
        path->setWordWrap(true);
        // Without this the label guesses the format, and a path containing markup characters could
        // be rendered instead of shown literally.
        path->setTextFormat(Qt::PlainText);
        for (QLabel* text : {title, path}) {
            alignToLeadingEdge(text);
            texts->addWidget(text);
        }
        row->addLayout(texts, 1);
        // Name and folder are copied into the handler, because the listing ends with this
        // constructor. A path of /logs/a.txt gives the folder /logs.
        QPushButton* open = filledButton(strings.general.openFileDirectory(),
                                         [this, name = file->name, folder = QFileInfo(file->path).absolutePath()] {
                                             if (services_.openFolder) services_.openFolder(name, folder);
                                         },
                                         tile);
        // The buttons share one label; the path tells them apart for a screen reader.
        open->setAccessibleDescription(file->path);
        row->addWidget(open);
        column->addWidget(tile);
    }
    column->addStretch(1);
}

}  // namespace qm
