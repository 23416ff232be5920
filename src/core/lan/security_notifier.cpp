/*
 * Replaces the TLS identity in three steps: a pool thread generates it, the application thread
 * stores it, and only then does it become the state. `reset` starts the work and `adopt` finishes
 * it.
 */
#include "core/lan/security_notifier.h"

#include "core/foundation/logger.h"
#include "core/foundation/openssl_thread_state.h"
#include "core/foundation/thread_bridge.h"

#include <QPointer>
#include <QThreadPool>

namespace qm {
namespace {

const Logger securityNotifierLog(QStringLiteral("SecurityNotifier"));

}  // namespace

SecurityNotifier::SecurityNotifier(StoredSecurityContext stored, Store store, QObject* parent)
    : Notifier(std::move(stored), parent), store_(std::move(store)) {}

// `done` is called without a check, so it must hold a function.
void SecurityNotifier::reset(std::function<void(Status)> done) {
    // The notifier may be destroyed while the key is being made. The pool thread only carries this
    // pointer; it is tested on the application thread, and when the notifier is gone `done` is not
    // called.
    QPointer<SecurityNotifier> self(this);
    QThreadPool::globalInstance()->start([self, done = std::move(done)]() mutable {
        // The pool's threads end unjoined, possibly as late as the process's exit.
        const OpensslThreadStateRelease releaseWhenDone;
        Result<StoredSecurityContext> generated = generateSecurityContext();
        postToApp([self, generated = std::move(generated), done = std::move(done)] {
            if (self) self->adopt(generated, done);
        });
    });
}

void SecurityNotifier::adopt(const Result<StoredSecurityContext>& generated, const std::function<void(Status)>& done) {
    if (!generated.ok()) {
        securityNotifierLog.warning(QStringLiteral("The TLS identity was not reset"), generated.error().message);
        done(generated.error());
        return;
    }
    // Stored before the state changes, so a failed write leaves readers with the identity that is
    // still on disk.
    if (const Status stored = store_(generated.value()); !stored) {
        securityNotifierLog.warning(QStringLiteral("The new TLS identity could not be stored"), stored.error().message);
        done(stored);
        return;
    }
    securityNotifierLog.info(QStringLiteral("New TLS identity, fingerprint %1").arg(generated.value().certificateHash));
    setState(generated.value());
    done({});
}

}  // namespace qm
