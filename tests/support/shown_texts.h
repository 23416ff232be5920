#pragma once

// What a screen shows and says: the texts, tips and accessible names and descriptions of its
// visible widgets, and the labels that keep to the left edge whatever the direction.
#include "support/accessibility_check.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStringList>
#include <QWidget>

namespace qm::test {

// Every text of `root` and its visible descendants, each prefixed by where it was found.
inline QStringList shownTexts(QWidget* root) {
    QStringList texts;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        if (widget != root && !widget->isVisibleTo(root)) continue;
        const QString where = QString::fromLatin1(widget->metaObject()->className()) + u' ' + widget->objectName() + QStringLiteral(": ");
        const auto add = [&](const QString& text) {
            if (!text.isEmpty()) texts << where + text;
        };
        add(widget->toolTip());
        add(widget->accessibleName());
        add(widget->accessibleDescription());
        add(widget->windowTitle());
        if (const auto* label = qobject_cast<QLabel*>(widget)) add(label->text());
        if (const auto* button = qobject_cast<QAbstractButton*>(widget)) add(button->text());
        if (const auto* field = qobject_cast<QLineEdit*>(widget)) add(field->placeholderText());
        if (const auto* menu = qobject_cast<QMenu*>(widget)) {
            for (const QAction* action : menu->actions()) add(action->text());
        }
    }
    return texts;
}

// The texts of `root` that hold Chinese, Japanese or Korean words.
inline QStringList cjkTexts(QWidget* root) {
    QStringList found;
    for (const QString& text : shownTexts(root))
        if (holdsCjk(text)) found << text;
    return found;
}

// The visible labels of `root` with text that stay at the left edge in a right-to-left layout.
inline QStringList labelsFixedLeft(QWidget* root) {
    QStringList found;
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(root) || label->text().isEmpty() || label->layoutDirection() != Qt::RightToLeft) continue;
        const Qt::Alignment alignment = label->alignment();
        if (alignment.testFlag(Qt::AlignAbsolute) && alignment.testFlag(Qt::AlignLeft)) found << label->text();
    }
    return found;
}

}  // namespace qm::test
