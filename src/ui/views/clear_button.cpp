#include "ui/views/clear_button.h"

#include "core/i18n/translations.h"

#include <QAction>
#include <QEvent>
#include <QLineEdit>
#include <QToolButton>

namespace qm {
namespace {

// Lives as the field's child and names its clear button now and on each change of language.
class ClearButtonNamer : public QObject {
public:
    explicit ClearButtonNamer(QLineEdit* field) : QObject(field), field_(field) {
        field->installEventFilter(this);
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
        // Qt's clear action gives its button its tip; a text would count as shown words on it.
        if (auto* action = field_->findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction"))) action->setToolTip(clear);
        for (QToolButton* button : field_->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
            const QAction* shown = button->defaultAction();
            if (shown && shown->objectName() == QStringLiteral("_q_qlineeditclearaction")) button->setAccessibleName(clear);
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
