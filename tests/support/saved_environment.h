#pragma once

#include <QByteArray>

#include <span>
#include <utility>
#include <vector>

namespace qm::test {

// Remembers the named environment variables and puts each back as it was (or unset) when it goes.
class SavedEnvironment {
public:
    explicit SavedEnvironment(std::span<const char* const> names) {
        for (const char* name : names) saved_.emplace_back(name, qgetenv(name));
    }
    ~SavedEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value.isNull()) qunsetenv(name);
            else qputenv(name, value);
        }
    }
    SavedEnvironment(const SavedEnvironment&) = delete;
    SavedEnvironment& operator=(const SavedEnvironment&) = delete;

private:
    std::vector<std::pair<const char*, QByteArray>> saved_;
};

}  // namespace qm::test
