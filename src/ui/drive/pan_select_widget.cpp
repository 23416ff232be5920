/*
 * Lets the user pick a drive and one of its folders for a single pending file and starts the
 * upload. The drive list's changes, tile clicks and the deferred first choice lead to rebuildTiles
 * and showBrowser, which derive the tile row and the lower pane from chosen_. The shown folder is
 * not stored here: it lives in the shared selection under the drive's uuid, and handleResend reads
 * it at the moment of the click. The picker itself only emits closeRequested; showPanSelectDialog
 * ties that signal to the sheet.
 */
#include "ui/drive/pan_select_widget.h"

#include "core/drive/pan_select_notifier.h"
#include "core/drive/pan_state_notifier.h"
#include "core/drive/pan_upload_plan.h"
#include "core/i18n/failure_in_words.h"
#include "core/i18n/refused_name_text.h"
#include "core/i18n/text_direction.h"
#include "core/i18n/translations.h"
#include "ui/dialogs/notice_dialog.h"
#include "ui/drive/drive_widgets.h"
#include "ui/drive/pan_manager_controller_widget.h"
#include "ui/drive/pan_manager_widget.h"
#include "ui/views/icons.h"
#include "ui/views/theme_colors.h"
#include "ui/views/toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {

// The two layouts start without a parent and are owned once addLayout puts them into the layouts
// below. `services` has been moved from by then, so the body must use services_.
PanSelectWidget::PanSelectWidget(DriveScreenServices services, PanLocalEntity pending, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      pending_(std::move(pending)),
      tiles_(new QHBoxLayout),
      browser_(new QVBoxLayout) {
    setObjectName(QStringLiteral("panSelectWidget"));
    const Strings& strings = t();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 0, 8, 8);
    column->setSpacing(6);

    auto* top = new QHBoxLayout;
    close_ = makeTextButton(strings.general.close(), this);
    forward_ = makeTextButton(strings.general.forwardHere(), this);
    for (QPushButton* button : {close_, forward_}) {
        button->setAccessibleName(button->text());
        button->setFocusPolicy(Qt::StrongFocus);
    }
    top->addWidget(close_);
    top->addStretch(1);
    top->addWidget(forward_);
    column->addLayout(top);
    connect(close_, &QPushButton::clicked, this, &PanSelectWidget::closeRequested);
    connect(forward_, &QPushButton::clicked, this, &PanSelectWidget::handleResend);

    auto* strip = new QScrollArea(this);
    strip->setObjectName(QStringLiteral("driveTiles"));
    // Only a frame around the tiles, which Tab reaches and scrolls into view: no stop of its own.
    strip->setFocusPolicy(Qt::NoFocus);
    strip->setWidgetResizable(true);
    strip->setFrameShape(QFrame::NoFrame);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setFixedHeight(92);
    auto* tilesHost = new QWidget(strip);
    auto* tilesRow = new QHBoxLayout(tilesHost);
    tilesRow->setContentsMargins(0, 0, 0, 0);
    tilesRow->addLayout(tiles_);
    tilesRow->addStretch(1);
    strip->setWidget(tilesHost);
    column->addWidget(strip);
    browser_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(browser_, 1);

    // A change may alter the tiles or whether the chosen drive has a client, so both parts are
    // derived again. showBrowser returns early while the client id stays the same, which keeps the
    // open file list in place.
    services_.drives->watch(this, [this](const PanList&) {
        rebuildTiles();
        showBrowser();
    });
    rebuildTiles();
    showBrowser();
    // Once shown, the first drive is chosen; its folder is read by the file list itself.
    QTimer::singleShot(0, this, [this] {
        // The list is read when the timer fires, so drives that arrived after construction count
        // too. chosen_ is set directly rather than through selectPan: pending_.webdavClientId
        // stays as the caller gave it, and no read is requested from here.
        const std::vector<UserPanStateRef>& drives = services_.drives->state().entries;
        if (drives.empty()) return;
        chosen_ = drives.front();
        rebuildTiles();
        showBrowser();
    });
}

QList<QToolButton*> PanSelectWidget::tiles() const {
    QList<QToolButton*> tiles;
    for (int i = 0; i < tiles_->count(); ++i) {
        // qobject_cast gives null for an item without a widget as well, so spacers and nested
        // layouts are skipped.
        if (auto* tile = qobject_cast<QToolButton*>(tiles_->itemAt(i)->widget())) tiles.append(tile);
    }
    return tiles;
}

// The pending upload is pointed at the new drive together with chosen_, so the two agree once a
// tile was clicked.
void PanSelectWidget::selectPan(const UserPanStateRef& drive) {
    pending_.webdavClientId = drive->data->uuid;
    chosen_ = drive;
    rebuildTiles();
    showBrowser();
    // Without a kept password the drive stays chosen and drawn, but no listing is started for it.
    if (!services_.drives->getPanPass(drive->data->uuid)) return;
    if (const std::optional<WebDavClient> client = services_.drives->getWebDavClient(drive->data->uuid)) {
        services_.select->selectCurrent(*client);
    }
}

