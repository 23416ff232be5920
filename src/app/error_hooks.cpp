/*
 * Turns uncaught exceptions into one log entry with a stack trace. Those thrown in event handlers
 * pass through notify into runGuarded, which logs them and lets the program go on. Those that
 * reach std::terminate are logged by the terminate handler, which then ends the process.
 */
#include "app/error_hooks.h"

#include "core/foundation/logger.h"
#include "core/foundation/logger_manager.h"

#include <execinfo.h>

#include <cstdlib>
#include <exception>
#include <memory>

namespace qm {
namespace {

const Logger errorHooksLog(QStringLiteral("Main"));

QString describe(std::exception_ptr error) {
    try {
        // Rethrowing is how the type behind an exception_ptr is found again.
        std::rethrow_exception(std::move(error));
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

[[noreturn]] void reportAndAbort() {
    // Null when terminate was called with no exception in flight, which the fixed text then
    // covers.
    const std::exception_ptr current = std::current_exception();
    reportErrorAndLog(current ? describe(current) : QStringLiteral("terminate called"), currentStackTrace());
    // Closed by hand because abort runs no destructors or exit handlers.
    LoggerManager::instance().close();
    std::abort();
}

}  // namespace

QString errorDetailsText(const QString& exception, const QString& stackTrace) {
    // The two-argument arg fills both places in one pass, so a "%2" inside the exception text
    // stays as it is.
    return QStringLiteral("{exception: %1, stackTrace: %2}").arg(exception, stackTrace);
}

void reportErrorAndLog(const QString& exception, const QString& stackTrace) {
    errorHooksLog.info(QStringLiteral("reportErrorAndLog : ") + errorDetailsText(exception, stackTrace));
}

QString currentStackTrace() {
    void* frames[64];
    const int count = backtrace(frames, 64);
    // backtrace_symbols returns one malloc block holding the strings too, so a single free
    // releases all of it.
    const std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames, count), &std::free);
    if (!symbols) return {};
    QStringList lines;
    // Frame 0 is this function and is left out: a count of 5 gives lines #0 to #3.
    for (int i = 1; i < count; ++i) lines << QStringLiteral("#%1 %2").arg(i - 1).arg(QString::fromLocal8Bit(symbols.get()[i]));
    return lines.join(u'\n');
}

bool runGuarded(const std::function<bool()>& handler) {
    try {
        return handler();
    } catch (...) {
        reportErrorAndLog(describe(std::current_exception()), currentStackTrace());
        return false;
    }
}

void installErrorHooks() { std::set_terminate(reportAndAbort); }

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    return runGuarded([&] { return QApplication::notify(receiver, event); });
}

}  // namespace qm
