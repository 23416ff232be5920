/*
 * Creates the video and PDF widgets for the caller, who gets plain QWidget pointers owned by
 * `parent` when one is given.
 */
#include "previews/previews_plugin.h"

#include "previews/pdf_view.h"
#include "previews/video_view.h"

namespace qm {

QWidget* PreviewsPlugin::createVideoView(const QString& path, const VideoTexts& texts, QWidget* parent) {
    return new VideoView(path, texts, parent);
}

QWidget* PreviewsPlugin::createPdfView(const QString& path, const QString& name, QWidget* parent) { return new PdfView(path, name, parent); }

}  // namespace qm
