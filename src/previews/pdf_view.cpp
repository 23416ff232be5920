/*
 * Shows a PDF file in a scrolling Qt view that fills the widget. The constructor does all the
 * work: it sets up the view, loads the document and keeps the outcome in `error_`, which callers
 * read afterwards through `loadError`. Document and view are children of the widget and go with
 * it.
 */
#include "previews/pdf_view.h"

#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QVBoxLayout>

namespace qm {
namespace {

PdfLoadError loadErrorOf(QPdfDocument::Error error) {
    switch (error) {
    case QPdfDocument::Error::None: return PdfLoadError::none;
    case QPdfDocument::Error::DataNotYetAvailable: return PdfLoadError::notYetAvailable;
    case QPdfDocument::Error::FileNotFound: return PdfLoadError::fileNotFound;
    case QPdfDocument::Error::InvalidFileFormat: return PdfLoadError::invalidFormat;
    case QPdfDocument::Error::IncorrectPassword: return PdfLoadError::incorrectPassword;
    case QPdfDocument::Error::UnsupportedSecurityScheme: return PdfLoadError::unsupportedSecurity;
    // There is no default case, so compilers can warn about an unhandled Qt error; a value outside
    // the list still ends as unknown.
    case QPdfDocument::Error::Unknown: break;
    }
    return PdfLoadError::unknown;
}

}  // namespace

PdfView::PdfView(const QString& path, const QString& name, QWidget* parent)
    : QWidget(parent), document_(new QPdfDocument(this)), view_(new QPdfView(this)) {
    view_->setPageMode(QPdfView::PageMode::MultiPage);
    view_->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    view_->setDocumentMargins({0, 0, 0, 0});
    view_->setDocument(document_);
    view_->setAccessibleName(name);
    setFocusProxy(view_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    error_ = loadErrorOf(document_->load(path));
    // Only a loaded document has a page 0 to go to; the current zoom is passed back so that the
    // jump leaves it unchanged.
    if (error_ == PdfLoadError::none) view_->pageNavigator()->jump(0, {}, view_->pageNavigator()->currentZoom());
}

int PdfView::pageCount() const { return document_->pageCount(); }

}  // namespace qm
