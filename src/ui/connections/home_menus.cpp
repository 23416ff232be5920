/*
 * Turns menu entries into translated texts and back, and gives each text an icon and colour. Menus
 * are passed around as plain strings, so the text itself is the key: fromText() compares it with
 * the texts of the current language. Lists made before a language change have to be built again to
 * match.
 */
#include "ui/connections/home_menus.h"

#include "core/i18n/translations.h"

#include <array>

namespace qm::HomeMenus {
namespace {

// fromText() searches just this list, so an entry left out here is not recognised even if text()
// has a case for it.
constexpr std::array kEntries{HomeMenu::scan, HomeMenu::input, HomeMenu::qa, HomeMenu::help, HomeMenu::download,
                              HomeMenu::addCloudPan};

QStringList textsOf(std::initializer_list<HomeMenu> entries) {
    QStringList texts;
    for (const HomeMenu entry : entries) texts.append(text(entry));
    return texts;
}

}  // namespace

QString text(HomeMenu entry) {
    const auto& general = t().general;
    switch (entry) {
        case HomeMenu::scan: return general.scanConnect();
        case HomeMenu::input: return general.manualConnect();
        case HomeMenu::qa: return general.troubleshoot();
        case HomeMenu::help: return general.usageInstructions();
        case HomeMenu::download: return general.downloadOtherEnds();
        // The entry's own name; "please login first" is what it answers while signed out.
        case HomeMenu::addCloudPan: return t().driveScreens.addDrive();
    }
    // Without a default label above, compilers can warn about an enumerator that has no case.
    return {};
}

std::optional<HomeMenu> fromText(const QString& menuText) {
    for (const HomeMenu entry : kEntries) {
        if (text(entry) == menuText) return entry;
    }
    return std::nullopt;
}

HomeMenuLook lookOf(const QString& menuText, const QColor& primary) {
    const std::optional<HomeMenu> entry = fromText(menuText);
    // Text that matches no entry gets a plus in `primary`; the matched entries below use fixed
    // colours instead.
    if (!entry) return {IconKind::plus, primary};
    switch (*entry) {
        case HomeMenu::scan: return {IconKind::qrScanner, QColor(0xFF2196F3u)};
        case HomeMenu::input: return {IconKind::edit, QColor(0xFF4CAF50u)};
        case HomeMenu::qa: return {IconKind::questionMark, QColor(0xFFFF9800u)};
        case HomeMenu::help: return {IconKind::file, QColor(0xFF9C27B0u)};
        case HomeMenu::download: return {IconKind::download, QColor(0xFF009688u)};
        case HomeMenu::addCloudPan: return {IconKind::cloud, QColor(0xFF3F51B5u)};
    }
    return {IconKind::plus, primary};
}

// Leaves out scan, though fromText() still recognises its text.
QStringList desktopMenus() {
    return textsOf({HomeMenu::input, HomeMenu::qa, HomeMenu::addCloudPan, HomeMenu::help, HomeMenu::download});
}

QStringList mobileMenus() {
    return textsOf({HomeMenu::scan, HomeMenu::input, HomeMenu::addCloudPan, HomeMenu::qa, HomeMenu::help,
                    HomeMenu::download});
}

}  // namespace qm::HomeMenus
