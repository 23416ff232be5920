#pragma once

#include "ui/account/legal_pages.h"
#include "ui/settings/about_services.h"

#include <QWidget>

class QLabel;

namespace qm {

// "1.2.3 (45)" from the version and the build number.
QString versionText(const QString& version, const QString& buildNumber);

// The about page's description: the text with each line trimmed, between two line breaks.
QString aboutDescription(const QString& text);

// The application's identity and version, and the way to the legal texts, the about page, the
// update check, the change log and the application logs.
class AboutSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit AboutSettingsPage(AboutScreenServices services, QWidget* parent = nullptr);

    // The "App Logs" button for the page's bar; the bar owns it.
    QWidget* makeBarAction();

    QLabel* versionLine() const { return version_; }
    QLabel* footer() const { return footer_; }

    // The update check of this platform, then its answer when no framework gave one.
    void checkUpdate();

private:
    AboutScreenServices services_;
    QLabel* version_ = nullptr;
    QLabel* footer_;
};

// The product with its web site, a short description, and links to the home page, the
// licences and the debug screens.
class AboutPage : public QWidget {
    Q_OBJECT
public:
    explicit AboutPage(AboutScreenServices services, QWidget* parent = nullptr);

    QLabel* descriptionLabel() const { return description_; }

private:
    AboutScreenServices services_;
    QLabel* description_;
};

inline const QString kLicenseAsset = QStringLiteral(":/assets/parcelnet_license.txt");

// The program's licence with the notices of the libraries it is built with, as Markdown.
class ParcelnetLicense : public MarkdownView {
    Q_OBJECT
public:
    // `path`: the licence file; the program's own by default.
    explicit ParcelnetLicense(const QString& path = kLicenseAsset, QWidget* parent = nullptr);
};

}  // namespace qm
