#pragma once

class QLineEdit;

namespace qm {

// Gives `field` the clear button at its end, named "Clear" in the window's language for screen
// readers and as its tip (Qt leaves it unnamed), again after each change of language.
void addNamedClearButton(QLineEdit* field);

}  // namespace qm
