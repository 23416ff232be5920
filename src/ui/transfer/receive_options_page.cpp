/*
 * Lets the user change the destination folder and the choice of files while a receive session is
 * open. Buttons and list change the server or the selection notifier, and the watchers set in the
 * constructor bring the result back to the widgets through refresh. A different session id leads
 * to rebuild, which replaces all the widgets, while other changes only renew their contents.
 * Handlers that need the session look it up afresh, since it may have ended after the widgets were
 * made.
 */
#include "ui/transfer/receive_options_page.h"

#include "core/foundation/logger.h"
#include "core/foundation/platform.h"
#include "core/i18n/text_direction.h"
#include "core/i18n/translations.h"
#include "core/lan/selected_receiving_files_notifier.h"
#include "core/lan/server_notifier.h"
#include "ui/transfer/file_name_input_dialog.h"
#include "ui/transfer/quick_actions_dialog.h"
#include "ui/transfer/receive_file_list.h"
#include "ui/transfer/receive_session_view.h"
#include "ui/transfer/transfer_widgets.h"
#include "ui/views/compact_controls.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {
namespace {

const Logger receiveOptionsPageLog(QStringLiteral("ReceiveOptionsPage"));

// The desired name of a selected file; none when it is skipped.
std::optional<QString> desiredName(const FileSelection& selection, const QString& fileId) {
    const auto it = std::find_if(selection.begin(), selection.end(), [&](const auto& entry) { return entry.first == fileId; });
    return it == selection.end() ? std::nullopt : std::optional(it->second);
}

// Puts a title and its buttons in one row, kept together at the start by the stretch at the end.
// The buttons come without a parent, and the new box takes ownership of them.
QWidget* heading(const QString& text, const std::vector<QWidget*>& buttons, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 10, 0, 0);
    row->setSpacing(6);
    auto* label = new QLabel(text, box);
    setTextStyle(label, 18, QFont::DemiBold);
    row->addWidget(label);
    for (QWidget* button : buttons) {
        button->setParent(box);
        row->addWidget(button);
    }
    row->addStretch(1);
    return box;
}

}  // namespace

ReceiveOptionsPage::ReceiveOptionsPage(ReceivePageServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("receiveOptionsPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    services_.server->watch(this, [this](const auto&) {
        const ReceiveSessionState* session = openReceiveSession(*services_.server);
        // Comparing optionals covers every case: a session that opens, ends or is replaced gives a
        // different value and rebuilds, while a change within the same session only refreshes.
        if ((session ? std::optional(session->sessionId) : std::nullopt) != sessionId_) rebuild();
        else refresh();
    });
    services_.selection->watch(this, [this](const auto&) { refresh(); });
    rebuild();
}

void ReceiveOptionsPage::rebuild() {
    const ReceiveSessionState* session = openReceiveSession(*services_.server);
    sessionId_ = session ? std::optional(session->sessionId) : std::nullopt;
    // Both point into the content about to be dropped and stay null if there is no session.
    destination_ = nullptr;
    list_ = nullptr;
    if (content_) {
        // Hidden at once so that it never shows beside the new content, but deleted later, so that
        // a widget in it whose signal is still being handled can finish.
        content_->hide();
        content_->deleteLater();
    }
    content_ = new QWidget(this);
    layout()->addWidget(content_);
    if (!session) return;  // blank without a session
    const ThemeColors colors = themeColors(this);

    auto* outer = new QHBoxLayout(content_);
    outer->setContentsMargins(15, 10, 15, 0);
    auto* column = new QWidget(content_);
    column->setMaximumWidth(kReceiveContentWidth);
    outer->addWidget(column);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    std::vector<QWidget*> destinationButtons;
    if (checkPlatformWithFileSystem()) {
        auto* edit = new CustomIconButton(makeIcon(IconKind::edit, colors.onBackground), t().receiveOptionsPage.changeDestination(),
                                          [this] { pickDestination(); });
        edit->setObjectName(QStringLiteral("destinationButton"));
        destinationButtons.push_back(edit);
    }
    layout->addWidget(heading(t().receiveOptionsPage.destination(), destinationButtons, column));
    destination_ = new QLabel(column);
    destination_->setObjectName(QStringLiteral("destination"));
    // A folder name may contain markup characters, and they must show as they are.
    destination_->setTextFormat(Qt::PlainText);
    destination_->setWordWrap(true);
    destination_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(destination_);

    auto* quick = new CustomIconButton(makeIcon(IconKind::bolt, colors.onBackground), t().dialogs.quickActions.title(), [this] { openQuickActions(); });
    quick->setObjectName(QStringLiteral("quickActionsButton"));
    auto* reset = new CustomIconButton(makeIcon(IconKind::refresh, colors.onBackground), t().general.reset(), [this] { resetSelection(); });
    reset->setObjectName(QStringLiteral("resetButton"));
    layout->addWidget(heading(t().general.files(), {quick, reset}, column));

    list_ = new ReceiveFileList(column);
    list_->setAccessibleName(t().general.files());
    // setFiles marks every file as skipped; the refresh at the end of rebuild applies the real
    // selection.
    list_->files().setFiles(offeredFiles(*session));
    connect(list_, &ReceiveFileList::toggleRequested, this, &ReceiveOptionsPage::setSelected);
    connect(list_, &ReceiveFileList::editRequested, this, &ReceiveOptionsPage::editName);
    layout->addWidget(list_, 1);
    refresh();
}

