#pragma once

// The harnesses' standard input read line by line on the event loop; the application quits when
// the driver closes it.
#include <QCoreApplication>
#include <QSocketNotifier>

#include <unistd.h>

#include <functional>
#include <memory>

inline std::unique_ptr<QSocketNotifier> readCommandLines(QCoreApplication& app, std::function<void(const QString&)> onLine) {
    auto input = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    auto pending = std::make_shared<QByteArray>();
    QObject::connect(input.get(), &QSocketNotifier::activated, &app, [&app, pending, onLine = std::move(onLine)] {
        char buffer[4096];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) return app.quit();  // the driver has gone
        pending->append(buffer, count);
        qsizetype end;
        while ((end = pending->indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending->left(end));
            pending->remove(0, end + 1);
            onLine(line);
        }
    });
    return input;
}
