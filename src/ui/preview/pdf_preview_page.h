#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace qm {

// A PDF file, pages one under the other, each fitted to the width, from the first page, drawn by
// the previews module; a file that cannot be opened says why in a toast. Without the module the
// page says that previews are unavailable.
class PDFPreviewPage : public QWidget {
    Q_OBJECT
public:
    explicit PDFPreviewPage(const QString& path, QWidget* parent = nullptr);

    static QString title();
    // The module's document view; null when the module is unavailable.
    QWidget* view() const { return view_; }
    // The message shown in the document's place; null while the document is there.
    QLabel* unavailableLabel() const { return unavailable_; }
    int pageCount() const;
    // The text of the error the document reported; empty when it opened.
    const QString& errorText() const { return errorText_; }

private:
    QWidget* view_ = nullptr;
    QLabel* unavailable_ = nullptr;
    QString errorText_;
};

}  // namespace qm
