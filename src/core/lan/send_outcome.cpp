/*
 * Converts a send outcome to and from its stored number and its fixed English name by scanning one
 * table, and to a translated label by a separate switch.
 */
#include "core/lan/send_outcome.h"

#include "core/i18n/translations.h"

#include <array>
#include <utility>

namespace qm {
namespace {

// A new outcome needs a row here and a larger array size; without the row its own code would read
// back as failed.
constexpr std::array<std::pair<SendOutcome, const char*>, 4> kNames{{
    {SendOutcome::sent, "sent"},
    {SendOutcome::cancelled, "cancelled"},
    {SendOutcome::failed, "failed"},
    {SendOutcome::skipped, "skipped"},
}};

}  // namespace

qint64 sendOutcomeCode(SendOutcome outcome) { return static_cast<qint64>(outcome); }

SendOutcome sendOutcomeOfCode(qint64 code) {
    // Comparing with the table instead of casting keeps a number outside the enum, such as 7, from
    // becoming an outcome.
    for (const auto& [value, name] : kNames)
        if (sendOutcomeCode(value) == code) return value;
    return SendOutcome::failed;
}

QString sendOutcomeNameOf(SendOutcome outcome) {
    for (const auto& [value, name] : kNames)
        if (value == outcome) return QString::fromLatin1(name);
    return QStringLiteral("failed");
}

std::optional<SendOutcome> parseSendOutcomeName(const QString& name) {
    // The match is exact and case-sensitive, so "Sent" yields nullopt.
    for (const auto& [value, entry] : kNames)
        if (name == QLatin1StringView(entry)) return value;
    return std::nullopt;
}

QString sendOutcomeLabel(SendOutcome outcome) {
    const auto& texts = t().sendHistory;
    switch (outcome) {
    case SendOutcome::sent: return {};
    case SendOutcome::cancelled: return texts.cancelled();
    case SendOutcome::failed: return texts.failed();
    case SendOutcome::skipped: return texts.skipped();
    }
    return {};
}

}  // namespace qm
