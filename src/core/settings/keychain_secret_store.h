#pragma once

#include "core/settings/secret_store.h"

#include <QObject>

#include <functional>
#include <memory>

namespace QKeychain {
class Job;
}

namespace qm {

// Secrets in the desktop keyring (the Secret Service, or KWallet) through qtkeychain, under the
// service name "Quillmoss" with the preference keys as entry names.
//
// qtkeychain's jobs finish through D-Bus replies delivered by an event loop, and a locked keyring
// answers only once the user has unlocked it. The jobs run on a thread of their own and their
// answers are posted back, so the application thread never waits for one. qtkeychain queues the
// jobs of the whole process on one executor bound to the thread of the first job, so that thread
// is one for the process, lives as long as it, and runs the jobs in the order they were asked.
class KeychainSecretStore final : public SecretStore {
public:
    using Connected = std::function<void(std::unique_ptr<KeychainSecretStore>)>;

    // Asks whether a keyring can keep entries; `connected` hears the store, or none when there is
    // no keyring (no session bus, no keyring service, no collection to keep entries in, or a
    // refusal), on the application thread once the keyring has answered.
    static void connect(Connected connected);

    QString name() const override;
    void read(const QString& key, ReadDone done) override;
    void write(const QString& key, const QString& value, WriteDone done) override;
    void remove(const QString& key, WriteDone done) override;

private:
    struct Outcome;

    KeychainSecretStore() = default;
    // Starts the job on the keyring thread; `finished` hears its outcome on this thread unless
    // the store is gone by then.
    void run(std::function<QKeychain::Job*()> makeJob, std::function<void(Outcome)> finished);

    QObject answers_;  // receives the posted outcomes; goes with the store
};

}  // namespace qm
