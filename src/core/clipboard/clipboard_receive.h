#pragma once

#include "core/foundation/future.h"
#include "core/foundation/result.h"

namespace qm {

class ClipboardHistoryNotifier;
class ClipboardNotifier;
struct DirectMessageEntry;

// Puts a peer's clipboard text on the clipboard without sending it back, then records it in the
// history with the sender's alias and the time of now. Checks nothing about the sender: the
// routes do. An error, and no record, when the text does not decode or the clipboard did not
// take it.
Future<Status> handleReceiveClipboardMessage(ClipboardNotifier& clipboard, ClipboardHistoryNotifier& history,
                                             const DirectMessageEntry& message);

}  // namespace qm
