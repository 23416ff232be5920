#pragma once

#include <QHash>
#include <QObject>
#include <QString>

namespace qm {

// Per-file progress fractions (0 to 1) of send and receive sessions, by session id and file id.
// Application thread only.
class ProgressNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Creates the session's map when needed, stores the fraction and notifies.
    void setProgress(const QString& sessionId, const QString& fileId, double fraction);
    void removeSession(const QString& sessionId);
    // 0 when the session or the file is unknown.
    double getProgress(const QString& sessionId, const QString& fileId) const;
    // Files of the session whose fraction is exactly 1.0.
    int getFinishedCount(const QString& sessionId) const;

signals:
    // Which file moved, for watchers that redraw only what changed; `changed` follows.
    void fileChanged(const QString& sessionId, const QString& fileId);
    void changed();

private:
    // Hashed by id, with the finished count kept as fractions change, so one report costs the same
    // whatever the session's size.
    struct SessionProgress {
        QHash<QString, double> fractions;
        int finished = 0;
    };
    QHash<QString, SessionProgress> sessions_;
};

}  // namespace qm
