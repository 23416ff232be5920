/*
 * Words the outcome of an input check in the current language.
 */
#include "core/i18n/input_problem_text.h"

#include "core/i18n/translations.h"

namespace qm {

QString inputProblemText(InputProblem problem) {
    const auto& texts = t().inputChecks;
    switch (problem) {
    case InputProblem::none: return {};
    case InputProblem::notANumber: return texts.notANumber();
    // The limits come from the shared constants, so the message names 1024 and 65535.
    case InputProblem::portOutOfRange: return texts.portRange(kLowestUserPort, kHighestPort);
    case InputProblem::notAnIpAddress: return texts.invalidIp();
    }
    return {};
}

}  // namespace qm
