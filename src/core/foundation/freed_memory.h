#pragma once

namespace qm {

// Hands the memory freed inside the process back to the system. The allocator keeps what a large
// record freed for its next allocations, and memory freed on a worker thread stays in that
// thread's arena: after a table of hundreds of MiB the program would go on holding it. It walks
// the whole heap, so it runs off the application thread.
void returnFreedMemory();

}  // namespace qm
