#pragma once

#include <QApplication>
#include <QString>

#include <functional>

namespace qm {

// "{exception: <text>, stackTrace: <text>}".
QString errorDetailsText(const QString& exception, const QString& stackTrace);

// Logs an uncaught error on the logger "Main": "reportErrorAndLog : {exception: ..., stackTrace: ...}".
void reportErrorAndLog(const QString& exception, const QString& stackTrace);

// The stack of the calling thread, one frame per line.
QString currentStackTrace();

// Runs `handler`; an exception it throws is reported with reportErrorAndLog and swallowed, so the
// program goes on. Returns the handler's answer, or false after an exception.
bool runGuarded(const std::function<bool()>& handler);

// Reports every uncaught error: exceptions thrown by event handlers (through the application
// below) and, as a last resort, exceptions that end the process elsewhere.
void installErrorHooks();

// The application object of the program: every event handler runs guarded.
class GuardedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace qm
