#include "core/foundation/ordered_json_parser.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace qm {
namespace {

using Object = OrderedJson::object_t;
using Container = Object::Container;

// Repeated keys: the first position keeps the last value.
void collapseRepeatedKeys(Object& map) {
    Container& object = map;
    std::unordered_map<std::string_view, std::size_t> firstIndex;
    firstIndex.reserve(object.size());
    bool repeated = false;
    for (std::size_t i = 0; i < object.size(); ++i)
        if (!firstIndex.emplace(object[i].first, i).second) repeated = true;
    if (!repeated) return;
    std::vector<std::size_t> winner(object.size());
    for (std::size_t i = 0; i < object.size(); ++i) winner[firstIndex.at(object[i].first)] = i;
    Container unique;
    for (std::size_t i = 0; i < object.size(); ++i)
        if (firstIndex.at(object[i].first) == i) unique.emplace_back(object[i].first, std::move(object[winner[i]].second));
    object.clear();
    for (auto& entry : unique) object.emplace_back(entry.first, std::move(entry.second));
}

class Builder {
public:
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
        stack_.push_back(slot(OrderedJson::object()));
        return true;
    }
    bool key(string_t& key) {
        static_cast<Container&>(*stack_.back()->get_ptr<Object*>()).emplace_back(std::move(key), nullptr);
        return true;
    }
    bool end_object() {
        collapseRepeatedKeys(*stack_.back()->get_ptr<Object*>());
        stack_.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        stack_.push_back(slot(OrderedJson::array()));
        return true;
    }
    bool end_array() {
        stack_.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    OrderedJson result;

private:
    bool put(OrderedJson value) {
        slot(std::move(value));
        return true;
    }
    // Places a value where the document expects the next one and answers where it went.
    OrderedJson* slot(OrderedJson value) {
        if (stack_.empty()) {
            result = std::move(value);
            return &result;
        }
        OrderedJson& parent = *stack_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        auto& last = static_cast<Container&>(*parent.get_ptr<Object*>()).back();
        last.second = std::move(value);
        return &last.second;
    }

    std::vector<OrderedJson*> stack_;
};

}  // namespace

std::optional<OrderedJson> parseOrderedJson(std::string_view text) {
    Builder builder;
    if (!OrderedJson::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json, true))
        return std::nullopt;
    return std::move(builder.result);
}

void appendNewKey(OrderedJson& object, const std::string& key, OrderedJson value) {
    if (!object.is_object()) object = OrderedJson::object();
    static_cast<Container&>(*object.get_ptr<Object*>()).emplace_back(key, std::move(value));
}

}  // namespace qm
