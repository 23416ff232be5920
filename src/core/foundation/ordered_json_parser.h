#pragma once

#include "core/foundation/json_fields.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

// Parses JSON text into an ordered document in time linear in its size. The library's own parser
// looks up every key of an ordered object among the keys before it, so an object with n keys
// costs n² comparisons: a peer's offer of 100,000 files would stall the application for minutes.
// Repeated keys keep the first position and the last value, as the library's parser does.
// None when the text is not valid JSON.
std::optional<OrderedJson> parseOrderedJson(std::string_view text);

// The members of the object under one key of the top-level object, handed out one at a time as
// each ends instead of kept: the tree of an object of many members takes several times the room
// of its text. The document holds an empty object under that key.
struct StreamedMembers {
    std::string key;
    // Each time that key's object starts: a repeated key replaces the members handed out before.
    std::function<void()> restart;
    std::function<void(std::string key, OrderedJson value)> member;
};
std::optional<OrderedJson> parseOrderedJson(std::string_view text, const StreamedMembers& streamed);
// `parseJsonObject` with the members of one object handed out as above.
Result<OrderedJson> parseJsonObject(const QByteArray& bytes, const StreamedMembers& streamed);

// Appends a key the caller knows to be new, without the library's linear search for it.
void appendNewKey(OrderedJson& object, const std::string& key, OrderedJson value);

}  // namespace qm
