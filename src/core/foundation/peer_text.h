#pragma once

#include <QString>
#include <QStringView>

namespace qm {

// Texts that come from other devices (aliases, file names, ids, models) are cut to this many
// characters before they go into a log line; a whole record a peer sent, to the longer length.
inline constexpr qsizetype kPeerTextLogLength = 256;
inline constexpr qsizetype kPeerRecordLogLength = 1024;

// `text`, which another device chose, made fit for one log line: control characters, line
// separators and the controls of bidirectional text are written as escapes ("\n", "\r", "\t",
// "\x1b", "\u2028", "\u202e"), so that the text can never start a line of its own or turn the
// rest of the line around, and a text longer than `maxLength` is cut there and ends with "…".
QString peerText(QStringView text, qsizetype maxLength = kPeerTextLogLength);

}  // namespace qm
