/*
 * Shows the bundled libraries in a list, with the package line and licence text of the selected
 * one below. The constructor reads the index once into libraries_ and makes one list row per
 * entry, in the same order, so a row number is also an index into that vector. Selecting a row
 * runs showLibrary, which reads the licence file at that moment; no text is cached beyond the one
 * shown.
 */
#include "ui/settings/library_licences_page.h"

#include "core/foundation/logger.h"
#include "core/i18n/translations.h"
#include "ui/views/activatable.h"
#include "ui/views/asset_file.h"
#include "ui/views/text_style.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace qm {
namespace {

const Logger licencesLog(QStringLiteral("Licences"));

QLabel* wrapped(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Keeps Qt from taking a text with angle brackets for rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

// Unreadable or malformed JSON parses to a null document, whose array() is empty, so the loop adds
// nothing. A key missing from an entry gives an empty string, and the entry still gets its place
// in the list.
std::vector<LibraryLicence> readLibraryLicences(const QString& folder) {
    std::vector<LibraryLicence> libraries;
    const QJsonDocument index = QJsonDocument::fromJson(readAssetFile(folder + QStringLiteral("/libraries.json"), licencesLog));
    for (const QJsonValue& entry : index.array()) {
        const QJsonObject library = entry.toObject();
        // The path joins folder and file name: "a.txt" in ":/licences" becomes ":/licences/a.txt".
        libraries.push_back({library.value(QStringLiteral("name")).toString(),
                             library.value(QStringLiteral("package")).toString(),
                             library.value(QStringLiteral("version")).toString(),
                             folder + u'/' + library.value(QStringLiteral("file")).toString()});
    }
    return libraries;
}

QString readLicenceText(const LibraryLicence& library) { return QString::fromUtf8(readAssetFile(library.textPath, licencesLog)); }

LibraryLicencesPage::LibraryLicencesPage(const QString& folder, QWidget* parent)
    : QWidget(parent),
      libraries_(readLibraryLicences(folder)),
      list_(new QListWidget(this)),
      package_(wrapped(QString(), this)),
      text_(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("libraryLicences"));
    const auto& strings = t().aboutPage;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);

    QLabel* intro = wrapped(strings.licencesIntro(), this);
    setTextStyle(intro, 14);
    column->addWidget(intro);

    list_->setObjectName(QStringLiteral("libraries"));
    list_->setAccessibleName(strings.libraries());
    showFocusRingAround(list_);
    for (const LibraryLicence& library : libraries_) {
        auto* item = new QListWidgetItem(library.name, list_);
        // Screen readers hear the package too: a name alone can read like an identifier ("OpenSSL").
        item->setToolTip(strings.libraryPackage(library.package, library.version));
        item->setData(Qt::AccessibleTextRole, strings.libraryItem(library.name, library.package, library.version));
    }
    column->addWidget(list_, 2);

    setTextStyle(package_, 12);
    column->addWidget(package_);

    // Read-only, but the keyboard still reaches it to scroll and select.
    text_->setReadOnly(true);
    // Has to come after setReadOnly, which resets the flags to mouse selection alone.
    text_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text_->setObjectName(QStringLiteral("licenceText"));
    showFocusRingAround(text_);
    column->addWidget(text_, 3);

    // Connected before the first row is chosen, so that choice already fills the package line and
    // the text.
    connect(list_, &QListWidget::currentRowChanged, this, &LibraryLicencesPage::showLibrary);
    if (!libraries_.empty()) list_->setCurrentRow(0);
}

void LibraryLicencesPage::showLibrary(int row) {
    // The list reports row -1 when nothing is current; the package line and text then keep their
    // last content.
    if (row < 0 || row >= static_cast<int>(libraries_.size())) return;
    const LibraryLicence& library = libraries_[static_cast<std::size_t>(row)];
    const auto& strings = t().aboutPage;
    package_->setText(strings.libraryPackage(library.package, library.version));
    text_->setPlainText(readLicenceText(library));
    text_->setAccessibleName(strings.licenceOf(library.name));
}

}  // namespace qm
