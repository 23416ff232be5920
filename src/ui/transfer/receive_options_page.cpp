#include "ui/transfer/receive_options_page.h"

#include "core/foundation/format_utils.h"
#include "core/foundation/logger.h"
#include "core/foundation/platform.h"
#include "core/i18n/translations.h"
#include "core/lan/selected_receiving_files_notifier.h"
#include "core/lan/server_notifier.h"
#include "ui/transfer/file_name_input_dialog.h"
#include "ui/transfer/quick_actions_dialog.h"
#include "ui/transfer/receive_session_view.h"
#include "ui/transfer/transfer_widgets.h"
#include "ui/views/compact_controls.h"
#include "ui/views/elided_label.h"
#include "ui/views/responsive.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"
#include "ui/views/thumbnails.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {
namespace {

const Logger log(QStringLiteral("ReceiveOptionsPage"));

// The desired name of a selected file; none when it is skipped.
std::optional<QString> desiredName(const FileSelection& selection, const QString& fileId) {
    const auto it = std::find_if(selection.begin(), selection.end(), [&](const auto& entry) { return entry.first == fileId; });
    return it == selection.end() ? std::nullopt : std::optional(it->second);
}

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
        if ((session ? std::optional(session->sessionId) : std::nullopt) != sessionId_) rebuild();
        else refresh();
    });
    services_.selection->watch(this, [this](const auto&) { refresh(); });
    rebuild();
}

void ReceiveOptionsPage::rebuild() {
    const ReceiveSessionState* session = openReceiveSession(*services_.server);
    sessionId_ = session ? std::optional(session->sessionId) : std::nullopt;
    rows_.clear();
    destination_ = nullptr;
    if (content_) {
        content_->hide();
        content_->deleteLater();
    }
    auto* list = new ResponsiveListView(kReceiveContentWidth, QMargins(15, 10, 15, 30), QMargins(15, 10, 15, 30), this);
    content_ = list;
    layout()->addWidget(list);
    if (!session) return;  // blank without a session
    const ThemeColors colors = themeColors(this);

    std::vector<QWidget*> destinationButtons;
    if (checkPlatformWithFileSystem())
        destinationButtons.push_back(new CustomIconButton(makeIcon(IconKind::edit, colors.onBackground), t().receiveOptionsPage.destination(),
                                                          [this] { pickDestination(); }));
    list->addWidget(heading(t().receiveOptionsPage.destination(), destinationButtons, list));
    destination_ = new QLabel(list);
    destination_->setObjectName(QStringLiteral("destination"));
    destination_->setTextFormat(Qt::PlainText);
    destination_->setWordWrap(true);
    destination_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    list->addWidget(destination_);

    auto* quick = new CustomIconButton(makeIcon(IconKind::bolt, colors.onBackground), t().dialogs.quickActions.title(), [this] { openQuickActions(); });
    quick->setObjectName(QStringLiteral("quickActionsButton"));
    auto* reset = new CustomIconButton(makeIcon(IconKind::refresh, colors.onBackground), t().general.reset(), [this] { resetSelection(); });
    reset->setObjectName(QStringLiteral("resetButton"));
    list->addWidget(heading(t().general.files(), {quick, reset}, list));
    for (const auto& [id, file] : session->files) list->addWidget(buildFileRow(id, file.file, list));
    refresh();
}

QWidget* ReceiveOptionsPage::buildFileRow(const QString& fileId, const FileDto& file, QWidget* parent) {
    const ThemeColors colors = themeColors(this);
    FileRow controls;
    controls.fileId = fileId;
    controls.row = new QWidget(parent);
    controls.row->setObjectName(QStringLiteral("fileRow"));
    auto* row = new QHBoxLayout(controls.row);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(10);
    auto* icon = new QLabel(controls.row);
    icon->setPixmap(iconPixmap(fileTypeIcon(file.fileType), colors.onBackground, 32, devicePixelRatioF()));
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    controls.name = new ElidedLabel(controls.row);
    controls.name->setTextFormat(Qt::PlainText);
    setTextStyle(controls.name, 15);
    texts->addWidget(controls.name);
    controls.state = new QLabel(controls.row);
    texts->addWidget(controls.state);
    row->addLayout(texts, 1);
    controls.edit = new CustomIconButton(makeIcon(IconKind::edit, colors.onBackground), t().dialogs.fileNameInput.title(),
                                         [this, fileId] { editName(fileId); }, controls.row);
    row->addWidget(controls.edit);
    controls.check = new QCheckBox(controls.row);
    controls.check->setAccessibleName(file.fileName);
    connect(controls.check, &QCheckBox::clicked, this, [this, file](bool checked) {
        if (checked) services_.selection->select(file);
        else services_.selection->unselect(file.id);
        refresh();  // shows the state again even when the selection did not change
    });
    row->addWidget(controls.check);
    rows_.push_back(controls);
    return controls.row;
}

void ReceiveOptionsPage::refresh() {
    const ReceiveSessionState* session = openReceiveSession(*services_.server);
    if (!session) return;
    if (destination_)
        destination_->setText(checkPlatformWithFileSystem() ? session->destinationDirectory : t().receiveOptionsPage.appDirectory());
    const FileSelection& selection = services_.selection->state();
    const ThemeColors colors = themeColors(this);
    for (const FileRow& row : rows_) {
        const ReceivingFile* file = session->file(row.fileId);
        if (!file) continue;
        const std::optional<QString> desired = desiredName(selection, row.fileId);
        row.name->setText(desired.value_or(file->file.fileName));
        const QString state = !desired ? t().general.skipped()
                              : *desired == file->file.fileName ? t().general.unchanged()
                                                                : t().general.renamed();
        const QColor color = !desired ? colors.muted : *desired == file->file.fileName ? colors.primary : kOrange;
        row.state->setText(state + QStringLiteral(" - ") + asReadableFileSize(file->file.size));
        setTextStyle(row.state, 13, QFont::Normal, color);
        row.edit->setEnabled(desired.has_value());
        row.check->setChecked(desired.has_value());
    }
}

void ReceiveOptionsPage::pickDestination() {
    if (!services_.pickDirectory) return;
    const auto picked = services_.pickDirectory(this);
    if (!picked.ok()) {
        log.warning(QStringLiteral("Folder picker failed"), picked.error().message);
        return;
    }
    if (*picked) services_.server->setSessionDestinationDir(**picked);
}

void ReceiveOptionsPage::openQuickActions() {
    auto* dialog = new QuickActionsDialog(*services_.selection, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void ReceiveOptionsPage::resetSelection() {
    const ReceiveSessionState* session = openReceiveSession(*services_.server);
    if (!session) return;
    services_.selection->setFiles(offeredFiles(*session));
}

void ReceiveOptionsPage::editName(const QString& fileId) {
    const ReceiveSessionState* session = openReceiveSession(*services_.server);
    const ReceivingFile* file = session ? session->file(fileId) : nullptr;
    const std::optional<QString> current = desiredName(services_.selection->state(), fileId);
    if (!file || !current) return;
    auto* dialog = new FileNameInputDialog(file->file.fileName, *current, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog, fileId] {
        if (!dialog->result()) return;
        if (const Status renamed = services_.selection->rename(fileId, *dialog->result()); !renamed)
            log.warning(QStringLiteral("Rename failed"), renamed.error().message);
    });
    dialog->open();
}

}  // namespace qm
