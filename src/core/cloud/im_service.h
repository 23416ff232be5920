#pragma once

namespace qm {

// The instant-messaging channel as start-up sees it.
class ImService {
public:
    virtual ~ImService() = default;
    // Initialises the messaging SDK and installs its message listener. Reports its own failures
    // in the log and never fails to its caller.
    virtual void initIM() = 0;
};

// This build carries no messaging SDK: initialising logs the attempt and its failure.
class UnavailableImService : public ImService {
public:
    void initIM() override;
};

}  // namespace qm
