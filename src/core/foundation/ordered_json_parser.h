#pragma once

#include "core/foundation/json_fields.h"

#include <optional>
#include <string_view>

namespace qm {

// Parses JSON text into an ordered document in time linear in its size. The library's own parser
// looks up every key of an ordered object among the keys before it, so an object with n keys
// costs n² comparisons: a peer's offer of 100,000 files would stall the application for minutes.
// Repeated keys keep the first position and the last value, as the library's parser does.
// None when the text is not valid JSON.
std::optional<OrderedJson> parseOrderedJson(std::string_view text);

// Appends a key the caller knows to be new, without the library's linear search for it.
void appendNewKey(OrderedJson& object, const std::string& key, OrderedJson value);

}  // namespace qm
