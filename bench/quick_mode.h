#pragma once

#include <cstdlib>

namespace qm::bench {

// With QUILLMOSS_BENCH_QUICK set, a benchmark runs on tiny sizes: CI runs each once so that
// none of them rots unseen; its figures then stand for nothing.
inline bool quickRun() { return std::getenv("QUILLMOSS_BENCH_QUICK") != nullptr; }

// The size a benchmark measures, or the tiny one of a quick run.
inline int sized(int full, int quick) { return quickRun() ? quick : full; }

}  // namespace qm::bench
