/*
 * Guesses the system and browser from a User-Agent text by looking for marker words in ordered
 * rule tables. Both lookups go through firstMatch, and describe() joins their results into one
 * label.
 */
#include "core/lan/user_agent_analyzer.h"

#include <initializer_list>
#include <utility>

namespace qm {
namespace {

struct Rule {
    std::initializer_list<const char16_t*> markers;
    const char16_t* answer;
};

// Rules are tried in the order given, and any one marker of a rule is enough. The position of a
// marker in the text plays no part, so reordering a table can change answers.
std::optional<QString> firstMatch(const QString& text, std::initializer_list<Rule> rules) {
    for (const Rule& rule : rules)
        for (const char16_t* marker : rule.markers)
            if (text.contains(QStringView(marker), Qt::CaseSensitive)) return QString::fromUtf16(rule.answer);
    return std::nullopt;
}

}  // namespace

std::optional<QString> UserAgentAnalyzer::getOS(const QString& userAgent) {
    // An iPhone's text says "like Mac OS X" but not "Macintosh", so it reaches the iOS rule.
    // Android's text names Linux without "X11".
    return firstMatch(userAgent, {
                                     {{u"Win"}, u"Windows"},
                                     {{u"Android"}, u"Android"},
                                     {{u"Macintosh"}, u"macOS"},
                                     {{u"iPhone", u"iPad", u"iPod"}, u"iOS"},
                                     {{u"X11"}, u"Linux"},
                                 });
}

std::optional<QString> UserAgentAnalyzer::getBrowser(const QString& userAgent) {
    return firstMatch(userAgent, {
                                     {{u"Firefox"}, u"Firefox"},
                                     {{u"Chrome"}, u"Chrome"},
                                     {{u"Safari"}, u"Safari"},
                                     {{u"Opera", u"OPR"}, u"Opera"},
                                     {{u"Edg"}, u"Edge"},
                                     {{u"MSIE", u"Trident"}, u"Internet Explorer"},
                                     {{u"insomnia"}, u"Insomnia"},
                                 });
}

QString UserAgentAnalyzer::describe(const std::optional<QString>& userAgent) {
    const QString unknown = QStringLiteral("Unknown");
    if (!userAgent) return unknown;
    const auto browser = getBrowser(*userAgent);
    const auto os = getOS(*userAgent);
    // Firefox on Windows gives "Firefox (Windows)"; when one half is unknown the other stands
    // alone without brackets.
    if (browser && os) return *browser + QStringLiteral(" (") + *os + u')';
    if (browser) return *browser;
    if (os) return *os;
    return unknown;
}

}  // namespace qm
