#pragma once

#include <QString>

namespace qm {

// The phone number as typed: something besides blanks, and exactly 11 characters, blanks
// included (it is sent as typed).
bool isPhoneNumberAccepted(const QString& typed);

// The password as typed: something besides blanks, and 6 to 20 characters, blanks included.
bool isPasswordAccepted(const QString& typed);

}  // namespace qm
