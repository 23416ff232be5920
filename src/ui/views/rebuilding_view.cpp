#include "ui/views/rebuilding_view.h"

#include "core/foundation/notifier.h"
#include "core/i18n/translation_provider.h"

#include <QApplication>
#include <QVBoxLayout>

namespace qm {

RebuildingView::RebuildingView(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
}

void RebuildingView::rebuildOn(const NotifierSignals* source) {
    if (source) connect(source, &NotifierSignals::changed, this, &RebuildingView::rebuild);
}

void RebuildingView::start() {
    rebuild();
    (void)Translations::of(this, [this](const Strings&) { rebuild(); });
}

void RebuildingView::rebuild() {
    const QWidget* focused = QApplication::focusWidget();
    const QString focusedName = content_ && focused && content_->isAncestorOf(focused) ? focused->objectName() : QString();
    QWidget* next = build(this);
    if (content_) {
        // The old content may be running the handler that caused this: it goes once that returns.
        delete layout_->replaceWidget(content_, next);  // the old layout item is the caller's
        content_->hide();
        content_->setParent(nullptr);
        content_->deleteLater();
    } else {
        layout_->addWidget(next);
    }
    content_ = next;
    // A widget added to a shown screen stays hidden until it is shown itself.
    content_->show();
    if (focusedName.isEmpty()) return;
    if (auto* again = content_->findChild<QWidget*>(focusedName)) again->setFocus(Qt::OtherFocusReason);
}

}  // namespace qm
