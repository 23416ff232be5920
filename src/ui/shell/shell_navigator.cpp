#include "ui/shell/shell_navigator.h"

#include "ui/views/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

constexpr const char* kPageProperty = "navigatorPage";

}  // namespace

ShellNavigator::ShellNavigator(QWidget* root, QWidget* parent) : QStackedWidget(parent) {
    setObjectName(QStringLiteral("shellNavigator"));
    addWidget(root);
}

void ShellNavigator::push(QWidget* page, const QString& title) {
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
    back->setIcon(style()->standardIcon(layoutDirection() == Qt::LeftToRight ? QStyle::SP_ArrowBack : QStyle::SP_ArrowForward));
    back->setIconSize(QSize(20, 20));
    back->setAccessibleName(QStringLiteral("Back"));
    back->setToolTip(QStringLiteral("Back"));
    connect(back, &QToolButton::clicked, this, &ShellNavigator::back);
    row->addWidget(back);
    auto* heading = new QLabel(title, bar);
    setTextStyle(heading, 18, QFont::DemiBold);
    row->addWidget(heading, 1);

    column->addWidget(bar);
    page->setParent(frame);
    frame->setProperty(kPageProperty, QVariant::fromValue<QObject*>(page));
    column->addWidget(page, 1);
    addWidget(frame);
    setCurrentWidget(frame);
}

void ShellNavigator::pop() {
    if (!canPop()) return;
    QWidget* top = widget(count() - 1);
    removeWidget(top);
    top->deleteLater();
    setCurrentIndex(count() - 1);
}

void ShellNavigator::back() {
    if (!canPop()) return;
    auto* handler = dynamic_cast<BackHandler*>(widget(count() - 1)->property(kPageProperty).value<QObject*>());
    if (handler) handler->handleBack();
    else pop();
}

void ShellNavigator::popToRoot() {
    while (canPop()) pop();
}

}  // namespace qm