// Works in a fixed order: folder, file name, client, queue. A refused name is therefore reported
// before a missing password, and nothing is queued in either case.
void PanSelectWidget::handleResend() {
    if (!chosen_) return;
    const QString uuid = chosen_->data->uuid;
    const PanSelectorDataRef shown = services_.select->getPanSelectorData(uuid);
    // A drive without a selection counts as being at its root. The folder and the name are joined
    // below without a separator, so the path has to end in a slash: "/" and "a.txt" give "/a.txt".
    const QString folder = shown ? shown->getSelectPath() : QStringLiteral("/");
    // The name may come from another device: one file lands in the chosen folder, under its own name.
    const std::variant<QStringList, NameRefusal> name = checkOutsideName(pending_.fileName, OutsideName::lastPart);
    if (const auto* refusal = std::get_if<NameRefusal>(&name)) {
        showToast(this, refusedNameText(*refusal));
        return;
    }
    const QString fileName = std::get<QStringList>(name).last();
    pending_.panPath = folder + fileName;
    const std::optional<WebDavClient> client =
        services_.drives->getPanPass(uuid) ? services_.drives->getWebDavClient(uuid) : std::nullopt;
    // Both values are dereferenced in the call below, so neither may be absent past this point.
    if (!client || !pending_.localPath) {
        showToast(this, t().driveScreens.noPassword());
        return;
    }
    // The callback reports whether the upload was queued, not whether the bytes arrived. The sheet
    // stays open afterwards.
    queuePanUploads(*services_.drives, *client, folder,
                    {PanUploadItem{fileName, *pending_.localPath, pending_.fileType, pending_.fileSize}}, this,
                    [this](const Result<int>& queued) {
                        if (!queued) return showToast(this, t().general.exception() + isolateValue(failureInWords(queued.error())));
                        showToast(this, t().driveScreens.forwarded());
                    });
}

// Makes all tiles anew instead of updating them. The chosen one is found by uuid, not by pointer,
// because the list may hold another state object for the same drive.
void PanSelectWidget::rebuildTiles() {
    clearLayout(tiles_);
    const ThemeColors colors = themeColors(this);
    for (const UserPanStateRef& drive : services_.drives->state().entries) {
        const bool chosen = chosen_ && chosen_->data->uuid == drive->data->uuid;
        auto* tile = new QToolButton(this);
        tile->setObjectName(QStringLiteral("driveTile"));
        tile->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // The drive's own name, so that two drives of one type tell apart.
        const QString name = drive->data->customName.isEmpty() ? drive->data->pan.name : drive->data->customName;
        tile->setText(name);
        tile->setAccessibleName(name);
        tile->setIcon(makeIcon(IconKind::cloud, colors.primary));
        tile->setIconSize({48, 48});
        tile->setCheckable(true);
        tile->setChecked(chosen);
        tile->setFocusPolicy(Qt::StrongFocus);
        tile->setCursor(Qt::PointingHandCursor);
        // The border is 2 px wide with and without focus and only changes colour, so a tile keeps
        // its size when the focus reaches it.
        tile->setStyleSheet(QStringLiteral("QToolButton { border: 2px solid transparent; border-radius: 10px; padding: 4px 8px;"
                                           " font-size: 12px; background: %1; }"
                                           "QToolButton:focus { border-color: %2; }")
                                .arg(chosen ? cssColor(colors.inputFill) : QStringLiteral("transparent"),
                                     cssColor(colors.onBackground)));
        // The lambda holds its own copy of the reference, since the loop's entry may have left the
        // list by the time of the click.
        connect(tile, &QToolButton::clicked, this, [this, drive] { selectPan(drive); });
        tiles_->addWidget(tile);
    }
}

void PanSelectWidget::showBrowser() {
    const std::optional<WebDavClient> client = chosen_ ? chosen_->getClient(services_.drives->connections()) : std::nullopt;
    const QString key = client ? client->id() : QString();
    // The key alone would not do: before the first call browsing_ is empty, just like the key of a
    // drive without a client. The count lets that call through, so the message below still gets
    // built.
    if (key == browsing_ && browser_->count() > 0) return;
    browsing_ = key;
    clearLayout(browser_);
    if (!client) {
        auto* text = new QLabel(t().general.currentPanCannotAccess(), this);
        text->setObjectName(QStringLiteral("cannotAccess"));
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        browser_->addWidget(text, 1);
        return;
    }
    browser_->addWidget(new PanManagerControllerWidget(services_, *client, this));
    // The stretch gives the file list all the height the path bar leaves.
    browser_->addWidget(new PanManagerWidget(services_, *client, this), 1);
}

// open() does not wait for the user, so the caller gets the sheet while it is showing. The pointer
// must not be used after closing, which deletes the sheet.
QDialog* showPanSelectDialog(QWidget* context, const DriveScreenServices& services, const PanLocalEntity& pending) {
    auto* picker = new PanSelectWidget(services, pending);
    auto* sheet = new DriveSheet(picker, 1.0, 0.6, context);
    sheet->setObjectName(QStringLiteral("panSelectSheet"));
    sheet->setAccessibleName(t().general.forwardHere());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(picker, &PanSelectWidget::closeRequested, sheet, &QDialog::close);
    sheet->open();
    return sheet;
}

}  // namespace qm
