#pragma once

#include <QHash>
#include <QString>

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace qm {

// Gives a file the first free of its numbered names in a folder: the name itself, then
// withCount(name, 2), 3, ... Trying every number from 2 for each file made a thousand files of one
// name cost half a million system calls, so for each folder and name the last number given is
// remembered: while a file of that number is still there, the search goes on after it. A number
// freed below it since (a file removed by the user) is not given again until the name's memory is
// lost; no file is ever replaced, as every name is made exclusively. Any thread.
class NumberedNames {
public:
    struct Probes {
        // Makes the file under `name`: 0, or -1 with errno set (EEXIST when the name is taken).
        std::function<int(const QString& name)> place;
        // Whether an entry of that name is in the folder.
        std::function<bool(const QString& name)> exists;
    };
    struct Outcome {
        bool placed = false;
        // The number of the name made (1 for the name itself); when nothing was placed, the
        // number whose attempt failed (errno tells why), or 0 when every number was taken.
        int count = 0;
    };

    // `capacity`: how many folder and name pairs are remembered; the oldest is forgotten first.
    explicit NumberedNames(std::size_t capacity = 4096) : capacity_(capacity) {}

    Outcome place(const QString& folder, const QString& fileName, const Probes& probes, int maxCount);

private:
    int remembered(const QString& key) const;
    void remember(const QString& key, int count);

    const std::size_t capacity_;
    mutable std::mutex mutex_;
    QHash<QString, int> last_;     // guarded by `mutex_`: the last number given, by folder and name
    std::deque<QString> order_;    // guarded by `mutex_`: the keys of `last_`, oldest first
};

}  // namespace qm
