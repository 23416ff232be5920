/*
 * Builds a list of common problems, each card giving a symptom, its solution and, where there is
 * one, buttons to fix it. build() first describes the problems as data and then turns each entry
 * into a card, choosing the action that fits the running platform. A button calls a function,
 * hands commands to the services or says that the fix is not available here. The command lines on
 * show are read from the same plan as the main button's action, so text and action agree. The
 * lookup methods find widgets by the object names set in build(), so both sides must use the same
 * names.
 */
#include "ui/settings/troubleshoot_page.h"

#include "core/i18n/text_arg.h"
#include "core/i18n/translations.h"
#include "core/settings/settings_notifier.h"
#include "ui/views/card.h"
#include "ui/views/compact_controls.h"
#include "ui/views/icons.h"
#include "ui/views/responsive.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace qm {
namespace {

constexpr int kCrossFadeMs = 200;

// Translates between the two platform enumerations. There is no default case, so a compiler can
// point out a platform that was left out; a value outside the named ones gives nothing.
std::optional<TargetPlatform> targetOf(Platform platform) {
    switch (platform) {
    case Platform::Android: return TargetPlatform::Android;
    case Platform::Ios: return TargetPlatform::IOS;
    case Platform::Linux: return TargetPlatform::Linux;
    case Platform::MacOs: return TargetPlatform::MacOS;
    case Platform::Windows: return TargetPlatform::Windows;
    }
    return std::nullopt;
}

// Gives the first action listed for the platform, or null if there is none, which the button turns
// into a notice. The pointer leads into the plan and is valid only as long as the plan is. An
// empty target equals no entry, so it gives null too.
const FixAction* actionFor(const FixButtonPlan& plan, Platform platform) {
    const std::optional<TargetPlatform> target = targetOf(platform);
    for (const auto& [where, action] : plan.actions) {
        if (where == target) return &action;
    }
    return nullptr;
}

// One card's content. The texts are already translated, so the entries are made anew in each
// build.
struct TroubleshootItem {
    QString symptom;
    QString solution;
    // Without a primary plan the card gets no row of buttons. Only this plan's commands can be
    // unfolded on the card.
    std::optional<FixButtonPlan> primary;
    // Looked at only if there is a primary plan, and its commands are not listed on the card.
    std::optional<FixButtonPlan> secondary;
};

}  // namespace

// A netsh rule with a port names a single protocol, so TCP and UDP need one rule each. For port
// 5000 the two lines end in "protocol=TCP localport=5000" and "protocol=UDP localport=5000". The
// first arg() fills %1 and the second fills %2, so the protocol has to be given first.
QStringList firewallRuleCommands(int port) {
    const QString rule = QStringLiteral("netsh advfirewall firewall add rule name=\"kvo\" dir=in action=allow protocol=%1 localport=%2");
    return {rule.arg(QStringLiteral("TCP")).arg(port), rule.arg(QStringLiteral("UDP")).arg(port)};
}

TroubleshootPage::TroubleshootPage(TroubleshootServices services, QWidget* parent)
    : RebuildingView(parent), services_(std::move(services)) {
    // The firewall texts and commands follow the port at once.
    rebuildOn(services_.settings);
    start();
}

// The buttons belong to the content shown now. A rebuild makes new ones, so the list should be
// fetched again and not kept.
QList<QAbstractButton*> TroubleshootPage::fixButtons() const {
    return content()->findChildren<QAbstractButton*>(QStringLiteral("fix"));
}

// Only cards whose main action consists of commands on this platform have such a toggle, so the
// list can be empty.
QList<QAbstractButton*> TroubleshootPage::commandToggles() const {
    return content()->findChildren<QAbstractButton*>(QStringLiteral("showCommands"));
}

// Visibility is asked relative to the content, so an unfolded command counts even while the page
// itself is not on screen. A folded one is left out because the widget around it is hidden.
QStringList TroubleshootPage::shownCommands() const {
    QStringList shown;
    for (const QLabel* line : content()->findChildren<QLabel*>(QStringLiteral("command"))) {
        if (line->isVisibleTo(content())) shown << line->text();
    }
    return shown;
}

