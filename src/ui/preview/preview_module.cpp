/*
 * Finds the previews plugin, loads it and keeps its factory for later calls. factory() goes
 * through the candidate folders in order and remembers only a success. The chosen folder and the
 * factory live in one shared state without a lock, so calls must not run at the same time on
 * several threads.
 */
#include "ui/preview/preview_module.h"

#include "core/foundation/logger.h"
#include "core/i18n/translations.h"
#include "ui/preview/preview_factory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPluginLoader>

namespace qm {
namespace {

const Logger previewModuleLog(QStringLiteral("PreviewModule"));

constexpr auto kPreviewModuleFile = "libquillmoss-previews.so";

struct PreviewModuleState {
    QString folder;  // empty: the default places
    PreviewFactory* factory = nullptr;
};

// Created at first use, so it does not depend on the order in which globals are initialised.
PreviewModuleState& previewModuleState() {
    static PreviewModuleState shared;
    return shared;
}

// A chosen folder replaces the default places instead of being added to them. By default the
// program's own folder comes first, so a module there wins over an installed one.
QStringList previewModuleFolders() {
    if (!previewModuleState().folder.isEmpty()) return {previewModuleState().folder};
    const QString programFolder = QCoreApplication::applicationDirPath();
    return {programFolder, QDir::cleanPath(programFolder + u'/' + QStringLiteral(QUILLMOSS_PREVIEWS_RELATIVE_DIR))};
}

PreviewFactory* loadPreviewModule() {
    QStringList tried;
    for (const QString& folder : previewModuleFolders()) {
        const QString file = QDir(folder).filePath(QString::fromLatin1(kPreviewModuleFile));
        if (!QFileInfo::exists(file)) {
            // Each failure is collected and logged once at the end, only if no folder gave a
            // module.
            tried << file + QStringLiteral(": not there");
            continue;
        }
        // Never unloaded: the views it made may outlive any one screen.
        QPluginLoader loader(file);
        QObject* instance = loader.instance();
        // The cast compares the interface id declared with PreviewFactory, so a plugin built for
        // another id gives null here, as does a null instance.
        if (auto* factory = qobject_cast<PreviewFactory*>(instance)) {
            previewModuleLog.info(QStringLiteral("loaded ") + file);
            return factory;
        }
        tried << file + QStringLiteral(": ") +
                     (instance ? QStringLiteral("not a previews module of this version") : loader.errorString());
    }
    previewModuleLog.warning(QStringLiteral("no previews module: ") + tried.join(QStringLiteral("; ")));
    return nullptr;
}

}  // namespace

PreviewFactory* PreviewModule::factory() {
    if (!previewModuleState().factory) previewModuleState().factory = loadPreviewModule();
    return previewModuleState().factory;
}

void PreviewModule::setFolder(const QString& folder) {
    previewModuleState().folder = folder;
    // Forgetting the factory makes the next factory() call search again; the plugin loaded before
    // is not unloaded.
    previewModuleState().factory = nullptr;
}

QWidget* PreviewModule::unavailableView(QWidget* parent) {
    auto* label = new QLabel(t().previews.moduleMissing(), parent);
    label->setObjectName(QStringLiteral("previewUnavailable"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setMargin(16);
    // Lets the message take keyboard focus in place of the missing content.
    label->setFocusPolicy(Qt::StrongFocus);
    label->setAccessibleName(label->text());
    return label;
}

}  // namespace qm
