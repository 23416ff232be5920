/*
 * Takes a peer's message through decoding, the clipboard write and the history insert, each step
 * running only if the one before succeeded.
 */
#include "core/clipboard/clipboard_receive.h"

#include "core/clipboard/clipboard_history_notifier.h"
#include "core/clipboard/clipboard_notifier.h"
#include "core/db/clipboard_content.h"
#include "core/lan/direct_message_entry.h"

#include <QDateTime>

namespace qm {

Future<Status> handleReceiveClipboardMessage(ClipboardNotifier& clipboard, ClipboardHistoryNotifier& history,
                                             const DirectMessageEntry& message) {
    const Result<QString> text =
        ClipboardContent{.content = message.data, .base64Encoded = message.base64Encoded}.realContent();
    if (!text) return ready(Status(text.error()));
    // The text is already decoded, so the first false prevents a second decoding; the second false
    // pauses listening during the write.
    if (const Status written = setClipboard(clipboard, *text, false, false); !written) return ready(written);
    // Stored in decoded form, hence base64Encoded is false whatever the message said.
    return history.add(ClipboardContent{.content = *text,
                                        .createTime = QDateTime::currentDateTime(),
                                        .sender = message.senderAlias,
                                        .base64Encoded = false});
}

}  // namespace qm