void ReceiveOptionsPage::refresh() {
    const ReceiveSessionState* session = openReceiveSession(*services_.server);
    if (!session) return;
    if (destination_)
        destination_->setText(checkPlatformWithFileSystem() ? isolateValue(session->destinationDirectory) : t().receiveOptionsPage.appDirectory());
    if (list_) list_->files().applySelection(services_.selection->state());
}

// Ignores an id that the open session does not offer. The list is not updated here: the watcher on
// the selection calls refresh, which ticks or clears the row.
void ReceiveOptionsPage::setSelected(const QString& fileId, bool select) {
    const ReceiveSessionState* session = openReceiveSession(*services_.server);
    const ReceivingFile* file = session ? session->file(fileId) : nullptr;
    if (!file) return;
    if (select) services_.selection->select(file->file);
    else services_.selection->unselect(fileId);
}

// The picker has three outcomes: an error is logged, an empty optional leaves the folder alone,
// and a folder goes to the server. That is why the result is unwrapped twice.
void ReceiveOptionsPage::pickDestination() {
    const ReceiveSessionState* session = openReceiveSession(*services_.server);
    if (!services_.pickDirectory || !session) return;
    const auto picked = services_.pickDirectory(this, session->destinationDirectory);
    if (!picked.ok()) {
        receiveOptionsPageLog.warning(QStringLiteral("Folder picker failed"), picked.error().message);
        return;
    }
    if (*picked) services_.server->setSessionDestinationDir(**picked);
}

// The dialog works on the selection itself, so no result is read here. open() returns at once, and
// the dialog deletes itself when closed.
void ReceiveOptionsPage::openQuickActions() {
    auto* dialog = new QuickActionsDialog(*services_.selection, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void ReceiveOptionsPage::resetSelection() {
    const ReceiveSessionState* session = openReceiveSession(*services_.server);
    if (!session) return;
    // The same call with which the receive screen starts, so the choice goes back to that state.
    services_.selection->selectAll(session->files);
}

void ReceiveOptionsPage::editName(const QString& fileId) {
    const ReceiveSessionState* session = openReceiveSession(*services_.server);
    const ReceivingFile* file = session ? session->file(fileId) : nullptr;
    const std::optional<QString> current = desiredName(services_.selection->whole(), fileId);
    if (!file || !current) return;
    auto* dialog = new FileNameInputDialog(file->file.fileName, *current, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The id is captured by value, as the reference may not outlive this call. The page is the
    // receiver, so the connection ends with it. The dialog can still be read, because deletion on
    // close waits for the event loop.
    connect(dialog, &QDialog::accepted, this, [this, dialog, fileId] {
        if (!dialog->result()) return;
        if (const Status renamed = services_.selection->rename(fileId, *dialog->result()); !renamed)
            receiveOptionsPageLog.warning(QStringLiteral("Rename failed"), renamed.error().message);
    });
    dialog->open();
}

}  // namespace qm
