#include "ui/shell/shell_navigator.h"

#include "core/i18n/translation_provider.h"
#include "core/i18n/translations.h"
#include "ui/views/arrow_icon.h"
#include "ui/views/focus_order.h"
#include "ui/views/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {
namespace {

constexpr const char* kPageProperty = "navigatorPage";
// The widget that had the keyboard focus when the page was pushed, and its object name; it gets
// the focus back on the pop, or, when the page below was made anew meanwhile, its namesake does.
constexpr const char* kOpenerProperty = "navigatorOpener";
constexpr const char* kOpenerNameProperty = "navigatorOpenerName";

QObject* pageOf(const QWidget* frame) { return frame->property(kPageProperty).value<QObject*>(); }

// The control that opened a page, or the one that took its place when the page below was rebuilt.
QWidget* openerAgain(const QPointer<QWidget>& opener, const QString& name, QWidget* below) {
    if (opener) return opener->isVisible() ? opener.data() : nullptr;
    if (name.isEmpty()) return nullptr;
    QWidget* found = nullptr;
    for (QWidget* candidate : below->findChildren<QWidget*>(name)) {
        if (!candidate->isVisible()) continue;
        if (found) return nullptr;  // not one control: no guess
        found = candidate;
    }
    return found;
}

// The page's own first control: its focus proxy when it names one, else the first in visual order
// that is a control rather than the scrolling frame around the controls (which shows no focus).
void focusPage(QWidget* page, QWidget* fallback) {
    if (page->focusProxy()) return page->setFocus(Qt::OtherFocusReason);
    const QList<QWidget*> order = focusOrder(page);
    const auto control = std::find_if(order.begin(), order.end(), [](const QWidget* widget) { return !qobject_cast<const QScrollArea*>(widget); });
    if (control != order.end()) return (*control)->setFocus(Qt::OtherFocusReason);
    if (!order.isEmpty()) return order.first()->setFocus(Qt::OtherFocusReason);
    fallback->setFocus(Qt::OtherFocusReason);
}

}  // namespace

ShellNavigator::ShellNavigator(QWidget* root, QWidget* parent) : QStackedWidget(parent) {
    setObjectName(QStringLiteral("shellNavigator"));
    addWidget(root);
}

void ShellNavigator::push(QWidget* page, const PageTitle& title, QWidget* action, bool withBar) {
    auto* frame = new QWidget(this);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(frame);
    bar->setFixedHeight(52);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 6, 16, 6);
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("navigatorBack"));
    back->setAutoRaise(true);
    setArrowIcon(back, ArrowSense::back);
    back->setIconSize(QSize(20, 20));
    back->setAccessibleName(t().general.back());
    back->setToolTip(t().general.back());
    connect(back, &QToolButton::clicked, this, &ShellNavigator::back);
    row->addWidget(back);
    auto* heading = makeLeadingLabel(title.text(), bar);
    setTextStyle(heading, 18, QFont::DemiBold);
    (void)Translations::of(bar, [back, heading, title](const Strings&) {
        back->setAccessibleName(t().general.back());
        back->setToolTip(t().general.back());
        heading->setText(title.text());
    });
    row->addWidget(heading, 1);
    if (action) {
        action->setParent(bar);
        row->addWidget(action);
    }

    column->addWidget(bar);
    if (!withBar) bar->hide();  // the page leads back by itself
    page->setParent(frame);
    frame->setProperty(kPageProperty, QVariant::fromValue<QObject*>(page));
    // This window's focus, also while another window has the keyboard.
    QWidget* opener = window()->focusWidget();
    frame->setProperty(kOpenerProperty, QVariant::fromValue(QPointer<QWidget>(opener)));
    frame->setProperty(kOpenerNameProperty, opener ? opener->objectName() : QString());
    column->addWidget(page, 1);
    addWidget(frame);
    setCurrentWidget(frame);
    focusPage(page, back);
}

void ShellNavigator::leaveTop(const std::function<void()>& then) {
    QWidget* top = widget(count() - 1);
    if (leaving_.contains(top)) return;  // its guard is at work; a second request waits for it
    const auto remove = [this, top = QPointer<QWidget>(top), then] {
        if (!top || indexOf(top) < 0) return;
        leaving_.remove(top);
        const QPointer<QWidget> opener = top->property(kOpenerProperty).value<QPointer<QWidget>>();
        const QString openerName = top->property(kOpenerNameProperty).toString();
        removeWidget(top);
        top->deleteLater();
        setCurrentIndex(count() - 1);
        // Back where the user was; else the first control of the page now on top.
        if (QWidget* back = openerAgain(opener, openerName, currentWidget())) back->setFocus(Qt::OtherFocusReason);
        else if (QWidget* first = firstFocusable(currentWidget())) first->setFocus(Qt::OtherFocusReason);
        if (then) then();
    };
    auto* guard = dynamic_cast<LeaveGuard*>(pageOf(top));
    if (!guard) return remove();
    leaving_.insert(top);
    guard->leave(remove);
}

void ShellNavigator::pop() {
    if (canPop()) leaveTop({});
}

void ShellNavigator::back() {
    if (!canPop()) return;
    auto* handler = dynamic_cast<BackHandler*>(pageOf(widget(count() - 1)));
    if (handler) handler->handleBack();
    else pop();
}

void ShellNavigator::popToRoot() {
    if (canPop()) leaveTop([this] { popToRoot(); });
}

}  // namespace qm
