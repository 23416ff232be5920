/*
 * Gives both address variables the same value, row by row, and checks what the page functions make
 * of it. An http or https address comes back without the blanks around it, and the other rows give
 * an empty URL. The usage page is then built from the site that was found.
 */
#include "app/deployment_pages.h"
#include "support/saved_environment.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <optional>

namespace qm {
namespace {

class DeploymentPages : public test::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        // The list has to name each variable that the tests change, or its value would leak into
        // later tests.
        environment_.emplace(kVariables);
        // Points the system-wide configuration into the temporary home, so that settings installed
        // on the machine cannot supply an address.
        qputenv("XDG_CONFIG_DIRS", (homePath() + QStringLiteral("/etc-xdg")).toUtf8());
    }
    void TearDown() override {
        environment_.reset();
        TempHome::TearDown();
    }

private:
    static constexpr const char* kVariables[] = {"QUILLMOSS_WEB_SITE", "QUILLMOSS_PRIVACY_URL", "XDG_CONFIG_DIRS"};
    std::optional<test::SavedEnvironment> environment_;
};

// Only an http(s) address of the deployment opens anything; otherwise the screens get no address.
TEST_F(DeploymentPages, AnAddressIsGivenOnlyWhenTheDeploymentSetsAWebAddress) {
    struct Case {
        // No value unsets the variables, while an empty array sets them to an empty text; both
        // must give no address.
        std::optional<QByteArray> value;
        QString site;
    };
    const std::vector<Case> cases = {
        {std::nullopt, QString()},
        {QByteArray(), QString()},
        {QByteArray("https://files.example.org"), QStringLiteral("https://files.example.org")},
        {QByteArray(" http://10.0.0.5:8080 "), QStringLiteral("http://10.0.0.5:8080")},
        {QByteArray("ftp://files.example.org"), QString()},
        {QByteArray("files.example.org"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.value_or("(unset)").toStdString());
        if (c.value) {
            qputenv("QUILLMOSS_WEB_SITE", *c.value);
            qputenv("QUILLMOSS_PRIVACY_URL", *c.value);
        } else {
            qunsetenv("QUILLMOSS_WEB_SITE");
            qunsetenv("QUILLMOSS_PRIVACY_URL");
        }
        EXPECT_EQ(deploymentWebSite().toString(), c.site);
        EXPECT_EQ(deploymentPrivacyPolicy().toString(), c.site);
        const QUrl usage = webSitePage(deploymentWebSite(), QStringLiteral("/usage.html"));
        // Without a site the page is empty too, and not a bare "/usage.html".
        EXPECT_EQ(usage.toString(), c.site.isEmpty() ? QString() : c.site + QStringLiteral("/usage.html"));
    }
}

}  // namespace
}  // namespace qm
