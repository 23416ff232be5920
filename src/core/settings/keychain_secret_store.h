#pragma once

#include "core/settings/secret_store.h"

#include <QThread>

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
// without its own event loop having to turn.
class KeychainSecretStore final : public SecretStore {
public:
    // The keyring, when one answers within `probeTimeout`; none otherwise (no session bus, no
    // keyring service, or one that does not answer in time). Later operations wait at most
    // `operationTimeout`, which leaves room for the keyring's own unlock prompt.
    static std::unique_ptr<KeychainSecretStore> connect(std::chrono::milliseconds probeTimeout,
                                                        std::chrono::milliseconds operationTimeout);
    ~KeychainSecretStore() override;

    QString name() const override;
    Result<std::optional<QString>> read(const QString& key) override;
    Status write(const QString& key, const QString& value) override;
    Status remove(const QString& key) override;

private:
    struct Outcome;

    KeychainSecretStore();
    Result<Outcome> run(const std::function<QKeychain::Job*()>& makeJob, std::chrono::milliseconds timeout);

    std::unique_ptr<QThread> thread_;
    QObject* worker_ = nullptr;  // lives on `thread_`; deleted when it finishes
    std::chrono::milliseconds operationTimeout_{0};
};

}  // namespace qm
