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
    switch (error) {
    case PdfLoadError::none: return {};
    case PdfLoadError::notYetAvailable: return QStringLiteral("The document is not available yet");
    case PdfLoadError::fileNotFound: return QStringLiteral("File not found");
    case PdfLoadError::invalidFormat: return QStringLiteral("Not a valid PDF file");
    case PdfLoadError::incorrectPassword: return QStringLiteral("The document needs a password");
    case PdfLoadError::unsupportedSecurity: return QStringLiteral("Unsupported PDF security scheme");
    case PdfLoadError::unknown: break;
    }
    return QStringLiteral("Unknown PDF error");
}

}  // namespace

QString PDFPreviewPage::title() { return t().general.viewPdf(); }

PDFPreviewPage::PDFPreviewPage(const QString& path, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    PreviewFactory* factory = PreviewModule::factory();
    if (!factory) {
        unavailable_ = static_cast<QLabel*>(PreviewModule::unavailableView(this));
        setFocusProxy(unavailable_);
        layout->addWidget(unavailable_);
        return;
    }
    view_ = factory->createPdfView(path, title(), this);
    setFocusProxy(view_);
    layout->addWidget(view_);
    errorText_ = pdfErrorText(static_cast<PdfLoadError>(view_->property("loadError").toInt()));
    if (errorText_.isEmpty()) return;
    // The toast needs the window the page is pushed into.
    QTimer::singleShot(0, this, [this] { showToast(this, errorText_); });
}

int PDFPreviewPage::pageCount() const { return view_ ? view_->property("pageCount").toInt() : 0; }

}  // namespace qm
