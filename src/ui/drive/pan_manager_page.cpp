/*
 * Shows one drive, either as a password form or as a browser with transfers, file pickers and a
 * box of files waiting to be sent. rebuild() decides between the two from the password stored in
 * the drive list and swaps the whole view when that password changes. Unlocking therefore just
 * tests and stores a password, and the watcher on the list brings the page back to rebuild(). The
 * pending files have a watcher of their own, which redraws the send box through refreshPending().
 * The pointers to view widgets are valid for the current view alone and are reset before each
 * swap.
 */
#include "ui/drive/pan_manager_page.h"

#include "core/drive/pan_select_notifier.h"
#include "core/drive/pan_state_notifier.h"
#include "core/drive/pan_upload_plan.h"
#include "core/foundation/format_utils.h"
#include "core/i18n/failure_in_words.h"
#include "core/i18n/text_direction.h"
#include "core/i18n/translations.h"
#include "core/foundation/file_type.h"
#include "ui/dialogs/notice_dialog.h"
#include "ui/drive/drive_widgets.h"
#include "ui/drive/pan_manager_controller_widget.h"
#include "ui/drive/pan_manager_widget.h"
#include "ui/drive/pan_ops.h"
#include "ui/drive/pan_upload_manager_widget.h"
#include "ui/views/card.h"
#include "ui/views/elided_label.h"
#include "ui/views/icons.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"
#include "ui/views/thumbnails.h"
#include "ui/views/toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

// Without a default case, compilers can warn when a new option is not handled. Plain files and the
// clipboard leave the switch and share the file icon.
IconKind pickerIcon(FilePickerOption option) {
    switch (option) {
        case FilePickerOption::folder: return IconKind::folder;
        case FilePickerOption::text: return IconKind::text;
        case FilePickerOption::media: return IconKind::image;
        case FilePickerOption::mediaOfVideo: return IconKind::video;
        case FilePickerOption::app: return IconKind::apk;
        case FilePickerOption::file:
        case FilePickerOption::clipboard: break;
    }
    return IconKind::file;
}

}  // namespace

// body_ is made with the page as parent, which installs it as the page's layout; it holds one view
// at a time. The first rebuild() comes last, when layout and watchers are in place.
PanManagerPage::PanManagerPage(DriveScreenServices services, UserPanInfoRef drive, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), drive_(std::move(drive)), body_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("panManagerPage"));
    body_->setContentsMargins(0, 0, 0, 0);
    services_.drives->watch(this, [this](const PanList&) { rebuild(); });
    if (services_.pendingFiles) services_.pendingFiles->watch(this, [this](const std::vector<CrossFile>&) { refreshPending(); });
    rebuild();
}

// Takes the password as an argument, so lockPan() can try one that is not stored yet. A drive
// without an address gives no client.
std::optional<WebDavClient> PanManagerPage::getWebDavClient(const QString& password) const {
    const std::optional<QString> url = drive_->effectiveServerUrl();
    if (!url) return std::nullopt;
    const DriveConnections& connections = services_.drives->connections();
    return WebDavClient({drive_->uuid, *url, drive_->account, password}, connections.engine, connections.schemes);
}

void PanManagerPage::rebuild() {
    const UserPanStateRef entry = services_.drives->getPanSate(drive_->uuid);
    // The page counts as locked if the list has no entry for the drive, the entry has no password
    // or the drive has no address.
    const std::optional<WebDavClient> client =
        entry && entry->pass ? getWebDavClient(*entry->pass) : std::optional<WebDavClient>();
    const bool locked = !client;
    // The password stands for the client: a new one makes the key differ, and the view is rebuilt
    // with a client that uses it.
    const QString key = client ? *entry->pass : QString();
    // Each change of the drive list ends up here, also those of other drives. Stopping when
    // nothing relevant changed keeps a half-typed password and the browser's state. built_ lets
    // the very first call through, whatever the other two values are.
    if (built_ && locked == locked_ && key == clientKey_) return;
    built_ = true;
    locked_ = locked;
    clientKey_ = key;
    // These point into the view that is about to go. They are cleared first because lockPan(), its
    // answer and refreshPending() use null to tell that a widget is not there.
    password_ = nullptr;
    unlock_ = nullptr;
    send_ = nullptr;
    sendBox_ = nullptr;
    pendingRow_ = nullptr;
    clearLayout(body_);
    // client is dereferenced in the unlocked case alone, where it has a value.
    body_->addWidget(locked ? lockedView() : unlockedView(*client));
}

