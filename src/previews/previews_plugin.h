/*
 * Declares the Qt plugin object through which a host that loads the module gets preview widgets,
 * knowing only the PreviewFactory interface and not the widget classes.
 */
#pragma once

#include "ui/preview/preview_factory.h"

#include <QObject>

namespace qm {

// The entry of the previews module.
class PreviewsPlugin : public QObject, public PreviewFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QM_PREVIEW_FACTORY_IID)
    Q_INTERFACES(qm::PreviewFactory)
public:
    QWidget* createVideoView(const QString& path, const VideoTexts& texts, QWidget* parent) override;
    QWidget* createPdfView(const QString& path, const QString& name, QWidget* parent) override;
};

}  // namespace qm
