#pragma once

#include "device_core.h"
#include "support/test_authority.h"
#include "support/test_bounds.h"
#include "ui/account/account_screen_services.h"
#include "ui/account/avatar_image_cache.h"
#include "ui/account/user_head_image.h"
#include "ui/shell/shell_navigator.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace qm::test {

// A window at the smallest size with the navigator the account pages go on, over a device of the
// program signed out at the stand-in (where the user `kMobile` exists already).
class AccountScreensTest : public UserDevicesTest {
protected:
    void SetUp() override {
        UserDevicesTest::SetUp();
        desk_ = core(QStringLiteral("sp_desk"));
        window_ = std::make_unique<QWidget>();
        window_->resize(400, 500);
        auto* column = new QVBoxLayout(window_.get());
        column->setContentsMargins(0, 0, 0, 0);
        root_ = new QWidget;
        navigator_ = new ShellNavigator(root_, window_.get());
        column->addWidget(navigator_);
        window_->show();
    }
    void TearDown() override {
        window_.reset();
        avatars_.reset();
        desk_.reset();
    }

    AccountScreenServices services() {
        AccountScreenServices s;
        s.api = &desk_->api();
        s.accountApi = &desk_->accountApi();
        s.account = &desk_->account();
        s.navigator = [this] { return navigator_; };
        s.copyText = [this](const QString& text) { copied_ << text; };
        s.supportGroupNumber = QStringLiteral("55501234");
        s.privacyPolicyUrl = QUrl(QStringLiteral("https://example.invalid/privacy"));
        s.makeAvatar = [this](int size, QWidget* parent) {
            return new UserHeadImage(desk_->account(), avatars(), size, parent);
        };
        return s;
    }

    // The page the navigator shows on top, when it is a `Page`.
    template <typename Page>
    Page* top() {
        return navigator_->currentWidget()->findChild<Page*>();
    }
    // The text of the toast shown last, "" when none.
    QString toast() const {
        const auto* label = window_->findChild<QLabel*>(QStringLiteral("toast"), Qt::FindDirectChildrenOnly);
        return label ? label->text() : QString();
    }
    bool waitForToast(const QString& text) { return waitFor([&] { return toast() == text; }); }
    // Waits with closed pages deleted as they would be back in the event loop.
    bool settle(const std::function<bool()>& done) {
        return waitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return done();
        });
    }
    // Drops the toast shown, so that the next one can be told apart.
    void clearToast() {
        if (auto* label = window_->findChild<QLabel*>(QStringLiteral("toast"), Qt::FindDirectChildrenOnly)) delete label;
    }

    // Avatars as the program fetches them, from the stand-in's file host.
    AvatarImageCache& avatars() {
        if (!avatars_) {
            HttpClientConfig config{.name = QStringLiteral("avatars"), .bounds = test::kTestClientBounds};
            config.tls.trustedCaPem = sharedTestAuthority().authorityPem;
            avatars_ = std::make_unique<AvatarImageCache>(std::make_shared<const HttpClient>(config, engine_));
        }
        return *avatars_;
    }

    std::unique_ptr<AvatarImageCache> avatars_;
    std::unique_ptr<DeviceCore> desk_;
    std::unique_ptr<QWidget> window_;
    QWidget* root_ = nullptr;
    ShellNavigator* navigator_ = nullptr;
    QStringList copied_;
};

}  // namespace qm::test
