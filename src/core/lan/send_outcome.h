#pragma once

#include <QString>

#include <optional>

namespace qm {

// How the upload of one offered file ended, as its send-history entry keeps it. The values are
// what the history row's status column holds: rows written before outcomes were kept hold 0.
enum class SendOutcome {
    sent = 0,
    cancelled = 1,  // the sender or the receiver ended the session first
    failed = 2,
    skipped = 3,  // the receiver did not accept the file
};

qint64 sendOutcomeCode(SendOutcome outcome);
// A code no version writes reads as failed: a row is never shown as sent on a guess.
SendOutcome sendOutcomeOfCode(qint64 code);

QString sendOutcomeNameOf(SendOutcome outcome);  // "sent", "cancelled", "failed", "skipped"
std::optional<SendOutcome> parseSendOutcomeName(const QString& name);

// The short label a conversation shows beside a file that was not sent; "" for a sent one.
QString sendOutcomeLabel(SendOutcome outcome);

}  // namespace qm
