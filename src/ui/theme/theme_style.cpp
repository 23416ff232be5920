/*
 * Turns an AppTheme into the palette, style sheet and font that Qt draws the application with.
 * applyTheme is the entry point: it records the colour scheme, sets the font when the theme names
 * one, then installs the results of paletteFor and styleSheetFor. The palette carries plain colour
 * roles, while the sheet adds shapes, spacing and states such as hover, press and focus; both read
 * the same scheme, so a colour used in each has to change in both. The recorded scheme lives in
 * one static that appliedColorScheme exposes read-only.
 */
#include "ui/theme/theme_style.h"

#include "ui/theme/palette_sharing_style.h"
#include "ui/views/text_style.h"

#include <QApplication>
#include <QFont>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>
#include <cmath>

namespace qm {
namespace {

// fromRgba keeps the alpha byte; the QColor constructor that takes a QRgb would drop it and make
// translucent theme colours opaque.
QColor color(QRgb argb) { return QColor::fromRgba(argb); }

// Scales the alpha the colour already has instead of replacing it: an opaque colour at 0.38 gets
// alpha 0.38, a half transparent one about 0.19.
QColor colorWithOpacity(QRgb argb, double opacity) {
    QColor c = color(argb);
    c.setAlphaF(static_cast<float>(c.alphaF() * opacity));
    return c;
}

// Alpha is written as a fraction with three decimals, so opaque 10, 20, 30 gives rgba(10, 20, 30,
// 1.000). QString::number ignores the locale, so the decimal point cannot turn into a comma and
// split the argument.
QString css(const QColor& c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(QString::number(c.alphaF(), 'f', 3));
}

QString css(QRgb argb) { return css(color(argb)); }

// Ring width in pixels, used both as the border and as the amount taken off the padding, so that
// the two cancel out.
constexpr int kFocusRing = 2;

// Style sheets list the sides clockwise from the top, QMargins from the left: QMargins(24, 10, 16,
// 8) becomes 10px 16px 8px 24px.
QString padding(const QMargins& m) {
    return QStringLiteral("%1px %2px %3px %4px").arg(m.top()).arg(m.right()).arg(m.bottom()).arg(m.left());
}

}  // namespace

QPalette paletteFor(const AppTheme& theme) {
    const ColorScheme& s = theme.scheme;
    QPalette p;
    // Leaves the Disabled group alone; meant for the text roles, whose disabled colour is set
    // separately below.
    const auto both = [&p](QPalette::ColorRole role, const QColor& c) {
        p.setColor(QPalette::Active, role, c);
        p.setColor(QPalette::Inactive, role, c);
    };
    // setColor without a group writes Active, Inactive and Disabled at once.
    const auto all = [&p](QPalette::ColorRole role, const QColor& c) { p.setColor(role, c); };

    all(QPalette::Window, color(s.background));
    all(QPalette::Base, color(s.surface));
    all(QPalette::AlternateBase, color(s.surfaceVariant));
    all(QPalette::Button, color(s.secondaryContainer));
    all(QPalette::Highlight, color(s.primary));
    all(QPalette::HighlightedText, color(s.onPrimary));
    all(QPalette::ToolTipBase, color(s.inverseSurface));
    all(QPalette::ToolTipText, color(s.onInverseSurface));
    all(QPalette::Link, color(s.primary));
    all(QPalette::LinkVisited, color(s.tertiary));
    all(QPalette::BrightText, color(s.error));
    all(QPalette::Light, color(s.surface));
    all(QPalette::Midlight, color(s.surfaceVariant));
    all(QPalette::Mid, color(s.outlineVariant));
    all(QPalette::Dark, color(s.outline));
    all(QPalette::Shadow, color(s.shadow));

    both(QPalette::WindowText, color(s.onBackground));
    both(QPalette::Text, color(s.onSurface));
    both(QPalette::ButtonText, color(s.onSecondaryContainer));
    both(QPalette::PlaceholderText, color(s.onSurfaceVariant));
    // Disabled content is the on-surface colour at 38 %, as the design system draws it.
    const QColor disabled = colorWithOpacity(s.onSurface, 0.38);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText}) {
        p.setColor(QPalette::Disabled, role, disabled);
    }
    // Has to follow the call that sets Button for all groups, which would otherwise overwrite this
    // 12 % fill.
    p.setColor(QPalette::Disabled, QPalette::Button, colorWithOpacity(s.onSurface, 0.12));
    return p;
}

