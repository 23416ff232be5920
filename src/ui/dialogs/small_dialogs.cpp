/*
 * Implements the small dialogs: a text prompt, several notices and the sheet for an empty
 * selection. Most are a NoticeDialog given translated texts, some with extra lines or a changed
 * text label. Two of them also have a static open(), which goes through openNotice to pick a
 * dialog or a bottom sheet and returns without waiting. The text prompt instead blocks in ask()
 * and returns what its confirm button stored.
 */
#include "ui/dialogs/small_dialogs.h"

#include "core/foundation/platform.h"
#include "core/i18n/text_arg.h"
#include "core/i18n/text_direction.h"
#include "core/i18n/translations.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {
namespace {

// A centred filled close button for the sheet forms.
QWidget* sheetCloseRow(QPushButton* button, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->addStretch(1);
    // The row takes the button over, whatever parent it had, so a button created without one is
    // deleted along with the sheet.
    button->setParent(row);
    layout->addWidget(button);
    layout->addStretch(1);
    return row;
}

// Opens a one-button notice in the form of this platform: the dialog that `makeDialog` builds on
// desktop systems, elsewhere a sheet with the same title and text and a centred close button.
template <typename MakeDialog>
QDialog* openNotice(QWidget* parent, const QString& title, const QString& text, MakeDialog makeDialog) {
    QDialog* dialog = nullptr;
    if (checkPlatformIsDesktop()) {
        // Called at once, before this function returns, so the callers' lambdas may capture their
        // parameters by reference.
        dialog = makeDialog();
    } else {
        auto* close = makeFilledButton(t().general.close(), nullptr);
        auto* sheet = new CustomBottomSheet(title, text, nullptr, parent);
        // Relies on the sheet's constructor having installed a layout; the close row is appended
        // after what that layout already holds.
        sheet->layout()->addWidget(sheetCloseRow(close, sheet));
        QObject::connect(close, &QPushButton::clicked, sheet, &QDialog::accept);
        dialog = sheet;
    }
    // The dialog deletes itself once closed, so a caller must not keep the returned pointer beyond
    // that; a QPointer or the `finished` signal tells when it goes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Called through QDialog*, this is the base class's open(), which shows the dialog and returns
    // at once. The static open() of the notice classes hides that name in their own scope.
    dialog->open();
    return dialog;
}

}  // namespace

MessageInputDialog::MessageInputDialog(const std::optional<QString>& initialText, QWidget* parent)
    : QDialog(parent), field_(new QPlainTextEdit(this)) {
    const Strings& strings = t();
    setWindowTitle(strings.general.sendTextFile());
    setMinimumWidth(420);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 14);
    column->setSpacing(10);
    auto* title = new QLabel(strings.general.sendTextFile(), this);
    setTextStyle(title, 20, QFont::DemiBold);
    column->addWidget(title);
    auto* hint = new QLabel(strings.general.textFileHint(), this);
    hint->setWordWrap(true);
    setTextStyle(hint, 13, QFont::Normal, themeColors(this).muted);
    column->addWidget(hint);

    // No initial text and an empty one look the same here: the field starts empty.
    field_->setPlainText(initialText.value_or(QString()));
    field_->setAccessibleName(strings.general.sendTextFile());
    const int line = field_->fontMetrics().lineSpacing();
    // With a line spacing of 18 pixels this gives 3 x 18 + 16 = 70.
    field_->setMinimumHeight(3 * line + 16);  // at least three lines; it grows with the dialog
    field_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: none; border-radius: 8px; padding: 6px; }")
                              .arg(cssColor(themeColors(this).inputFill)));
    column->addWidget(field_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = makeTextButton(strings.general.cancel(), this);
    confirm_ = makeTextButton(strings.general.confirm(), this);
    buttons->addWidget(cancel_);
    buttons->addWidget(confirm_);
    column->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, [this] {
        // Stored before accept() ends the event loop in ask(). Confirming an empty field stores an
        // empty string, which stays distinct from the unset value left by cancelling.
        typed_ = field_->toPlainText();
        accept();
    });
    // Typing can start right away. Enter in this field inserts a line break, so it does not
    // confirm the dialog.
    field_->setFocus();
}

