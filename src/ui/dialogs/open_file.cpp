#include "ui/dialogs/open_file.h"

#include "core/i18n/text_direction.h"
#include "core/i18n/translations.h"
#include "ui/dialogs/small_dialogs.h"
#include "ui/views/toast.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <memory>

namespace qm {
namespace {

// xdg-mime is a shell script that reads a few files; a stuck one must not keep the file closed.
constexpr std::chrono::seconds kHandlerQueryBound{3};

void handOver(const QPointer<QWidget>& screen, const QString& path, const DesktopOpener& opener) {
    const QUrl url = QUrl::fromLocalFile(path);
    const bool opened = opener.openUrl ? opener.openUrl(url) : QDesktopServices::openUrl(url);
    if (!opened && screen) CannotOpenFileDialog::open(screen, path);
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
