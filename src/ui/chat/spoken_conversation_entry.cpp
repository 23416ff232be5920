/*
 * Words one conversation entry for a screen reader: a direct message is its description alone,
 * while another entry puts the file name and size before that description.
 */
#include "ui/chat/spoken_conversation_entry.h"

#include "core/cloud/unify_message.h"
#include "core/foundation/format_utils.h"
#include "core/i18n/text_direction.h"
#include "core/i18n/translations.h"

namespace qm {

QString spokenConversationEntry(const UnifyMessage& message) {
    if (message.directMessage()) return message.msgDescription();
    return t().fileViews.fileRow(isolateValue(message.getFileName()), isolateValue(asReadableFileSize(message.getFileSize())),
                                 message.msgDescription());
}

}  // namespace qm