// Builds the password form and sets password_ and unlock_, which lockPan() reads. The caller adds
// the returned view to the layout.
QWidget* PanManagerPage::lockedView() {
    const Strings& strings = t();
    const ThemeColors colors = themeColors(this);
    auto* view = new QWidget(this);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(16, 8, 16, 16);
    auto* bar = new QHBoxLayout;
    auto* title = makeLeadingLabel(drive_->pan.name, view);
    setTextStyle(title, 16, QFont::DemiBold);
    bar->addWidget(title, 1);
    bar->addWidget(makeDriveIconButton(IconKind::settings, colors.primary, strings.general.settings(),
                                       [this] { createOrEditPanDialog(services_, *drive_); }, view));
    column->addLayout(bar);
    column->addStretch(1);

    auto* lockCard = new Card(view);
    auto* lockColumn = new QVBoxLayout(lockCard);
    lockColumn->setContentsMargins(16, 16, 16, 16);
    auto* lock = new QLabel(lockCard);
    lock->setPixmap(iconPixmap(IconKind::cloud, colors.primary, 40, devicePixelRatioF()));
    lock->setAlignment(Qt::AlignCenter);
    auto* ask = new QLabel(strings.general.enterPanPassword(), lockCard);
    ask->setAlignment(Qt::AlignCenter);
    ask->setWordWrap(true);
    setTextStyle(ask, 15, QFont::DemiBold);
    auto* account = new QLabel(drive_->account, lockCard);
    account->setAlignment(Qt::AlignCenter);
    setTextStyle(account, 12, QFont::Normal, colors.muted);
    lockColumn->addWidget(lock);
    lockColumn->addWidget(ask);
    lockColumn->addWidget(account);
    column->addWidget(lockCard);

    auto* formCard = new Card(view);
    auto* form = new QVBoxLayout(formCard);
    form->setContentsMargins(16, 16, 16, 16);
    auto* label = new QLabel(strings.general.enterPassword(), formCard);
    password_ = new QLineEdit(formCard);
    password_->setObjectName(QStringLiteral("panPassword"));
    password_->setEchoMode(QLineEdit::Password);
    password_->setPlaceholderText(strings.general.enterPassword());
    password_->setAccessibleName(strings.general.enterPassword());
    password_->setMaximumWidth(300);
    label->setBuddy(password_);
    auto* note = new QLabel(strings.general.passwordLocalOnly(), formCard);
    note->setWordWrap(true);
    setTextStyle(note, 11, QFont::Normal, colors.muted);
    unlock_ = makeFilledButton(strings.general.unlock(), formCard);
    unlock_->setObjectName(QStringLiteral("unlockButton"));
    unlock_->setAccessibleName(strings.general.unlock());
    connect(unlock_, &QPushButton::clicked, this, &PanManagerPage::lockPan);
    // Return in the field does the same as the button, so lockPan() has to guard itself against a
    // second start.
    connect(password_, &QLineEdit::returnPressed, this, &PanManagerPage::lockPan);
    form->addWidget(label);
    form->addWidget(password_, 0, Qt::AlignHCenter);
    form->addWidget(note);
    form->addWidget(unlock_);
    column->addWidget(formCard);
    column->addStretch(2);
    return view;
}