// The dialog lives on the stack, and the text is copied into the return value before it is
// destroyed.
std::optional<QString> MessageInputDialog::ask(QWidget* parent, const std::optional<QString>& initialText) {
    MessageInputDialog dialog(initialText, parent);
    dialog.exec();
    return dialog.typedText();
}

CannotOpenFileDialog::CannotOpenFileDialog(const QString& path, QWidget* parent)
    : NoticeDialog(t().dialogs.cannotOpenFile.title(), t().dialogs.cannotOpenFile.content(TextArg(path)), parent) {}

QDialog* CannotOpenFileDialog::open(QWidget* parent, const QString& path) {
    // Title and text are passed here for the sheet, while the dialog's constructor looks up its
    // own; change both places together so the two forms keep the same wording.
    return openNotice(parent, t().dialogs.cannotOpenFile.title(), t().dialogs.cannotOpenFile.content(TextArg(path)),
                      [&] { return new CannotOpenFileDialog(path, parent); });
}

EncryptionDisabledNotice::EncryptionDisabledNotice(QWidget* parent)
    : NoticeDialog(t().dialogs.encryptionDisabledNotice.title(), t().dialogs.encryptionDisabledNotice.content(), parent) {}

QDialog* EncryptionDisabledNotice::open(QWidget* parent) {
    return openNotice(parent, t().dialogs.encryptionDisabledNotice.title(), t().dialogs.encryptionDisabledNotice.content(),
                      [&] { return new EncryptionDisabledNotice(parent); });
}

QString targetPlatformName(TargetPlatform platform) {
    switch (platform) {
        case TargetPlatform::Android: return QStringLiteral("Android");
        case TargetPlatform::Fuchsia: return QStringLiteral("Fuchsia");
        case TargetPlatform::IOS: return QStringLiteral("iOS");
        case TargetPlatform::Linux: return QStringLiteral("Linux");
        case TargetPlatform::MacOS: return QStringLiteral("macOS");
        case TargetPlatform::Windows: return QStringLiteral("Windows");
    }
    // Reached only by a value outside the enumerators. Leaving out a default case lets the
    // compiler warn when a new platform has no name here.
    return {};
}

NotAvailableOnPlatformDialog::NotAvailableOnPlatformDialog(const std::vector<TargetPlatform>& platforms, QWidget* parent)
    : NoticeDialog(t().dialogs.notAvailableOnPlatform.title(), t().dialogs.notAvailableOnPlatform.content(), parent) {
    // The base constructor has already put the text into body(), so the lines follow it in the
    // order given. A repeated platform gets a repeated line, and an empty list leaves just the
    // text.
    for (const TargetPlatform platform : platforms) {
        lines_ << QStringLiteral("- ") + isolateValue(targetPlatformName(platform));
        body()->addWidget(new QLabel(lines_.last(), this));
    }
}

NoPermissionDialog::NoPermissionDialog(QWidget* parent)
    : NoticeDialog(t().dialogs.noPermission.title(), t().dialogs.noPermission.content(), parent) {}

ErrorDialog::ErrorDialog(const QString& errorMessage, QWidget* parent)
    : NoticeDialog(t().dialogs.errorDialog.title(), isolateValue(errorMessage), parent) {
    // An error message may contain angle brackets; plain text shows them literally instead of
    // reading them as markup.
    textLabel()->setTextFormat(Qt::PlainText);
    textLabel()->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

NoFilesDialog::NoFilesDialog(std::function<void()> popToRoot, QWidget* parent)
    : CustomBottomSheet(t().dialogs.noFiles.title(), t().dialogs.noFiles.content(), nullptr, parent),
      close_(makeFilledButton(t().general.close(), this)) {
    layout()->addWidget(sheetCloseRow(close_, this));
    connect(close_, &QPushButton::clicked, this, [this, popToRoot = std::move(popToRoot)] {
        // The sheet closes first, then the screens beneath it. Only this button runs popToRoot:
        // dismissing the sheet in another way does not, and an empty function is skipped.
        accept();
        if (popToRoot) popToRoot();
    });
}

}  // namespace qm
