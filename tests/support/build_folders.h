#pragma once

#include <QString>

namespace qm::test {

// The source tree and the build folder the tests were built from. They are compiled into one file
// only, so that every other test source compiles alike in any build folder and the compiler cache
// serves them from one build to the next.
QString sourceFolder();
QString buildFolder();

}  // namespace qm::test
