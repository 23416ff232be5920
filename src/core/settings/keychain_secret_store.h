#pragma once

#include "core/settings/secret_store.h"

#include <chrono>
#include <functional>
#include <memory>

namespace QKeychain {
class Job;
}

namespace qm {

// Secrets in the desktop keyring (the Secret Service, or KWallet) through qtkeychain, under the
// service name "Quillmoss" with the preference keys as entry names.
//
// qtkeychain's jobs finish through D-Bus replies delivered by an event loop. They run on a thread
// of their own, so the application thread can wait for one (never longer than the time-out)
// without its own event loop having to turn. qtkeychain queues the jobs of the whole process on
// one executor bound to the thread of the first job, so that thread is one for the process and
// lives as long as it.
class KeychainSecretStore final : public SecretStore {
public:
    // The keyring, when one answers within `probeTimeout`; none otherwise (no session bus, no
    // keyring service, or one that does not answer in time). Later operations wait at most
    // `operationTimeout`, which leaves room for the keyring's own unlock prompt.
    static std::unique_ptr<KeychainSecretStore> connect(std::chrono::milliseconds probeTimeout,
                                                        std::chrono::milliseconds operationTimeout);

    QString name() const override;
    Result<std::optional<QString>> read(const QString& key) override;
    Status write(const QString& key, const QString& value) override;
    Status remove(const QString& key) override;

private:
    struct Outcome;

    KeychainSecretStore() = default;
    static Result<Outcome> run(const std::function<QKeychain::Job*()>& makeJob, std::chrono::milliseconds timeout);

    std::chrono::milliseconds operationTimeout_{0};
};

}  // namespace qm
