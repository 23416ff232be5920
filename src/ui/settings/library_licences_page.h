#pragma once

#include <QString>
#include <QWidget>

#include <vector>

class QLabel;
class QListWidget;
class QPlainTextEdit;

namespace qm {

// A library the program ships with, as the build found it: the Debian package that holds the file
// the build links, and that package's copyright file.
struct LibraryLicence {
    QString name;
    QString package;
    QString version;
    QString textPath;
};

inline const QString kLibraryLicencesFolder = QStringLiteral(":/licences");

// The libraries listed in `folder`'s libraries.json, in the build's order; none when it cannot be read.
std::vector<LibraryLicence> readLibraryLicences(const QString& folder = kLibraryLicencesFolder);
// The licence text of `library`; empty when it cannot be read.
QString readLicenceText(const LibraryLicence& library);

// The libraries the program ships with, and the licence of the one chosen.
class LibraryLicencesPage : public QWidget {
    Q_OBJECT
public:
    explicit LibraryLicencesPage(const QString& folder = kLibraryLicencesFolder, QWidget* parent = nullptr);

    QListWidget* libraryList() const { return list_; }
    QLabel* packageLine() const { return package_; }
    QPlainTextEdit* licenceText() const { return text_; }

private:
    void showLibrary(int row);

    std::vector<LibraryLicence> libraries_;
    QListWidget* list_;
    QLabel* package_;
    QPlainTextEdit* text_;
};

}  // namespace qm