// Builds the browser from top to bottom: title bar, loading line, folder bar, file list, pickers
// and send box. Handlers that need the client keep a copy, because the reference passed in ends
// with rebuild().
QWidget* PanManagerPage::unlockedView(const WebDavClient& client) {
    const Strings& strings = t();
    const ThemeColors colors = themeColors(this);
    auto* view = new QWidget(this);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(2);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 0, 8, 0);
    auto* title = makeLeadingLabel(drive_->customName.isEmpty() ? drive_->pan.name : drive_->customName, view);
    setTextStyle(title, 16, QFont::DemiBold);
    bar->addWidget(title, 1);
    const auto transfers = [this, client](SelectSegmentInfo kind) {
        showPanUploadManagerDialog(this, services_, client, kind);
    };
    bar->addWidget(makeDriveIconButton(IconKind::arrowForward, colors.primary, strings.driveScreens.uploadManager(),
                                       [transfers] { transfers(SelectSegmentInfo::upload); }, view));
    bar->addWidget(makeDriveIconButton(IconKind::download, colors.primary, strings.driveScreens.downloadManager(),
                                       [transfers] { transfers(SelectSegmentInfo::download); }, view));
    bar->addWidget(makeDriveIconButton(IconKind::settings, colors.primary, strings.general.settings(), [this] {
        // Read on the click, so the dialog gets the drive as the list has it now. The copy from
        // the constructor serves if the entry is gone.
        const UserPanStateRef entry = services_.drives->getPanSate(drive_->uuid);
        createOrEditPanDialog(services_, entry ? *entry->data : *drive_);
    }, view));
    column->addLayout(bar);
    // services_.loading is dereferenced without a check, so the owner has to supply it before a
    // drive can be shown unlocked.
    column->addWidget(new PanLoadingWidget(*services_.loading, drive_->uuid, view));
    // A copy of the services gets its own showTransfers, so the folder bar and the file list open
    // this page's transfer dialog while services_ stays unchanged. The bool picks the list: true
    // for uploads, false for downloads.
    DriveScreenServices browsing = services_;
    browsing.showTransfers = [this](QWidget* context, const WebDavClient& shown, bool uploads) {
        showPanUploadManagerDialog(context, services_, shown, uploads ? SelectSegmentInfo::upload : SelectSegmentInfo::download);
    };
    column->addWidget(new PanManagerControllerWidget(browsing, client, view));
    // The stretch of 1 gives the file list the height that the other parts leave over.
    column->addWidget(new PanManagerWidget(browsing, client, view), 1);

    auto* pickers = new QHBoxLayout;
    pickers->setContentsMargins(12, 0, 12, 0);
    // One button for each source the platform offers; the option is copied into its handler.
    // Without a pickFiles service a click does nothing.
    for (const FilePickerOption option : getOptionsForPlatform(false)) {
        pickers->addWidget(makeDriveIconButton(pickerIcon(option), colors.primary, label(option), [this, option] {
            if (services_.pickFiles) services_.pickFiles(this, option);
        }, view));
    }
    pickers->addStretch(1);
    column->addLayout(pickers);
    // sendBox() sets pendingRow_ and its result sets sendBox_. refreshPending() needs both and
    // returns early without them, so it has to come after.
    sendBox_ = sendBox(client);
    column->addWidget(sendBox_);
    refreshPending();
    return view;
}

// Builds the strip of waiting files and the row of actions below it. The strip starts empty, and
// refreshPending() fills it and decides whether the box is visible.
QWidget* PanManagerPage::sendBox(const WebDavClient& client) {
    const Strings& strings = t();
    const ThemeColors colors = themeColors(this);
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("sendBox"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 4, 12, 4);
    auto* strip = new QScrollArea(box);
    strip->setAccessibleName(strings.general.pendingFilesBox());
    strip->setWidgetResizable(true);
    strip->setFrameShape(QFrame::NoFrame);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setFixedHeight(90);
    auto* host = new QWidget(strip);
    auto* hostRow = new QHBoxLayout(host);
    hostRow->setContentsMargins(0, 0, 0, 0);
    // The files sit in an inner row, so that clearing it does not remove the stretch after it.
    pendingRow_ = new QHBoxLayout;
    hostRow->addLayout(pendingRow_);
    hostRow->addStretch(1);
    strip->setWidget(host);
    column->addWidget(strip);
    auto* actions = new QHBoxLayout;
    actions->addWidget(makeDriveIconButton(IconKind::web, colors.primary, strings.general.webShare(), [this] {
        if (services_.openWebShare) services_.openWebShare();
    }, box));
    actions->addWidget(makeDriveIconButton(IconKind::edit, colors.primary, strings.general.edit(), [this] {
        if (services_.openPendingFiles) services_.openPendingFiles();
    }, box));
    actions->addWidget(makeDriveIconButton(IconKind::sweep, colors.error, strings.general.clear(), [this] {
        if (services_.resetPending) services_.resetPending();
    }, box));
    actions->addStretch(1);
    send_ = makeFilledButton(strings.general.send(), box);
    send_->setObjectName(QStringLiteral("sendButton"));
    send_->setAccessibleName(strings.general.send());
    // The client is copied, as the button outlives the reference passed to this method.
    connect(send_, &QPushButton::clicked, this, [this, client] { send(client); });
    actions->addWidget(send_);
    column->addLayout(actions);
    return box;
}

