#include "core/settings/keychain_secret_store.h"

#include "core/foundation/logger.h"
#include "core/foundation/thread_bridge.h"

#include <qt6keychain/keychain.h>

#include <QThread>

namespace qm {
namespace {

const Logger keychainSecretStoreLog(QStringLiteral("PersistenceService"));

const QString kService = QStringLiteral("Quillmoss");

// Written and removed at once to learn whether the keyring can keep entries.
const QString kProbeKey = QStringLiteral("keyring_probe");

// An object on the keyring thread, made with it on first use. The thread runs to the end of the
// process; a keyring call stuck there never holds up the exit.
QObject* keyringThreadContext() {
    static QObject* const context = [] {
        auto* thread = new QThread;
        thread->setObjectName(QStringLiteral("Keychain"));
        auto* object = new QObject;
        object->moveToThread(thread);
        thread->start();
        return object;
    }();
    return context;
}

}  // namespace

struct KeychainSecretStore::Outcome {
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QString text;
};

void KeychainSecretStore::connect(Connected connected) {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return connected(nullptr);
    // Held by the probe's answer; the owner gets a store of its own (a store holds no state).
    auto store = std::shared_ptr<KeychainSecretStore>(new KeychainSecretStore);
    // A keyring that answers but cannot keep an entry (no collection to keep it in) is no keyring
    // for this program either: only a write shows that.
    store->write(kProbeKey, QStringLiteral("1"), [store, connected = std::move(connected)](const Status& probe) {
        if (!probe) {
            keychainSecretStoreLog.info(QStringLiteral("No keyring available: %1").arg(probe.error().message));
            return connected(nullptr);
        }
        store->remove(kProbeKey, [](const Status&) {});
        connected(std::unique_ptr<KeychainSecretStore>(new KeychainSecretStore));
    });
}

QString KeychainSecretStore::name() const { return QStringLiteral("Secret Service"); }

void KeychainSecretStore::run(std::function<QKeychain::Job*()> makeJob, std::function<void(Outcome)> finished) {
    const Reply<Outcome> reply(&answers_, std::move(finished));
    postTo(keyringThreadContext(), [makeJob = std::move(makeJob), reply] {
        QKeychain::Job* job = makeJob();
        job->setAutoDelete(true);
        QObject::connect(job, &QKeychain::Job::finished, [reply](QKeychain::Job* done) {
            Outcome outcome{done->error(), done->errorString(), {}};
            if (const auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done)) outcome.text = read->textData();
            reply(std::move(outcome));
        });
        job->start();
    });
}

void KeychainSecretStore::read(const QString& key, ReadDone done) {
    run(
        [key] {
            auto* job = new QKeychain::ReadPasswordJob(kService);
            job->setKey(key);
            return job;
        },
        [key, done = std::move(done)](const Outcome& outcome) {
            if (outcome.error == QKeychain::EntryNotFound) return done(std::optional<QString>{});
            if (outcome.error != QKeychain::NoError) {
                return done(Error{QStringLiteral("Could not read %1 from the keyring: %2").arg(key, outcome.errorString)});
            }
            done(std::optional<QString>{outcome.text});
        });
}

void KeychainSecretStore::write(const QString& key, const QString& value, WriteDone done) {
    run(
        [key, value] {
            auto* job = new QKeychain::WritePasswordJob(kService);
            job->setKey(key);
            job->setTextData(value);
            return job;
        },
        [key, done = std::move(done)](const Outcome& outcome) {
            if (outcome.error != QKeychain::NoError) {
                return done(Error{QStringLiteral("Could not write %1 to the keyring: %2").arg(key, outcome.errorString)});
            }
            done({});
        });
}

void KeychainSecretStore::remove(const QString& key, WriteDone done) {
    run(
        [key] {
            auto* job = new QKeychain::DeletePasswordJob(kService);
            job->setKey(key);
            return job;
        },
        [key, done = std::move(done)](const Outcome& outcome) {
            if (outcome.error != QKeychain::NoError && outcome.error != QKeychain::EntryNotFound) {
                return done(Error{QStringLiteral("Could not remove %1 from the keyring: %2").arg(key, outcome.errorString)});
            }
            done({});
        });
}

}  // namespace qm
