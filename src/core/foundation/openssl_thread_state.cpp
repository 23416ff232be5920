/*
 * Frees OpenSSL's state for whichever thread runs the destructor.
 */
#include "core/foundation/openssl_thread_state.h"

#include <openssl/crypto.h>

namespace qm {

OpensslThreadStateRelease::~OpensslThreadStateRelease() { OPENSSL_thread_stop(); }

}  // namespace qm
