#pragma once

#include <QString>
#include <QWidget>

class QPdfDocument;
class QPdfView;

namespace qm {

// A PDF file, pages one under the other, each fitted to the width, from the first page; a file
// that cannot be opened says why in a toast.
class PDFPreviewPage : public QWidget {
    Q_OBJECT
public:
    explicit PDFPreviewPage(const QString& path, QWidget* parent = nullptr);

    static QString title();
    QPdfDocument* document() const { return document_; }
    QPdfView* view() const { return view_; }
    // The text of the error the document reported; empty when it opened.
    const QString& errorText() const { return errorText_; }

private:
    QPdfDocument* document_;
    QPdfView* view_;
    QString errorText_;
};

}  // namespace qm
