#pragma once

#include <QString>

namespace qm {

class UnifyMessage;

// What a screen reader says for an entry of a device conversation, in the window's language: a
// file's name and size before how it went ("report.pdf, 1.2 MB, [Sent] File"), a text its words.
QString spokenConversationEntry(const UnifyMessage& message);

}  // namespace qm
