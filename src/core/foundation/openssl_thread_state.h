#pragma once

namespace qm {

// Frees the calling thread's OpenSSL state (its error queue and random generators) when it goes
// out of scope. For OpenSSL work on threads nobody joins, such as Qt's pool threads: OpenSSL
// otherwise frees that state only as the thread ends, and a thread ending after OpenSSL's own
// exit handler at process end leaves it unfreed. Later OpenSSL calls on the thread make it anew.
class OpensslThreadStateRelease {
public:
    OpensslThreadStateRelease() = default;
    ~OpensslThreadStateRelease();
    OpensslThreadStateRelease(const OpensslThreadStateRelease&) = delete;
    OpensslThreadStateRelease& operator=(const OpensslThreadStateRelease&) = delete;
};

}  // namespace qm
