/*
 * Wraps the document view that the previews module makes, or a message label when there is no
 * module. Exactly one of view_ and unavailable_ is set, and it also takes the page's focus. The
 * module's view is read only through its Qt properties, so no class of the module is needed here.
 */
#include "ui/preview/pdf_preview_page.h"

#include "core/i18n/translations.h"
#include "ui/preview/preview_factory.h"
#include "ui/preview/preview_module.h"
#include "ui/views/toast.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace qm {
namespace {

QString pdfErrorText(PdfLoadError error) {
    const Strings& strings = t();
    switch (error) {
    case PdfLoadError::none: return {};
    case PdfLoadError::notYetAvailable: return strings.previews.pdfNotReady();
    case PdfLoadError::fileNotFound: return strings.general.fileNotExist();
    case PdfLoadError::invalidFormat: return strings.previews.pdfInvalid();
    case PdfLoadError::incorrectPassword: return strings.previews.pdfPassword();
    case PdfLoadError::unsupportedSecurity: return strings.previews.pdfSecurity();
    // Leaves the switch for the general message below, which also covers a number outside the
    // enum, since the value is cast from a plain int.
    case PdfLoadError::unknown: break;
    }
    return strings.previews.pdfUnknownError();
}

}  // namespace

QString PDFPreviewPage::title() { return t().general.viewPdf(); }

PDFPreviewPage::PDFPreviewPage(const QString& path, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    PreviewFactory* factory = PreviewModule::factory();
    if (!factory) {
        // The cast is unchecked: it relies on unavailableView() creating a QLabel behind its
        // QWidget return type.
        unavailable_ = static_cast<QLabel*>(PreviewModule::unavailableView(this));
        setFocusProxy(unavailable_);
        layout->addWidget(unavailable_);
        return;
    }
    view_ = factory->createPdfView(path, title(), this);
    setFocusProxy(view_);
    layout->addWidget(view_);
    errorText_ = pdfErrorText(static_cast<PdfLoadError>(view_->property("loadError").toInt()));
    // Empty only for PdfLoadError::none, whose value 0 is also what a missing property converts
    // to.
    if (errorText_.isEmpty()) return;
    // The toast needs the window the page is pushed into.
    QTimer::singleShot(0, this, [this] { showToast(this, errorText_); });
}

// 0 when the module is unavailable, as there is no view to ask.
int PDFPreviewPage::pageCount() const { return view_ ? view_->property("pageCount").toInt() : 0; }

}  // namespace qm
