#pragma once

#include "core/foundation/logger.h"
#include "core/foundation/notifier.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace qm {

// One line of the discovery or HTTP log; the text may hold line breaks.
struct LogEntry {
    QDateTime timestamp;  // local time
    QString log;

    bool operator==(const LogEntry&) const = default;
    QString toString() const;
};

// A short in-memory log, oldest line first, keeping the newest 200 lines. Every line also goes
// to the log file through the notifier's logger, with session ids and tokens masked.
class LanLogNotifier : public Notifier<QList<LogEntry>> {
public:
    static constexpr qsizetype kMaxEntries = 200;

    explicit LanLogNotifier(const QString& loggerName, QObject* parent = nullptr);

    void addLog(const QString& text) { addLogs({text}); }
    // Lines written at one moment (a request's or an answer's), under one timestamp.
    void addLogs(const QStringList& lines);
    void clear();

private:
    Logger log_;
};

// One line per announcement, answer, scan hit, probe and peer call; logger "Discovery".
class DiscoveryLogsNotifier : public LanLogNotifier {
public:
    explicit DiscoveryLogsNotifier(QObject* parent = nullptr) : LanLogNotifier(QStringLiteral("Discovery"), parent) {}
};

// The transfer client's requests and answers; logger "HTTP".
class HttpLogsNotifier : public LanLogNotifier {
public:
    explicit HttpLogsNotifier(QObject* parent = nullptr) : LanLogNotifier(QStringLiteral("HTTP"), parent) {}
};

}  // namespace qm
