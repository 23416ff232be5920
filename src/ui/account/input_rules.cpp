/*
 * Both rules measure the untrimmed text; trimming only rules out blanks alone, so six blanks fail
 * as a password.
 */
#include "ui/account/input_rules.h"

namespace qm {

bool isPhoneNumberAccepted(const QString& typed) { return !typed.trimmed().isEmpty() && typed.size() == 11; }

bool isPasswordAccepted(const QString& typed) {
    return !typed.trimmed().isEmpty() && typed.size() >= 6 && typed.size() <= 20;
}

}  // namespace qm
