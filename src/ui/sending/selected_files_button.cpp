/*
 * Keeps the outbox button's badge in step with the pending list: showCount() runs once for the
 * present entries and again on each change the notifier reports.
 */
#include "ui/sending/selected_files_button.h"

#include "core/i18n/translations.h"
#include "ui/views/decorations.h"

namespace qm {

SelectedFilesButton::SelectedFilesButton(const Notifier<std::vector<CrossFile>>& files,
                                         std::function<void()> onPressed, QWidget* parent)
    : FloatingActionButton(IconKind::inbox, parent) {
    setObjectName(QStringLiteral("selectedFilesButton"));
    setToolTip(t().general.pendingFilesBox());
    setAccessibleName(t().general.pendingFilesBox());
    connect(this, &QToolButton::clicked, this, [onPressed = std::move(onPressed)] {
        if (onPressed) onPressed();
    });
    files.watch(this, [this](const std::vector<CrossFile>& list) { showCount(list.size()); });
    showCount(files.state().size());
}

void SelectedFilesButton::showCount(std::size_t count) {
    // The badge is replaced, not updated, so a pointer from badge() goes stale with the next
    // change.
    delete badge_;
    badge_ = count > 0 ? new DotWidget(QString::number(count), this) : nullptr;
    // A child added to a parent already on screen stays hidden until shown.
    if (badge_) badge_->show();
}

}  // namespace qm
