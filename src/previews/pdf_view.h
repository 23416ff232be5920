#pragma once

#include "ui/preview/preview_factory.h"

#include <QString>
#include <QWidget>

class QPdfDocument;
class QPdfView;

namespace qm {

// A PDF file, pages one under the other, each fitted to the width, from the first page.
class PdfView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int pageCount READ pageCount)
    Q_PROPERTY(int loadError READ loadError)
public:
    PdfView(const QString& path, const QString& name, QWidget* parent = nullptr);

    int pageCount() const;
    int loadError() const { return static_cast<int>(error_); }

private:
    QPdfDocument* document_;
    QPdfView* view_;
    PdfLoadError error_;
};

}  // namespace qm
