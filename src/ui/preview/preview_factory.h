#pragma once

#include <QString>
#include <QtPlugin>

class QWidget;

namespace qm {

// Why a PDF document did not open.
enum class PdfLoadError { none, notYetAvailable, fileNotFound, invalidFormat, incorrectPassword, unsupportedSecurity, unknown };

// What the previews module makes: the views that need the video player and the PDF renderer,
// which only the module links. The program reads the views through Qt's properties, signals and
// named children, so nothing of the module's own classes is needed to use them.
class PreviewFactory {
public:
    virtual ~PreviewFactory() = default;

    // A video file, played from the start as soon as the view exists. Children: "box" (the
    // picture and its controls), "surface", "playButton", "positionBar", "timeLabel" and
    // "errorLabel" (why it does not play, hidden while it does). Properties: position and duration
    // (seconds), paused, framesDrawn, startError (empty when the player works). Signal:
    // warning(QString), a problem worth a log line. `texts` gives the controls' spoken names in
    // the window's language.
    struct VideoTexts {
        QString position;
        QString play;
        QString pause;
    };
    virtual QWidget* createVideoView(const QString& path, const VideoTexts& texts, QWidget* parent) = 0;

    // A PDF file, pages one under the other, each fitted to the width, from the first page.
    // Properties: pageCount, loadError (a PdfLoadError as int). `name` is the document view's
    // spoken name.
    virtual QWidget* createPdfView(const QString& path, const QString& name, QWidget* parent) = 0;
};

}  // namespace qm

#define QM_PREVIEW_FACTORY_IID "org.quillmoss.PreviewFactory/1"
Q_DECLARE_INTERFACE(qm::PreviewFactory, QM_PREVIEW_FACTORY_IID)
