/*
 * Shows where the user is in a drive, how much the folder holds and what is being transferred,
 * with buttons that act on the folder. The widget keeps little state of its own: it watches the
 * selection, the file states and the drive list, and redraws from them. A new selection leads to
 * rebuild(), which refreshes path, counts and buttons and ends in rebuildBadge(); transfer
 * progress reaches rebuildBadge() through a timer. Clicks change the selection or call the folder
 * operations, and the result comes back through the same watchers.
 */
#include "ui/drive/pan_manager_controller_widget.h"

#include "core/drive/pan_select_notifier.h"
#include "core/drive/pan_state_notifier.h"
#include "core/i18n/translations.h"
#include "ui/drive/drive_widgets.h"
#include "ui/drive/pan_ops.h"
#include "ui/views/decorations.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qm {
namespace {

constexpr int kBadgeRedrawMs = 100;

// The pixmap is made for the parent's pixel ratio, so that it stays sharp on high-density screens.
QLabel* countIcon(IconKind icon, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(iconPixmap(icon, color, 14, parent->devicePixelRatioF()));
    return label;
}

}  // namespace

// badgeText_ and badgeBar_ are children of badge_, so badge_ must stay declared before them:
// members are initialized in the order of declaration. crumbs_ starts without a parent and gets
// its owner when it is added to the row below.
PanManagerControllerWidget::PanManagerControllerWidget(DriveScreenServices services, WebDavClient client, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      client_(std::move(client)),
      crumbs_(new QHBoxLayout),
      folders_(new QLabel(this)),
      files_(new QLabel(this)),
      badge_(new QPushButton(this)),
      badgeText_(new QLabel(badge_)),
      badgeBar_(new CustomProgressBar(0, 2, badge_)) {
    setObjectName(QStringLiteral("panManagerControllerWidget"));
    const ThemeColors colors = themeColors(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 8, 4);
    column->setSpacing(4);

    auto* strip = new QScrollArea(this);
    // The name limits the style sheet below to this scroll area, and rebuild() finds the strip by
    // it. Changing it means changing all three places.
    strip->setObjectName(QStringLiteral("breadcrumb"));
    strip->setFixedHeight(40);
    strip->setWidgetResizable(true);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setFrameShape(QFrame::NoFrame);
    strip->setStyleSheet(QStringLiteral("QScrollArea#breadcrumb { border: 1px solid %1; border-radius: 8px; }")
                             .arg(cssColor(withOpacity(colors.outline, 0.4))));
    auto* crumbsHost = new QWidget(strip);
    auto* crumbsRow = new QHBoxLayout(crumbsHost);
    crumbsRow->setContentsMargins(4, 0, 4, 0);
    crumbsRow->setSpacing(0);
    // The crumbs have a layout of their own, so clearing them leaves the stretch that holds them
    // at the leading edge.
    crumbsRow->addLayout(crumbs_);
    crumbsRow->addStretch(1);
    strip->setWidget(crumbsHost);
    column->addWidget(strip);

    auto* line = new QHBoxLayout;
    line->setSpacing(4);
    auto* counts = new QWidget(this);
    counts->setObjectName(QStringLiteral("counts"));
    // Lets the plain QWidget paint the background given in its style sheet.
    counts->setAttribute(Qt::WA_StyledBackground);
    counts->setStyleSheet(QStringLiteral("QWidget#counts { background: %1; border-radius: 6px; }")
                              .arg(cssColor(withOpacity(colors.primary, 0.10))));
    auto* countRow = new QHBoxLayout(counts);
    countRow->setContentsMargins(8, 4, 8, 4);
    countRow->setSpacing(4);
    for (QLabel* count : {folders_, files_}) setTextStyle(count, 12, QFont::DemiBold, colors.primary);
    countRow->addWidget(countIcon(IconKind::folder, colors.primary, counts));
    countRow->addWidget(folders_);
    countRow->addSpacing(6);
    countRow->addWidget(countIcon(IconKind::file, colors.primary, counts));
    countRow->addWidget(files_);
    line->addWidget(counts);
    line->addStretch(1);

    badge_->setObjectName(QStringLiteral("transferBadge"));
    badge_->setFixedWidth(120);
    badge_->setFlat(true);
    badge_->setCursor(Qt::PointingHandCursor);
    badge_->setStyleSheet(QStringLiteral("QPushButton#transferBadge { background: %1; border-radius: 6px; min-height: 30px; }")
                              .arg(cssColor(withOpacity(colors.primary, 0.10))));
    auto* badgeColumn = new QVBoxLayout(badge_);
    badgeColumn->setContentsMargins(8, 3, 8, 4);
    badgeColumn->setSpacing(2);
    setTextStyle(badgeText_, 10, QFont::DemiBold, colors.primary);
    badgeBar_->setFixedHeight(3);
    badgeColumn->addWidget(badgeText_);
    badgeColumn->addWidget(badgeBar_);
    connect(badge_, &QPushButton::clicked, this, [this] {
        // Looked up again on the click, as the transfer may have ended or changed since the badge
        // was drawn. Its direction decides which list opens.
        const PanFileStateRef running = runningTransfer();
        if (running && services_.showTransfers) services_.showTransfers(this, client_, running->isUpload);
    });
    line->addWidget(badge_);

    // Create and rename share one function; its last argument is false for a new folder and true
    // for the shown one.
    create_ = makeDriveIconButton(IconKind::plus, colors.primary, t().driveScreens.createFolder(),
                                  [this] { createOrEditPanFolder(services_, client_, this, false); }, this);
    delete_ = makeDriveIconButton(IconKind::sweep, colors.error, t().driveScreens.clearFolder(),
                                  [this] { deletePanFolder(services_, client_, this); }, this);
    rename_ = makeDriveIconButton(IconKind::edit, colors.primary, t().driveScreens.renameFolder(),
                                  [this] { createOrEditPanFolder(services_, client_, this, true); }, this);
    for (QToolButton* button : {create_, delete_, rename_}) line->addWidget(button);
    column->addLayout(line);

    badgeTimer_.setSingleShot(true);
    badgeTimer_.setInterval(kBadgeRedrawMs);
    connect(&badgeTimer_, &QTimer::timeout, this, &PanManagerControllerWidget::rebuildBadge);
    services_.select->watch(this, [this](const PanSelections&) { rebuild(); });
    services_.drives->fileStates().watch(this, [this](const PanFileStates&) {
        // A running timer is not restarted, so steady progress cannot keep pushing the redraw
        // back. Changes at 0, 30 and 60 ms lead to one redraw at about 100 ms, which reads the
        // state as it is then.
        if (!badgeTimer_.isActive()) badgeTimer_.start();
    });
    // Changes of the drive list skip the timer and redraw the badge at once.
    services_.drives->watch(this, [this](const PanList&) { rebuildBadge(); });
    rebuild();
}

// Goes from the drive's handler to its current task and then to the file state stored under the
// task's id as decimal text, so id 42 is looked up as "42". The result is null when there is no
// handler, it is idle or it has no task, so callers must check it.
PanFileStateRef PanManagerControllerWidget::runningTransfer() const {
    const PanFileHandler* handler = services_.drives->getPanFileHandler(client_.id());
    if (!handler || !handler->busy() || !handler->currentTask()) return nullptr;
    return services_.drives->fileStates().getPanFileState(QString::number(handler->currentTask()->entity.id));
}

// Reads the buttons from the layout in path order; an item that is not a QPushButton is skipped.
QList<QPushButton*> PanManagerControllerWidget::breadcrumbButtons() const {
    QList<QPushButton*> buttons;
    for (int i = 0; i < crumbs_->count(); ++i) {
        if (auto* button = qobject_cast<QPushButton*>(crumbs_->itemAt(i)->widget())) buttons.append(button);
    }
    return buttons;
}

void PanManagerControllerWidget::rebuild() {
    // Until the selector holds data for this drive, the bar shows the root with no files.
    PanSelectorData data{client_.id(), QStringLiteral("/"), {}, {}};
    if (const PanSelectorDataRef shown = services_.select->getPanSelectorData(client_.id())) data = *shown;
    const QString shownPath = data.getSelectPath();
    // The buttons are replaced when the path changes or none exist yet. A mere change of the file
    // list leaves them alone, and with them the keyboard focus.
    if (shownPath != crumbsPath_ || crumbs_->count() == 0) {
        crumbsPath_ = shownPath;
        if (auto* strip = findChild<QScrollArea*>(QStringLiteral("breadcrumb"))) strip->setAccessibleName(t().general.currentPath(shownPath));
        // A click on a crumb selects a folder, and the selection watcher can lead back here while
        // that button's handler still runs, so the old buttons must not be deleted on the spot.
        clearLayout(crumbs_);
        for (const PanFolderInfo& folder : data.generateFolders()) {
            auto* button = new QPushButton(folder.name, this);
            button->setFlat(true);
            button->setAccessibleName(folder.name);
            button->setFocusPolicy(Qt::StrongFocus);
            setTextStyle(button, 13, QFont::Normal);
            // The path is copied into the handler, since folder ends with this loop pass.
            connect(button, &QPushButton::clicked, this, [this, path = folder.path] {
                services_.select->selectFolder(client_, path);
            });
            crumbs_->addWidget(button);
        }
    }
    int folders = 0;
    for (const WebDavEntry& entry : data.files) folders += entry.isDir ? 1 : 0;
    folders_->setText(QString::number(folders));
    // Files are whatever is not a folder: 5 entries with 2 folders show 2 and 3.
    files_->setText(QString::number(static_cast<int>(data.files.size()) - folders));
    const bool root = shownPath == QStringLiteral("/");
    delete_->setVisible(!root);
    rename_->setVisible(!root);
    rebuildBadge();
}

// Hides the badge when nothing runs. Its text and bar then keep their old values, which are set
// anew before the badge is of use again.
void PanManagerControllerWidget::rebuildBadge() {
    const PanFileStateRef running = runningTransfer();
    badge_->setVisible(running != nullptr);
    if (!running) return;
    const QString word = running->isUpload ? t().driveScreens.uploading() : t().driveScreens.downloading();
    badgeText_->setText(word);
    badge_->setAccessibleName(word);
    badgeBar_->setProgress(running->percent);
}

}  // namespace qm
