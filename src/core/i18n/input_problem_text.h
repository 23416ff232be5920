#pragma once

#include "core/foundation/validation.h"

#include <QString>

namespace qm {

// Why a typed port or address was refused, in the window's language; empty for no problem.
QString inputProblemText(InputProblem problem);

}  // namespace qm
