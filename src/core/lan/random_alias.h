#pragma once

#include <QString>

namespace qm {

class StringsAliasGenerator;

// A random device alias in the words of the current locale: an adjective, a blank and a fruit.
QString generateRandomAlias();

// The same from the given word lists.
QString generateRandomAlias(const StringsAliasGenerator& words);

}  // namespace qm
