#pragma once

#include "ui/shell/loading_steps.h"

namespace qm {

class AppContainer;

// The home shell's start steps that fetch the signed-in user's drive list and device list. Each
// waits for the secrets, where the sign-in is kept, and then fetches only while the account holds
// its token: without a sign-in nothing is asked of the backend (signing in later fetches both
// lists), and no list is asked for before the token that goes with it is known. A step whose
// service this build lacks stays empty.
void setSignedInStartFetches(AppContainer& container, ShellLoading& loading);

}  // namespace qm
