#include "ui/preview/pdf_preview_page.h"

#include "core/i18n/translations.h"
#include "ui/views/toast.h"

#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace qm {
namespace {

QString pdfErrorText(QPdfDocument::Error error) {
    switch (error) {
    case QPdfDocument::Error::None: return {};
    case QPdfDocument::Error::DataNotYetAvailable: return QStringLiteral("The document is not available yet");
    case QPdfDocument::Error::FileNotFound: return QStringLiteral("File not found");
    case QPdfDocument::Error::InvalidFileFormat: return QStringLiteral("Not a valid PDF file");
    case QPdfDocument::Error::IncorrectPassword: return QStringLiteral("The document needs a password");
    case QPdfDocument::Error::UnsupportedSecurityScheme: return QStringLiteral("Unsupported PDF security scheme");
    case QPdfDocument::Error::Unknown: break;
    }
    return QStringLiteral("Unknown PDF error");
}

}  // namespace

QString PDFPreviewPage::title() { return t().general.viewPdf(); }

PDFPreviewPage::PDFPreviewPage(const QString& path, QWidget* parent)
    : QWidget(parent), document_(new QPdfDocument(this)), view_(new QPdfView(this)) {
    view_->setPageMode(QPdfView::PageMode::MultiPage);
    view_->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    view_->setDocumentMargins({0, 0, 0, 0});
    view_->setAccessibleName(title());
    view_->setDocument(document_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    errorText_ = pdfErrorText(document_->load(path));
    if (errorText_.isEmpty()) {
        view_->pageNavigator()->jump(0, {}, view_->pageNavigator()->currentZoom());
        return;
    }
    // The toast needs the window the page is pushed into.
    QTimer::singleShot(0, this, [this] { showToast(this, errorText_); });
}

}  // namespace qm
