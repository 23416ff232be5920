// The shell's column and the page bar of pushed pages stay readable in both themes, also after the
// theme changed while they were open.
#include "support/contrast.h"
#include "support/event_loop.h"
#include "ui/shell/pc_navigation.h"
#include "ui/shell/shell_navigator.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(ShellContrast, TheNameUnderTheLogoAndThePageBarsBackArrowStandOutInEveryTheme) {
    const std::function<std::unique_ptr<QWidget>()> screens[] = {
        [] {
            auto window = std::make_unique<QWidget>();
            auto* row = new QHBoxLayout(window.get());
            row->addWidget(new PcNavigation(window.get()));
            window->resize(400, 500);
            return window;
        },
        [] {
            auto navigator = std::make_unique<ShellNavigator>(new QLabel(QStringLiteral("root")));
            navigator->resize(400, 500);
            navigator->push(new QLabel(QStringLiteral("Theme settings page")), QStringLiteral("Theme"));
            return std::unique_ptr<QWidget>(std::move(navigator));
        },
    };
    for (const auto& make : screens) {
        test::inEveryTheme(make, [](QWidget& screen, const QString& theme) {
            test::processEventsUntil([] { return false; }, 50);
            EXPECT_EQ(test::faintControls(screen), QStringList()) << theme.toStdString();
        });
    }
}

}  // namespace
}  // namespace qm