void PanManagerPage::refreshPending() {
    // The watcher on pending files also runs while the drive is locked, when there is no send box
    // to fill.
    if (!sendBox_ || !pendingRow_) return;
    const std::vector<CrossFile> files = services_.pendingFiles ? services_.pendingFiles->state() : std::vector<CrossFile>();
    // With nothing pending the whole box goes, actions and send button included.
    sendBox_->setVisible(!files.empty());
    clearLayout(pendingRow_);
    const ThemeColors colors = themeColors(this);
    for (const CrossFile& file : files) {
        auto* item = new QWidget(this);
        // The item has no layout, so its parts are placed by hand and must add up to this size:
        // the thumbnail covers y 4 to 64 and the name y 66 to 84. Changing one number means
        // checking the others.
        item->setFixedSize(64, 84);
        item->setToolTip(file.name + u'\n' + asReadableFileSize(file.size));
        item->setAccessibleName(file.name);
        QWidget* thumbnail = makeCrossFileThumbnail({file.thumbnail, {}, file.path, file.fileType}, item);
        thumbnail->setGeometry(0, 4, 60, 60);
        // Thumbnails of one kind look alike: the name tells them apart, cut in its middle so that
        // its end (the extension) stays.
        auto* name = new ElidedLabel(file.name, item);
        name->setObjectName(QStringLiteral("pendingName"));
        name->setElideMode(Qt::ElideMiddle);
        name->setAlignment(Qt::AlignHCenter);
        setTextStyle(name, 11);
        name->setGeometry(0, 66, 64, 18);
        // The accessible name holds the file's name, which tells the remove buttons of a long
        // strip apart. The handler copies the file, as the loop variable is gone by the time of a
        // click.
        QToolButton* remove = makeDriveIconButton(IconKind::close, colors.error, t().general.delete_() + u' ' + file.name,
                                                  [this, file] {
                                                      if (services_.removePending) services_.removePending(file);
                                                  },
                                                  item);
        remove->setIconSize({12, 12});
        // The button sits in the trailing top corner: from x = 40 to 40 + 24 = 64, the item's
        // right edge, or from x = 0 in right-to-left layouts. Geometry set by hand is not mirrored
        // by Qt.
        remove->setGeometry(item->layoutDirection() == Qt::RightToLeft ? 0 : 40, 0, 24, 24);
        pendingRow_->addWidget(item);
    }
}

// Unlocks the drive: it tries the typed password on the server and stores it if the server accepts
// it. An empty field or a drive without an address ends in a toast before any request is made.
void PanManagerPage::lockPan() {
    // Disabling the button does not stop Return in the field, so unlocking_ keeps a second request
    // from starting. password_ is null in the unlocked view.
    if (!password_ || unlocking_) return;
    const QString typed = password_->text();
    if (typed.isEmpty()) return showToast(this, t().general.enterPassword());
    const std::optional<WebDavClient> client = getWebDavClient(typed);
    if (!client) return showToast(this, t().driveScreens.serverAddressEmpty());
    unlocking_ = true;
    unlock_->setEnabled(false);
    unlock_->setText(QStringLiteral("…"));
    // The typed text is copied, so the password that gets stored is the one tested, even if the
    // field was edited meanwhile.
    client->isOnline(this, [this, typed](const PanResp& answer) {
        // Reset before the answer is judged, so that a wrong password can be corrected and tried
        // again.
        unlocking_ = false;
        // The view may have been swapped while the request ran, and unlock_ is then null.
        if (unlock_) {
            unlock_->setEnabled(true);
            unlock_->setText(t().general.unlock());
        }
        if (answer.code != 0) return showToast(this, t().driveScreens.unlockFailed(answer.msg));
        // The form is not replaced here; that is left to rebuild(), which finds the password in
        // the list when its watcher runs.
        services_.drives->setPanPass(drive_->uuid, typed);
        showToast(this, t().driveScreens.unlocked());
    });
}

// Queues the pending files for upload into the folder now shown. With none pending it calls
// showNoFiles, if that is set, and stops.
void PanManagerPage::send(const WebDavClient& client) {
    const std::vector<CrossFile> files = services_.pendingFiles ? services_.pendingFiles->state() : std::vector<CrossFile>();
    if (files.empty()) {
        if (services_.showNoFiles) services_.showNoFiles(this);
        return;
    }
    // The selector knows the target folder. Without its data there is nowhere to send to, and the
    // pending files stay where they are.
    const PanSelectorDataRef shown = services_.select->getPanSelectorData(drive_->uuid);
    if (!shown) return;
    std::vector<PanUploadItem> items;
    for (const CrossFile& file : files) {
        // An upload reads from a path, so an entry without one cannot be queued.
        if (!file.path) continue;
        items.push_back({file.name, *file.path, fileTypeNameOf(file.fileType), file.size});
    }
    // The folder's path is taken now, so moving on to another folder later does not redirect these
    // uploads.
    queuePanUploads(*services_.drives, client, shown->getSelectPath(), std::move(items), services_.drives,
                    [anchor = QPointer<QWidget>(this)](const Result<int>& queued) {
                        if (!queued && anchor) showToast(anchor, t().general.exception() + isolateValue(failureInWords(queued.error())));
                    });
    if (services_.resetPending) services_.resetPending();
}

}  // namespace qm
