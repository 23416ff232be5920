/*
 * Holds the suite's shared server pointer, null until SetUpTestSuite fills it.
 */
#include "support/drive_fixture.h"

namespace qm::test {

ApacheDav* DriveTest::server_ = nullptr;

}  // namespace qm::test
