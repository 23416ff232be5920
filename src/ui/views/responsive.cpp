/*
 * Adapts page content to the width of the top-level window. sizingForWidth sorts a width into
 * classes; ResponsiveBuilder watches the window through an event filter and replaces its content
 * when the classes change, while ResponsiveListView keeps its children and adjusts their padding
 * when it is resized itself.
 */
#include "ui/views/responsive.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qm {

// The classes overlap: 750 is wide alone, 800 is both wide and extra wide.
SizingInformation sizingForWidth(int windowWidth) {
    return {windowWidth < kWideWidth, windowWidth >= kWideWidth, windowWidth >= kExtraWideWidth};
}

ResponsiveBuilder::ResponsiveBuilder(Builder builder, QWidget* parent) : QWidget(parent), builder_(std::move(builder)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Uses the width known during construction; showEvent checks again once the real window is
    // there.
    rebuild(true);
}

void ResponsiveBuilder::showEvent(QShowEvent* event) {
    // Looked up at each show, since the widget may have been moved to another window.
    QWidget* current = window();
    if (current != watchedWindow_) {
        if (watchedWindow_) watchedWindow_->removeEventFilter(this);
        watchedWindow_ = current;
        watchedWindow_->installEventFilter(this);
    }
    rebuild(false);
    QWidget::showEvent(event);
}

bool ResponsiveBuilder::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedWindow_ && event->type() == QEvent::Resize) rebuild(false);
    return QWidget::eventFilter(watched, event);
}

void ResponsiveBuilder::rebuild(bool force) {
    const SizingInformation next = sizingForWidth(window()->width());
    // Going from 710 to 790 keeps the content and its state; reaching 800 rebuilds it.
    if (!force && next == sizing_) return;
    sizing_ = next;
    // The old content lives until control returns to the event loop, so a handler of it still
    // running can finish.
    if (content_) content_->deleteLater();
    content_ = builder_(sizing_);
    if (content_) layout()->addWidget(content_);
}

ResponsiveListView::ResponsiveListView(int maxWidth, QMargins insets, QMargins desktopInsets, QWidget* parent)
    : QWidget(parent),
      maxWidth_(maxWidth),
      insets_(insets),
      desktopInsets_(desktopInsets),
      column_(new QWidget),
      scroll_(new QScrollArea(this)) {
    QScrollArea* scroll = scroll_;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* centre = new QWidget;
    auto* row = new QHBoxLayout(centre);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    column_->setMaximumWidth(maxWidth_);
    // The large stretch gives the column nearly the whole width until it meets its maximum; then
    // the side stretches share the rest. A maximum of 600 in 1000 pixels leaves 200 on each side.
    row->addWidget(column_, 100);
    row->addStretch(1);
    columnLayout_ = new QVBoxLayout(column_);
    columnLayout_->setSpacing(0);
    // Pushes the children to the top. It has to stay the last item, because addWidget inserts just
    // before it.
    columnLayout_->addStretch(1);
    scroll->setWidget(centre);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    applyInsets();
}

void ResponsiveListView::addWidget(QWidget* child) { columnLayout_->insertWidget(columnLayout_->count() - 1, child); }

void ResponsiveListView::setListName(const QString& name) {
    scroll_->setAccessibleName(name);
    scroll_->setFocusPolicy(name.isEmpty() ? Qt::NoFocus : Qt::StrongFocus);
}

QMargins ResponsiveListView::currentInsets() const {
    // Desktop systems have no navigation bar to keep clear of.
    return sizingForWidth(window()->width()).isExtraWide ? desktopInsets_ : insets_;
}

void ResponsiveListView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyInsets();
}

void ResponsiveListView::applyInsets() { columnLayout_->setContentsMargins(currentInsets()); }

}  // namespace qm
