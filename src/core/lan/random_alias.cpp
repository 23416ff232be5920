/*
 * Picks one adjective and one fruit at random and lets the locale's own combination pattern join
 * them, so word order stays with the translation.
 */
#include "core/lan/random_alias.h"

#include "core/i18n/translations.h"

#include <QRandomGenerator>

namespace qm {

QString generateRandomAlias() { return generateRandomAlias(t().aliasGenerator); }

QString generateRandomAlias(const StringsAliasGenerator& words) {
    const QStringList adjectives = words.adjectives();
    const QStringList fruits = words.fruits();
    QRandomGenerator* random = QRandomGenerator::global();
    // bounded(n) gives 0 to n - 1 and needs a non-empty list; an empty one yields an empty word
    // instead.
    const QString adjective = adjectives.isEmpty() ? QString() : adjectives.at(random->bounded(adjectives.size()));
    const QString fruit = fruits.isEmpty() ? QString() : fruits.at(random->bounded(fruits.size()));
    return words.combination(adjective, fruit);
}

}  // namespace qm
