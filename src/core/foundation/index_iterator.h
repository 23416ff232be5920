#pragma once

#include <cstddef>
#include <iterator>

namespace qm {

// A read-only forward iterator over a container that offers `operator[](std::size_t)`: for
// containers that keep their entries in shared blocks rather than one array.
template <typename Container, typename Value>
class IndexIterator {
public:
    using value_type = Value;
    using difference_type = std::ptrdiff_t;
    using reference = const Value&;
    using pointer = const Value*;
    using iterator_category = std::forward_iterator_tag;

    IndexIterator() = default;
    IndexIterator(const Container* container, std::size_t index) : container_(container), index_(index) {}

    reference operator*() const { return (*container_)[index_]; }
    pointer operator->() const { return &(*container_)[index_]; }
    IndexIterator& operator++() {
        ++index_;
        return *this;
    }
    IndexIterator operator++(int) {
        IndexIterator before = *this;
        ++index_;
        return before;
    }
    bool operator==(const IndexIterator& other) const { return index_ == other.index_; }

private:
    const Container* container_ = nullptr;
    std::size_t index_ = 0;
};

}  // namespace qm
