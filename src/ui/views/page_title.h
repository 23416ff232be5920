#pragma once

#include <QString>

#include <concepts>
#include <functional>

namespace qm {

// The title of a pushed page: a fixed text (a file's name), or a translated one read again
// whenever the language changes, so an open page's bar follows the switch.
class PageTitle {
public:
    PageTitle(QString fixed) : read_([fixed = std::move(fixed)] { return fixed; }) {}  // NOLINT: implicit on purpose
    template <typename Read>
        requires std::is_invocable_r_v<QString, Read>
    PageTitle(Read read) : read_(std::move(read)) {}  // NOLINT: implicit on purpose

    QString text() const { return read_(); }
    // Screens that only show the text take it as it reads now.
    operator QString() const { return text(); }  // NOLINT: implicit on purpose

private:
    std::function<QString()> read_;
};

}  // namespace qm
