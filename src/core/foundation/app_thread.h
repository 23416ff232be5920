#pragma once

#include <source_location>

namespace qm {

// State that only the application thread may touch says so with QM_ASSERT_APP_THREAD(): a call
// from any other thread stops the program, naming the function that was called. Debug and
// sanitizer builds check; a release build compiles the check out. Before the application object
// exists, and after it is gone, there is no application thread and every thread passes.
// QM_ASSERT_APP_THREAD_AT(where) names the function of `where` instead, for a helper that takes
// its caller's std::source_location::current() as a default argument.
#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__)
#define QM_ASSERT_APP_THREAD() ::qm::assertAppThread(std::source_location::current())
#define QM_ASSERT_APP_THREAD_AT(where) ::qm::assertAppThread(where)
#define QM_CHECKS_APP_THREAD true
#else
#define QM_ASSERT_APP_THREAD() static_cast<void>(0)
#define QM_ASSERT_APP_THREAD_AT(where) static_cast<void>(where)
#define QM_CHECKS_APP_THREAD false
#endif

// Whether the calling thread is the application thread (or there is none yet).
bool onAppThread();

// Stops the program, naming `where`'s function, unless called on the application thread.
void assertAppThread(const std::source_location& where);

}  // namespace qm
