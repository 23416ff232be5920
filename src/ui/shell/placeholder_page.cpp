/*
 * Shows a centred icon and title in place of a real page, and supplies a page maker built from
 * such pages, which PCHomePage falls back on. The title is a function, called at construction and
 * after locale changes, so the label follows the language. Each create call returns a new page
 * without a parent; whoever receives it has to place it in a stack or layout, which then owns it.
 */
#include "ui/shell/placeholder_page.h"

#include "core/i18n/translation_provider.h"
#include "core/i18n/translations.h"
#include "ui/shell/shell_services.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qm {

PlaceholderPage::PlaceholderPage(IconKind icon, std::function<QString()> title, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), titleLabel_(new QLabel(this)) {
    const ThemeColors colors = themeColors(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    // Together with the equal stretch at the end, this keeps the icon and title at mid-height.
    column->addStretch(1);
    auto* glyph = new QLabel(this);
    glyph->setPixmap(iconPixmap(icon, withOpacity(colors.muted, 0.6), 56, devicePixelRatioF()));
    glyph->setAlignment(Qt::AlignCenter);
    column->addWidget(glyph);
    setTextStyle(titleLabel_, 18, QFont::DemiBold, colors.muted);
    titleLabel_->setAlignment(Qt::AlignCenter);
    titleLabel_->setWordWrap(true);
    column->addWidget(titleLabel_);
    column->addStretch(1);
    retranslate();
    (void)Translations::of(this, [this](const Strings&) { retranslate(); });
}

// The title function must not be empty: calling an empty std::function throws.
void PlaceholderPage::retranslate() { titleLabel_->setText(title_()); }

namespace {

class PlaceholderHomePages : public HomePages {
public:
    QWidget* createConnectionsTab() override {
        return new PlaceholderPage(IconKind::link, [] { return t().pcNavigation.connections(); });
    }
    QWidget* createFileManagerTab() override {
        return new PlaceholderPage(IconKind::folder, [] { return t().general.fileManager(); });
    }
    QWidget* createClipboardTab() override {
        return new PlaceholderPage(IconKind::copy, [] { return t().pcNavigation.clipboard(); });
    }
    QWidget* createSettingsPage() override {
        return new PlaceholderPage(IconKind::settings, [] { return t().general.settingsTooltip(); });
    }
    QWidget* createMineTab() override {
        return new PlaceholderPage(IconKind::person, [] { return t().general.mine(); });
    }
};

}  // namespace

std::unique_ptr<HomePages> makePlaceholderHomePages() { return std::make_unique<PlaceholderHomePages>(); }

}  // namespace qm