QString styleSheetFor(const AppTheme& theme) {
    const ColorScheme& s = theme.scheme;
    const QString elevatedForeground = css(theme.elevatedButtonForeground.value_or(s.primary));
    QString sheet;
    // Each arg call fills the lowest numbers still open: two colours take %1 and %2, the radius
    // %3, then the padding and three colours %4 to %7. The radius needs its own call because the
    // form with several arguments accepts strings only. Keep the calls in the order of the
    // numbers.
    sheet += QStringLiteral(
                 "QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QComboBox {"
                 " background: %1; border: 1px solid %2; border-radius: %3px; padding: %4; color: %5;"
                 " selection-background-color: %6; selection-color: %7; min-height: 32px; }\n")
                 .arg(css(theme.inputFill), css(theme.inputBorder))
                 .arg(theme.inputRadius)
                 .arg(padding(theme.inputPadding), css(s.onSurface), css(s.primary), css(s.onPrimary));
    sheet += QStringLiteral("QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus { border: 1px solid %1; }\n")
                 .arg(css(theme.inputBorder));
    sheet += QStringLiteral(
        "QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; width: 20px; border: none; }\n"
        "QComboBox::down-arrow { image: url(:/assets/img/arrow-down.png); width: 12px; height: 12px; }\n");
    // Check boxes: an outlined square that fills with the primary colour when checked.
    const bool lightMark = qGray(s.onPrimary) > 127;
    // qGray maps the on-primary colour to 0..255: white gives 255 and picks the white mark, black
    // gives 0 and picks the dark one, so the mark stays readable on the primary fill.
    sheet += QStringLiteral(
                 "QCheckBox { spacing: 8px; }\n"
                 "QCheckBox::indicator { width: 14px; height: 14px; border: 2px solid %1; border-radius: 3px; background: transparent; }\n"
                 "QCheckBox::indicator:checked { background: %2; border-color: %2; image: url(%3); }\n"
                 "QCheckBox::indicator:disabled { border-color: %4; }\n")
                 .arg(css(s.onSurfaceVariant), css(s.primary),
                      lightMark ? QStringLiteral(":/assets/img/check-white.png") : QStringLiteral(":/assets/img/check-dark.png"),
                      css(colorWithOpacity(s.onSurface, 0.38)));
    // Filled buttons; flat buttons are the text buttons; the "elevated" class the raised ones.
    sheet += QStringLiteral(
                 "QPushButton { background: %1; color: %2; border: none; border-radius: %3px; padding: %4; }\n"
                 "QPushButton:hover { background: %5; }\n"
                 "QPushButton:pressed { background: %6; }\n"
                 "QPushButton:disabled { background: %7; color: %8; }\n")
                 .arg(css(s.primary), css(s.onPrimary))
                 .arg(theme.buttonRadius)
                 .arg(padding(theme.buttonPadding), css(colorWithOpacity(s.primary, 0.92)),
                      css(colorWithOpacity(s.primary, 0.84)), css(colorWithOpacity(s.onSurface, 0.12)),
                      css(colorWithOpacity(s.onSurface, 0.38)));
    // Among rules of equal weight the later one wins, and a pseudo-state weighs as much as an
    // attribute. These rules therefore have to stay below the filled button's hover and pressed
    // rules.
    sheet += QStringLiteral(
                 "QPushButton:flat { background: transparent; color: %1; }\n"
                 "QPushButton:flat:hover { background: %2; }\n"
                 "QPushButton[elevated=\"true\"] { background: %3; color: %4; padding: %5; }\n")
                 .arg(css(s.primary), css(colorWithOpacity(s.primary, 0.08)), css(theme.cardColorWithElevation),
                      elevatedForeground, padding(theme.elevatedButtonPadding));
    // Keyboard focus: a ring inside the button's own size, taken out of its padding.
    const auto inset = [](const QMargins& m) {
        // A padding of 16 becomes 14, and with the 2 px border the button keeps its size when
        // focus arrives. Paddings below 2 stop at 0, as a negative one would be invalid.
        return QMargins(std::max(0, m.left() - kFocusRing), std::max(0, m.top() - kFocusRing),
                        std::max(0, m.right() - kFocusRing), std::max(0, m.bottom() - kFocusRing));
    };
    // The elevated button needs its own focus padding: the plain focus rule has the same weight as
    // the elevated rule and comes later, so it would replace the elevated padding with the filled
    // button's. The border is inherited from the plain focus rule.
    sheet += QStringLiteral(
                 "QPushButton:focus { border: %1px solid %2; padding: %3; }\n"
                 "QPushButton[elevated=\"true\"]:focus { padding: %4; }\n")
                 .arg(kFocusRing)
                 .arg(css(s.onSurface), padding(inset(theme.buttonPadding)), padding(inset(theme.elevatedButtonPadding)));
    // Tool buttons without a sheet of their own: the same ring.
    sheet += QStringLiteral("QToolButton:focus { border: %1px solid %2; border-radius: 6px; }\n").arg(kFocusRing).arg(css(s.onSurface));
    // Dialogs share the cards' surface colour: an edge keeps them apart from the cards behind,
    // where no window frame or shadow does (dark desktops, frameless popups).
    sheet += QStringLiteral("QDialog, QMessageBox, QFileDialog { background: %1; border: 1px solid %4; }\n"
                            "QDialog QLabel#qt_msgbox_label { color: %2; font-size: %3; }\n")
                 .arg(css(theme.dialogBackground), css(theme.dialogContentColor), cssFontSize(theme.dialogContentSize),
                      css(s.outline));
    sheet += QStringLiteral("QToolTip { background: %1; color: %2; border: none; border-radius: 4px; padding: 4px 8px; }\n")
                 .arg(css(s.inverseSurface), css(s.onInverseSurface));
    // The program's context menus: the card in `bg`, entries in `onBg`, hovered ones on `onBg` at
    // 20 %, disabled ones at 70 %.
    sheet += QStringLiteral(
                 "QMenu { background: %1; color: %2; border: 1px solid %3; border-radius: 5px; padding: 4px 0px; }\n"
                 "QMenu::item { padding: 6px 24px; background: transparent; color: %2; }\n"
                 "QMenu::item:selected { background: %4; color: %2; }\n"
                 "QMenu::item:disabled { color: %5; }\n")
                 .arg(css(theme.bg), css(theme.onBg), css(colorWithOpacity(theme.onBg, 0.12)),
                      css(colorWithOpacity(theme.onBg, 0.2)), css(colorWithOpacity(theme.onBg, 0.7)));
    return sheet;
}

void useFusionStyle() {
    // QApplication takes ownership of the style object passed to it.
    QApplication::setStyle(new PaletteSharingStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
}

namespace {

// A function-local static, empty until the first applyTheme and built on first use, so its readers
// do not depend on the start-up order of other statics.
std::optional<ColorScheme>& lastScheme() {
    static std::optional<ColorScheme> scheme;
    return scheme;
}

}  // namespace

// The reference follows later theme changes; copy the scheme to keep the colours of one moment.
const std::optional<ColorScheme>& appliedColorScheme() { return lastScheme(); }

void applyTheme(QApplication& application, const AppTheme& theme) {
    // Recorded before anything is installed, because setting the palette and style sheet sends
    // change events, and a handler that asks for appliedColorScheme must get the new scheme.
    lastScheme() = theme.scheme;
    if (!theme.fontFamily.isEmpty()) {
        // Starts from the current application font, so only the family changes and size and weight
        // stay. A theme without a family leaves the font in use untouched.
        QFont font = QApplication::font();
        font.setFamilies({theme.fontFamily});
        QApplication::setFont(font);
    }
    QApplication::setPalette(paletteFor(theme));
    application.setStyleSheet(styleSheetFor(theme));
}

}  // namespace qm