QWidget* TroubleshootPage::build(QWidget* parent) {
    const Strings& strings = t();
    setAccessibleName(strings.troubleshootPage.title());
    const int port = services_.settings ? services_.settings->state().port : 0;
    // The same action serves each platform listed for it below. If the service is absent, a tap
    // does nothing.
    const FreeFixAction permission{[this] {
        if (services_.requestStoragePermission) services_.requestStoragePermission();
    }};
    // A plan names only the platforms it can help on. The firewall fixes are for Windows alone and
    // the permission request is for Android, iOS and Windows, so on Linux and macOS each of these
    // buttons leads to the notice. The last problem has advice but no button.
    const std::vector<TroubleshootItem> items{
        {strings.general.deviceReceiveFileFailed(), strings.general.permissionNotGranted(),
         FixButtonPlan{strings.general.requestPermission(),
                       {{TargetPlatform::Android, permission}, {TargetPlatform::IOS, permission}, {TargetPlatform::Windows, permission}}},
         std::nullopt},
        {strings.troubleshootPage.firewall.symptom(), strings.troubleshootPage.firewall.solution(TextArg(static_cast<qint64>(port))),
         FixButtonPlan{strings.troubleshootPage.fixButton(), {{TargetPlatform::Windows, CommandFixAction{true, firewallRuleCommands(port)}}}},
         FixButtonPlan{strings.troubleshootPage.firewall.openFirewall(),
                       {{TargetPlatform::Windows, CommandFixAction{false, {QStringLiteral("wf")}}}}}},
        {strings.troubleshootPage.noConnection.symptom(), strings.troubleshootPage.noConnection.solution(), std::nullopt, std::nullopt},
    };

    auto* list = new ResponsiveListView(550, QMargins(15, 15, 15, 15), QMargins(15, 15, 15, 15), parent);
    list->setListName(strings.troubleshootPage.title());
    auto* subtitle = new QLabel(strings.troubleshootPage.subTitle(), list);
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setWordWrap(true);
    list->addWidget(subtitle);

    const ThemeColors colors = themeColors(this);
    // Makes one button for a plan. The colours are captured by reference because the lambda is
    // used only during this build, whereas the click handler below outlives it.
    const auto fixButton = [this, &colors](const FixButtonPlan& plan, QWidget* parent) {
        auto* button = new QPushButton(plan.label, parent);
        button->setObjectName(QStringLiteral("fix"));
        button->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border-radius:16px;padding:6px 16px;}"
                                             "QPushButton:focus{border:2px solid %3;}")
                                  .arg(cssColor(colors.primary), cssColor(colors.background), cssColor(colors.onBackground)));
        const FixAction* action = actionFor(plan, services_.platform);
        std::vector<TargetPlatform> where;
        for (const auto& entry : plan.actions) where.push_back(entry.first);
        // The action is copied into the handler: the pointer leads into the local list of items,
        // which is gone when build() returns. The platforms are copied for the same reason, and
        // the notice uses them to say where the fix does work.
        connect(button, &QPushButton::clicked, this, [this, button, where, action = action ? std::optional<FixAction>(*action) : std::nullopt] {
            if (!action) {
                if (services_.showNotAvailable) services_.showNotAvailable(button, where);
                else NotAvailableOnPlatformDialog(where, button).exec();
            } else if (const auto* free = std::get_if<FreeFixAction>(&*action)) {
                free->callback();
            } else if (services_.runCommands) {
                const auto& command = std::get<CommandFixAction>(*action);
                services_.runCommands(command.admin, command.commands);
            }
        });
        return button;
    };

    for (const TroubleshootItem& item : items) {
        auto* card = new Card(list);
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(10);
        auto* symptom = makeLeadingLabel(item.symptom, card);
        symptom->setWordWrap(true);
        setTextStyle(symptom, 16, QFont::Medium);
        column->addWidget(symptom);
        auto* solution = makeLeadingLabel(strings.troubleshootPage.solution() + u'\n' + item.solution, card);
        solution->setWordWrap(true);
        column->addWidget(solution);
        if (item.primary) {
            auto* buttons = new QHBoxLayout;
            buttons->setSpacing(10);
            buttons->addWidget(fixButton(*item.primary, card));
            if (item.secondary) buttons->addWidget(fixButton(*item.secondary, card));
            const FixAction* primary = actionFor(*item.primary, services_.platform);
            const auto* commands = primary ? std::get_if<CommandFixAction>(primary) : nullptr;
            // True only if the main button runs commands on this platform. On Windows the firewall
            // card lists its two netsh lines this way; the command of its second button is not
            // shown. On Linux the same card gets neither toggle nor lines.
            if (commands) {
                auto* lines = new QWidget(card);
                auto* linesColumn = new QVBoxLayout(lines);
                linesColumn->setContentsMargins(0, 0, 0, 0);
                linesColumn->setSpacing(10);
                QFont mono(QStringLiteral("RobotoMono"));
                mono.setStyleHint(QFont::Monospace);
                for (const QString& command : commands->commands) {
                    auto* line = new QLabel(command, lines);
                    line->setObjectName(QStringLiteral("command"));
                    line->setFont(mono);
                    line->setWordWrap(true);
                    // Lets the user select a command by mouse or keyboard and copy it, to run it
                    // by hand.
                    line->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
                    linesColumn->addWidget(line);
                }
                // The lines start folded, and a hidden widget takes no room in the column.
                lines->hide();
                auto* fade = new QGraphicsOpacityEffect(lines);
                lines->setGraphicsEffect(fade);
                // The handler keeps plain pointers to the lines and their effect. Both belong to
                // the same card as the toggle, so a rebuild removes them together.
                auto* toggle = new CustomIconButton(makeIcon(IconKind::info, colors.onBackground),
                                                    strings.troubleshootPage.showCommands(), [lines, fade] {
                                                        const bool show = !lines->isVisible();
                                                        lines->setVisible(show);
                                                        auto* animation = new QPropertyAnimation(fade, "opacity", fade);
                                                        animation->setDuration(kCrossFadeMs);
                                                        // Showing runs the opacity from 0 to 1 in 200 ms.
                                                        // Hiding takes effect at once through setVisible(),
                                                        // and the animation then stays at 1, leaving the
                                                        // effect fully opaque.
                                                        animation->setStartValue(show ? 0.0 : 1.0);
                                                        animation->setEndValue(1.0);
                                                        // The animation deletes itself when it ends, so
                                                        // repeated taps do not pile up objects. If the card
                                                        // goes first, the effect, being its parent, takes it
                                                        // along.
                                                        animation->start(QAbstractAnimation::DeleteWhenStopped);
                                                    },
                                                    card);
                toggle->setObjectName(QStringLiteral("showCommands"));
                buttons->addWidget(toggle);
                // The buttons go in before the lines, so the commands unfold beneath them.
                column->addLayout(buttons);
                column->addWidget(lines);
            } else {
                column->addLayout(buttons);
            }
            // Added after the toggle, if there is one, so that all buttons stay together at the
            // start of the row and the free width follows them.
            buttons->addStretch(1);
        }
        list->addWidget(card);
    }
    return list;
}

}  // namespace qm
