/*
 * Lets the user choose how received files are renamed, by a counter with a prefix or by random
 * names, and applies the choice to the selection it was given. Each change of mode, prefix or
 * padding leads to refresh(), which rewrites the example and checks the prefix. The confirm
 * button's enabled state carries the result of that check, and apply() reads it before it touches
 * the selection. Nothing is changed in the selection until then.
 */
#include "ui/transfer/quick_actions_dialog.h"

#include "core/i18n/refused_name_text.h"
#include "core/i18n/text_direction.h"
#include "core/i18n/translations.h"
#include "core/lan/selected_receiving_files_notifier.h"
#include "ui/transfer/transfer_widgets.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

namespace qm {
namespace {

// One half of the two-part toggle.
QPushButton* segment(const QString& text, QWidget* parent) {
    const ThemeColors colors = themeColors(parent);
    auto* button = new QPushButton(text, parent);
    // Checkable so that the chosen half can stay pressed; the style sheet marks it through the
    // checked state.
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; padding: 6px 18px; background: transparent; color: %2; }"
                                         " QPushButton:checked { background: %3; font-weight: 600; }")
                              .arg(cssColor(colors.outline), cssColor(colors.onBackground), cssColor(withOpacity(colors.primary, 0.18))));
    return button;
}

}  // namespace

// The selection is kept by reference and must outlive the dialog. The example id is created once
// here, so the random sample stays the same across redraws.
QuickActionsDialog::QuickActionsDialog(SelectedReceivingFilesNotifier& selection, QWidget* parent)
    : QDialog(parent),
      selection_(selection),
      exampleId_(QUuid::createUuid().toString(QUuid::WithoutBraces)),
      counterButton_(segment(t().dialogs.quickActions.counter(), this)),
      randomButton_(segment(t().dialogs.quickActions.random(), this)),
      counterPart_(new QWidget(this)),
      prefix_(new QLineEdit(counterPart_)),
      padZero_(new QCheckBox(t().dialogs.quickActions.padZero(), counterPart_)),
      sort_(new QCheckBox(t().dialogs.quickActions.sortBeforeCount(), counterPart_)),
      example_(new QLabel(this)),
      error_(makeErrorLine(QStringLiteral("prefixError"), this)) {
    setObjectName(QStringLiteral("quickActionsDialog"));
    QVBoxLayout* column = startDialog(this, t().dialogs.quickActions.title());

    auto* toggle = new QHBoxLayout;
    toggle->setSpacing(0);
    toggle->addWidget(counterButton_);
    toggle->addWidget(randomButton_);
    toggle->addStretch(1);
    column->addLayout(toggle);
    // A button group is exclusive by default, so checking one half releases the other, and a click
    // on the chosen half cannot leave both unchecked.
    auto* group = new QButtonGroup(this);
    group->addButton(counterButton_);
    group->addButton(randomButton_);
    // Connected to clicked and not to toggled, because setAction() sets the checked states itself
    // and would otherwise call itself again.
    connect(counterButton_, &QPushButton::clicked, this, [this] { setAction(Action::counter); });
    connect(randomButton_, &QPushButton::clicked, this, [this] { setAction(Action::random); });

    auto* counter = new QVBoxLayout(counterPart_);
    counter->setContentsMargins(0, 0, 0, 0);
    counter->setSpacing(8);
    counter->addWidget(new QLabel(t().dialogs.quickActions.prefix(), counterPart_));
    prefix_->setAccessibleName(t().dialogs.quickActions.prefix());
    counter->addWidget(prefix_);
    counter->addWidget(padZero_);
    counter->addWidget(sort_);
    column->addWidget(counterPart_);
    example_->setObjectName(QStringLiteral("example"));
    // The example contains text the user types, which automatic format detection could otherwise
    // render as markup.
    example_->setTextFormat(Qt::PlainText);
    column->addWidget(example_);
    column->addWidget(error_);
    // The sort box has no such connection, as it affects neither the example nor the check.
    connect(prefix_, &QLineEdit::textChanged, this, &QuickActionsDialog::refresh);
    connect(padZero_, &QCheckBox::toggled, this, &QuickActionsDialog::refresh);

    const DialogButtons buttons = addDialogButtons(this, column);
    cancel_ = buttons.cancel;
    confirm_ = buttons.confirm;
    connect(confirm_, &QPushButton::clicked, this, &QuickActionsDialog::apply);
    // Comes last because it ends in refresh(), which needs the confirm button to exist.
    setAction(Action::counter);
}

void QuickActionsDialog::setAction(Action action) {
    action_ = action;
    counterButton_->setChecked(action == Action::counter);
    randomButton_->setChecked(action == Action::random);
    counterPart_->setVisible(action == Action::counter);
    // Puts the cursor in the prefix field so that typing can start right away.
    if (action == Action::counter) prefix_->setFocus();
    refresh();
}

// With the prefix "Trip " the counter example reads "Trip 04.jpg" when padded and "Trip 4.jpg"
// when not. The random mode ignores the prefix and shows the fixed id.
QString QuickActionsDialog::exampleText() const {
    const QString name = action_ == Action::random ? exampleId_ + QStringLiteral(".jpg")
                                                   : prefix_->text() + (padZero_->isChecked() ? QStringLiteral("04.jpg") : QStringLiteral("4.jpg"));
    return t().general.example() + QStringLiteral(": ") + isolateValue(name);
}

void QuickActionsDialog::refresh() {
    example_->setText(exampleText());
    // The prefix is typed by the user: a name the receiving side would refuse is refused here.
    const std::optional<QString> refused =
        action_ == Action::counter ? refusedNameText(prefix_->text() + QStringLiteral("1.jpg"), OutsideName::relativePath) : std::nullopt;
    error_->setText(refused.value_or(QString()));
    error_->setVisible(refused.has_value());
    confirm_->setEnabled(!refused);
    // The error line and the counter part come and go, so the dialog is fitted to its contents
    // again.
    adjustSize();
}

// A disabled button sends no click, so the check matters for calls that arrive by another way. The
// dialog is accepted only after the selection has been changed, so whoever waits for the result
// finds the new names in place.
void QuickActionsDialog::apply() {
    if (!confirm_->isEnabled()) return;
    if (action_ == Action::random) selection_.applyRandom();
    else selection_.applyCounter(padZero_->isChecked(), prefix_->text(), sort_->isChecked());
    accept();
}

}  // namespace qm
