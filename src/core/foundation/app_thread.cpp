#include "core/foundation/app_thread.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace qm {

bool onAppThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return !application || QThread::currentThread() == application->thread();
}

void assertAppThread(const std::source_location& where) {
    if (onAppThread()) return;
    // Straight to the standard error: a message handler may be what the wrong thread broke.
    std::fprintf(stderr, "%s (%s:%u) was called off the application thread\n", where.function_name(),
                 where.file_name(), static_cast<unsigned>(where.line()));
    std::fflush(stderr);
    std::abort();
}

}  // namespace qm
