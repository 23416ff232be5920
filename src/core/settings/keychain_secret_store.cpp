#include "core/settings/keychain_secret_store.h"

#include "core/foundation/logger.h"

#include <qt6keychain/keychain.h>

#include <future>

namespace qm {
namespace {

const Logger log(QStringLiteral("PersistenceService"));

const QString kService = QStringLiteral("Quillmoss");

// Reading this entry tells whether the keyring answers at all; it is one of the secret keys.
const QString kProbeKey = QStringLiteral("pn_security_context");

}  // namespace

struct KeychainSecretStore::Outcome {
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QString text;
};

KeychainSecretStore::KeychainSecretStore() : thread_(std::make_unique<QThread>()), worker_(new QObject) {
    thread_->setObjectName(QStringLiteral("Keychain"));
    worker_->moveToThread(thread_.get());
    QObject::connect(thread_.get(), &QThread::finished, worker_, &QObject::deleteLater);
    thread_->start();
}

KeychainSecretStore::~KeychainSecretStore() {
    thread_->quit();
    // A keyring call stuck past its time-out must not hold up the exit: leave that thread to the
    // end of the process rather than destroy it while it runs.
    if (!thread_->wait(2000)) (void)thread_.release();
}

std::unique_ptr<KeychainSecretStore> KeychainSecretStore::connect(std::chrono::milliseconds probeTimeout,
                                                                  std::chrono::milliseconds operationTimeout) {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return nullptr;
    std::unique_ptr<KeychainSecretStore> store(new KeychainSecretStore);
    const Result<Outcome> probe = store->run(
        [] {
            auto* job = new QKeychain::ReadPasswordJob(kService);
            job->setKey(kProbeKey);
            return job;
        },
        probeTimeout);
    if (!probe) {
        log.info(probe.error().message);
        return nullptr;
    }
    if (probe->error != QKeychain::NoError && probe->error != QKeychain::EntryNotFound) {
        log.info(QStringLiteral("No keyring available: %1").arg(probe->errorString));
        return nullptr;
    }
    store->operationTimeout_ = operationTimeout;
    return store;
}

QString KeychainSecretStore::name() const { return QStringLiteral("Secret Service"); }

Result<KeychainSecretStore::Outcome> KeychainSecretStore::run(const std::function<QKeychain::Job*()>& makeJob,
                                                              std::chrono::milliseconds timeout) {
    auto promise = std::make_shared<std::promise<Outcome>>();
    std::future<Outcome> future = promise->get_future();
    QMetaObject::invokeMethod(
        worker_,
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
