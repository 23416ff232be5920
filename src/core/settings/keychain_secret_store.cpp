#include "core/settings/keychain_secret_store.h"

#include "core/foundation/logger.h"

#include <qt6keychain/keychain.h>

#include <QThread>

#include <future>

namespace qm {
namespace {

const Logger log(QStringLiteral("PersistenceService"));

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

std::unique_ptr<KeychainSecretStore> KeychainSecretStore::connect(std::chrono::milliseconds probeTimeout,
                                                                  std::chrono::milliseconds operationTimeout) {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return nullptr;
    std::unique_ptr<KeychainSecretStore> store(new KeychainSecretStore);
    store->operationTimeout_ = probeTimeout;
    // A keyring that answers but cannot keep an entry (no collection to keep it in) is no keyring
    // for this program either: only a write shows that.
    if (const Status probe = store->write(kProbeKey, QStringLiteral("1")); !probe) {
        log.info(QStringLiteral("No keyring available: %1").arg(probe.error().message));
        return nullptr;
    }
    (void)store->remove(kProbeKey);
    store->operationTimeout_ = operationTimeout;
    return store;
}

QString KeychainSecretStore::name() const { return QStringLiteral("Secret Service"); }

Result<KeychainSecretStore::Outcome> KeychainSecretStore::run(const std::function<QKeychain::Job*()>& makeJob,
                                                              std::chrono::milliseconds timeout) {
    auto promise = std::make_shared<std::promise<Outcome>>();
    std::future<Outcome> future = promise->get_future();
    QMetaObject::invokeMethod(
        keyringThreadContext(),
        [makeJob, promise] {
            QKeychain::Job* job = makeJob();
            job->setAutoDelete(true);
            QObject::connect(job, &QKeychain::Job::finished, [promise](QKeychain::Job* done) {
                Outcome outcome{done->error(), done->errorString(), {}};
                if (const auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done)) outcome.text = read->textData();
                promise->set_value(std::move(outcome));
            });
            job->start();
        },
        Qt::QueuedConnection);
    if (future.wait_for(timeout) != std::future_status::ready) {
        return Error{QStringLiteral("The keyring did not answer within %1 ms").arg(timeout.count())};
    }
    return future.get();
}

Result<std::optional<QString>> KeychainSecretStore::read(const QString& key) {
    const Result<Outcome> outcome = run(
        [key] {
            auto* job = new QKeychain::ReadPasswordJob(kService);
            job->setKey(key);
            return job;
        },
        operationTimeout_);
    if (!outcome) return outcome.error();
    if (outcome->error == QKeychain::EntryNotFound) return std::optional<QString>{};
    if (outcome->error != QKeychain::NoError) {
        return Error{QStringLiteral("Could not read %1 from the keyring: %2").arg(key, outcome->errorString)};
    }
    return std::optional<QString>{outcome->text};
}

Status KeychainSecretStore::write(const QString& key, const QString& value) {
    const Result<Outcome> outcome = run(
        [key, value] {
            auto* job = new QKeychain::WritePasswordJob(kService);
            job->setKey(key);
            job->setTextData(value);
            return job;
        },
        operationTimeout_);
    if (!outcome) return outcome.error();
    if (outcome->error != QKeychain::NoError) {
        return Error{QStringLiteral("Could not write %1 to the keyring: %2").arg(key, outcome->errorString)};
    }
    return {};
}

Status KeychainSecretStore::remove(const QString& key) {
    const Result<Outcome> outcome = run(
        [key] {
            auto* job = new QKeychain::DeletePasswordJob(kService);
            job->setKey(key);
            return job;
        },
        operationTimeout_);
    if (!outcome) return outcome.error();
    if (outcome->error != QKeychain::NoError && outcome->error != QKeychain::EntryNotFound) {
        return Error{QStringLiteral("Could not remove %1 from the keyring: %2").arg(key, outcome->errorString)};
    }
    return {};
}

}  // namespace qm
