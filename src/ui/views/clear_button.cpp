#include "ui/views/clear_button.h"

#include "core/i18n/translation_provider.h"
#include "core/i18n/translations.h"

#include <QAction>
#include <QEvent>
#include <QLineEdit>
#include <QToolButton>

namespace qm {
namespace {

// Lives as the field's child and names its clear button now and on each change of language:
// the program's own texts, as its screens take them, and the toolkit's.
class ClearButtonNamer : public QObject {
public:
    explicit ClearButtonNamer(QLineEdit* field) : QObject(field), field_(field) {
        field->installEventFilter(this);
        (void)Translations::of(this, [this](const Strings&) { name(); });
        name();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == field_ && event->type() == QEvent::LanguageChange) name();
        return QObject::eventFilter(watched, event);
    }

private:
    void name() {
        const QString clear = t().general.clear();
        // Named on the button itself: a change to Qt's clear action would show the button the
        // field hides while it is empty.
        for (QToolButton* button : field_->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
            const QAction* shown = button->defaultAction();
            if (!shown || shown->objectName() != QStringLiteral("_q_qlineeditclearaction")) continue;
            button->setAccessibleName(clear);
            button->setToolTip(clear);
        }
    }

    QLineEdit* field_;
};

}  // namespace

void addNamedClearButton(QLineEdit* field) {
    field->setClearButtonEnabled(true);
    new ClearButtonNamer(field);
}

}  // namespace qm
