#include "ui/dialogs/open_file.h"

#include "core/foundation/logger.h"
#include "core/i18n/text_direction.h"
#include "core/i18n/translations.h"
#include "ui/dialogs/small_dialogs.h"
#include "ui/views/toast.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <memory>

namespace qm {
namespace {

const Logger openFileLog(QStringLiteral("OpenFile"));

// xdg-mime is a shell script that reads a few files; a stuck one must not keep the file closed.
constexpr std::chrono::seconds kHandlerQueryBound{3};
// The opener fails within moments when the application cannot start; one still running after this
// is the application itself, whose later exit says nothing about the opening.
constexpr std::chrono::seconds kOpenerVerdictBound{10};
// What is kept of the opener's complaint for the log.
constexpr qsizetype kComplaintBound = 1024;

void handToDesktop(const QPointer<QWidget>& screen, const QString& path, const DesktopOpener& opener) {
    const QUrl url = QUrl::fromLocalFile(path);
    const bool opened = opener.openUrl ? opener.openUrl(url) : QDesktopServices::openUrl(url);
    if (!opened && screen) CannotOpenFileDialog::open(screen, path);
}

void handOver(const QPointer<QWidget>& screen, const QString& path, const DesktopOpener& opener) {
    // Owned by the application: the opener may outlive the screen, and runs as long as the
    // application it started on a plain desktop.
    auto* run = new QProcess(QCoreApplication::instance());
    run->setStandardOutputFile(QProcess::nullDevice());
    auto complaint = std::make_shared<QByteArray>();
    auto listening = std::make_shared<bool>(true);
    const auto readComplaint = [=] {
        const QByteArray more = run->readAllStandardError();
        complaint->append(more.left(std::max<qsizetype>(0, kComplaintBound - complaint->size())));
    };
    // Read to the end, so that an application writing to the inherited channel never blocks on it.
    QObject::connect(run, &QProcess::readyReadStandardError, run, readComplaint);
    QObject::connect(run, &QProcess::finished, run, [=](int exitCode, QProcess::ExitStatus status) {
        run->deleteLater();
        readComplaint();
        // Killed (the program ending takes it along) is no verdict on the file.
        if (!*listening || status != QProcess::NormalExit || exitCode == 0) return;
        openFileLog.warning(QStringLiteral("the system could not open ") + path,
                            QString::fromLocal8Bit(complaint->trimmed()));
        if (screen) showToast(screen, t().previews.openFailed(isolateValue(QFileInfo(path).fileName())));
    });
    QObject::connect(run, &QProcess::errorOccurred, run, [=](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        run->deleteLater();
        handToDesktop(screen, path, opener);
    });
    QTimer::singleShot(kOpenerVerdictBound, run, [listening] { *listening = false; });
    run->start(opener.fileOpener, {path});
}

}  // namespace

void openFile(QWidget* context, FileType /*type*/, const QString& path) {
    // Installing packages is a mobile matter; here every kind goes to the default application.
    openFileWith(context, path, DesktopOpener{});
}

void openFileWith(QWidget* context, const QString& path, DesktopOpener opener) {
    const QPointer<QWidget> screen(context);
    const QString mimeType = QMimeDatabase().mimeTypeForFile(path).name();
    auto* query = new QProcess;
    auto decided = std::make_shared<bool>(false);
    auto decide = [=](bool known, const QString& handler) {
        if (*decided) return;
        *decided = true;
        query->deleteLater();
        if (known && handler.isEmpty()) {
            if (screen) showToast(screen, t().previews.noApplication(isolateValue(QFileInfo(path).fileName())));
            return;
        }
        handOver(screen, path, opener);
    };
    QObject::connect(query, &QProcess::finished, query, [=](int exitCode, QProcess::ExitStatus status) {
        const bool known = status == QProcess::NormalExit && exitCode == 0;
        decide(known, QString::fromUtf8(query->readAllStandardOutput()).trimmed());
    });
    QObject::connect(query, &QProcess::errorOccurred, query, [=](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) decide(false, {});
    });
    QTimer::singleShot(kHandlerQueryBound, query, [=] {
        query->kill();
        decide(false, {});
    });
    query->start(opener.handlerQuery, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
}

}  // namespace qm
