/*
 * Turns JSON text into an ordered document through the library's event interface. The parser
 * drives a Builder, which keeps a stack of the open containers: a value goes into the innermost
 * one, and an object's members wait in its frame until the object ends. With streaming, the
 * members of one top-level object go to the caller's callbacks instead. A syntax error yields no
 * document, but members handed out before it are not taken back.
 */
#include "core/foundation/ordered_json_parser.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace qm {
namespace {

using Object = OrderedJson::object_t;
using Container = Object::Container;
using Entries = std::vector<std::pair<std::string, OrderedJson>>;

// Repeated keys: the first position keeps the last value.
void collapseRepeatedKeys(Entries& entries) {
    // The views point into the keys of `entries`, so those keys must stay put until the last
    // look-up; the loop below therefore copies each key and moves only the value.
    std::unordered_map<std::string_view, std::size_t> firstIndex;
    firstIndex.reserve(entries.size());
    bool repeated = false;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!firstIndex.emplace(entries[i].first, i).second) repeated = true;
    if (!repeated) return;
    Entries unique;
    // Maps the index of a key's first entry to its index in `unique`. For a:1, a:2, b:3, b:4 the
    // first "b" is entry 2 but position[2] is 1, and the result is a:2, b:4.
    std::vector<std::size_t> position(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::size_t first = firstIndex.at(entries[i].first);
        if (first == i) {
            position[i] = unique.size();
            unique.emplace_back(entries[i].first, std::move(entries[i].second));
        } else {
            unique[position[first]].second = std::move(entries[i].second);
        }
    }
    entries = std::move(unique);
}

// Builds the document from the parser's events. An object's members are gathered in a plain
// vector (cheap to grow) and become the ordered object once, when the object ends.
class Builder {
public:
    explicit Builder(const StreamedMembers* streamed) : streamed_(streamed) {}

    using number_integer_t = OrderedJson::number_integer_t;
    using number_unsigned_t = OrderedJson::number_unsigned_t;
    using number_float_t = OrderedJson::number_float_t;
    using string_t = OrderedJson::string_t;
    using binary_t = OrderedJson::binary_t;

    bool null() { return put(nullptr); }
    bool boolean(bool value) { return put(value); }
    bool number_integer(number_integer_t value) { return put(value); }
    bool number_unsigned(number_unsigned_t value) { return put(value); }
    bool number_float(number_float_t value, const string_t&) { return put(value); }
    bool string(string_t& value) { return put(std::move(value)); }
    bool binary(binary_t& value) { return put(OrderedJson::binary(std::move(value))); }
    bool start_object(std::size_t) {
        // Asked before the new frame is pushed, as the test needs the top-level object to be the
        // innermost one.
        const bool streamed = opensStreamedObject();
        if (streamed) streamed_->restart();
        OrderedJson* value = slot(OrderedJson::object());
        stack_.push_back(Frame{value, true, streamed, {}});
        return true;
    }
    bool key(string_t& key) {
        // The null holds the place until slot() overwrites it with the member's value.
        stack_.back().entries.emplace_back(std::move(key), nullptr);
        return true;
    }
    bool end_object() {
        Frame& frame = stack_.back();
        // A streamed object has no entries left here, so it ends empty, and a key repeated inside
        // it was handed out each time rather than merged.
        collapseRepeatedKeys(frame.entries);
        // Filled as the plain base container, whose emplace_back does not search for the key.
        // Nothing else would catch a repeat, so the collapse must come first.
        Container& members = *frame.value->get_ptr<Object*>();
        members.reserve(frame.entries.size());
        for (auto& [key, member] : frame.entries) members.emplace_back(std::move(key), std::move(member));
        // The frame goes first so that the parent is on top: the object just ended may be a member
        // the parent hands out. `frame` is dangling from here on.
        stack_.pop_back();
        handOutMember();
        return true;
    }
    bool start_array(std::size_t) {
        OrderedJson* value = slot(OrderedJson::array());
        stack_.push_back(Frame{value, false, false, {}});
        return true;
    }
    bool end_array() {
        stack_.pop_back();
        handOutMember();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    OrderedJson result;

private:
    struct Frame {
        OrderedJson* value;
        bool isObject;
        bool streamed;  // its members are handed out, so it stays empty
        Entries entries;  // an object's members until it ends
    };

    bool opensStreamedObject() const {
        // A stack of one means the key stands at the top level; the same key deeper down is kept
        // as usual, and so is a value under it that is not an object.
        return streamed_ && stack_.size() == 1 && stack_.back().isObject &&
               stack_.back().entries.back().first == streamed_->key;
    }
    // A streamed object's member leaves as soon as its value is complete.
    void handOutMember() {
        // While a member's own array or object is open, that container is on top and is not
        // streamed, so nothing leaves until the whole member is complete.
        if (stack_.empty() || !stack_.back().streamed) return;
        Entries& entries = stack_.back().entries;
        streamed_->member(std::move(entries.back().first), std::move(entries.back().second));
        entries.clear();
    }

    bool put(OrderedJson value) {
        slot(std::move(value));
        handOutMember();
        return true;
    }
    // Places a value where the document expects the next one and answers where it went. Only the
    // innermost open container grows, so the places of the open ones stay put.
    OrderedJson* slot(OrderedJson value) {
        if (stack_.empty()) {
            result = std::move(value);
            return &result;
        }
        Frame& frame = stack_.back();
        if (!frame.isObject) {
            frame.value->push_back(std::move(value));
            return &frame.value->back();
        }
        frame.entries.back().second = std::move(value);
        return &frame.entries.back().second;
    }

    const StreamedMembers* streamed_;
    std::vector<Frame> stack_;
};

std::optional<OrderedJson> parse(std::string_view text, const StreamedMembers* streamed) {
    Builder builder(streamed);
    // The last argument asks for strict parsing: anything but white space after the document
    // fails.
    if (!OrderedJson::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json, true))
        return std::nullopt;
    // The result is a member of the builder, not a local, so without the move it would be copied.
    return std::move(builder.result);
}

}  // namespace

std::optional<OrderedJson> parseOrderedJson(std::string_view text) { return parse(text, nullptr); }

std::optional<OrderedJson> parseOrderedJson(std::string_view text, const StreamedMembers& streamed) {
    return parse(text, &streamed);
}

void appendNewKey(OrderedJson& object, const std::string& key, OrderedJson value) {
    // Any other value, null included, is replaced by an empty object and lost.
    if (!object.is_object()) object = OrderedJson::object();
    static_cast<Container&>(*object.get_ptr<Object*>()).emplace_back(key, std::move(value));
}

}  // namespace qm
