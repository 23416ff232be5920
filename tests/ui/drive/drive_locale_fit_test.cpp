// No text of the drive screens is cut off in any of the eight locales, at the default window and
// the smallest.
#include "drive_screens_fixture.h"

#include "support/locale_fit.h"
#include "ui/drive/pan_create_or_edit_page.h"
#include "ui/drive/pan_manager_page.h"
#include "ui/drive/pan_select_widget.h"
#include "ui/drive/pan_upload_manager_widget.h"
#include "ui/drive/user_pan_list_item.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

// Adds two drives through the fixture, one with a stored password and one without, and hands the
// drive screens to expectTextsFitInEveryLocale as factories with the two window sizes. Most
// screens are checked as built; the picker runs its own steps, because its content changes once a
// drive has been chosen. The drives have to be added first, since the pages, the tiles and the
// transfer list are all built from them.
class DriveLocaleFit : public test::DriveScreensTest {};

TEST_F(DriveLocaleFit, EveryLocalesTextsFitTheirRoom) {
    addDrives({{drive(1, QStringLiteral("digest")), true}, {drive(2, QStringLiteral("basic")), false}});
    const std::vector<UserPanInfoRef> refs = drives_->drives();
    // Ends the test early if a drive is missing, because refs[0] and refs[1] are used without
    // further checks.
    ASSERT_EQ(refs.size(), 2u);
    Notifier<std::vector<CrossFile>> pending(std::vector<CrossFile>{
        CrossFile{std::nullopt, QStringLiteral("notes.txt"), FileType::text, 1200, std::nullopt, std::nullopt,
                  QStringLiteral("/tmp/notes.txt"), std::nullopt, std::nullopt, std::nullopt}});
    DriveScreenServices withPending = services();
    // The services keep a plain pointer, so pending must outlive every page made from withPending;
    // both are locals of this test.
    withPending.pendingFiles = &pending;
    const auto drivePage = [&](const UserPanInfoRef& shown) {
        // shown is copied because the returned factory outlives the call that received the
        // reference. withPending can be captured by reference, as it stays in scope.
        return [&withPending, shown] { return std::make_unique<PanManagerPage>(withPending, shown); };
    };
    test::expectTextsFitInEveryLocale(
        {test::windowCase("drive tiles",
                          [&] {
                              auto page = std::make_unique<QWidget>();
                              auto* column = new QVBoxLayout(page.get());
                              // One tile gets a colour and the other none, so both forms are
                              // measured.
                              column->addWidget(new UserPanListItem(services(), refs[0], QColor(0xE8, 0xF0, 0xFE), page.get()));
                              column->addWidget(new UserPanListItem(services(), refs[1], std::nullopt, page.get()));
                              column->addStretch(1);
                              return page;
                          }),
         {"drive picker",
          [&](QSize window, const test::FitCheck& check) {
              PanLocalEntity file;
              file.fileName = QStringLiteral("x.txt");
              // Names the first drive: the fixture's clientOf(1) builds the same "uuid-1".
              file.webdavClientId = QStringLiteral("uuid-1");
              PanSelectWidget picker(services(), file);
              picker.resize(window);
              // Measured before the wait below, then again after the second tile is clicked, so
              // the texts of both states are covered.
              check(picker);
              // The choice arrives through the event loop. Clicking only after it is there keeps
              // the first choice from coming in after the click.
              ASSERT_TRUE(test::processEventsUntil([&] { return picker.chosen() != nullptr; }));
              picker.tiles()[1]->click();
              check(picker);
          }},
         test::windowCase("open drive", drivePage(refs[0])),
         test::windowCase("locked drive", drivePage(refs[1])),
         test::windowCase("drive editor", [&] { return std::make_unique<PanCreateOrEditPage>(services(), *refs[0]); }),
         test::dialogCase("drive transfers",
                          [&] {
                              // clientOf(1) takes the client out of its result without checking,
                              // so it relies on drive 1 having been added with its password.
                              return std::make_unique<PanUploadManagerWidget>(services(), clientOf(1),
                                                                              SelectSegmentInfo::download);
                          })},
        {kDefaultWindowSize, kMinimumWindowSize});
}

}  // namespace
}  // namespace qm
