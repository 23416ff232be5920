/*
 * Lends fixed-size buffers for body data and takes them back for reuse. A block has one owner at a
 * time: a PooledChunk, a ChunkQueue or the pool's free list, and `release` passes it on without
 * giving it back. The pool's mutex guards the free list and the counters; a queue has no lock of
 * its own, so its user must serialise access.
 */
#include "core/net/chunk_pool.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace qm {

struct PooledChunk::Block {
    // Leaves `data` uninitialised, so a new block costs no clearing of 64 KiB; only the first
    // `size` bytes mean anything.
    explicit Block(ChunkPool* pool) : pool(pool) {}
    ChunkPool* const pool;
    Block* next = nullptr;  // in the pool's free list or in a queue
    std::size_t size = 0;
    char data[ChunkPool::kChunkSize];
};

PooledChunk::PooledChunk(PooledChunk&& other) noexcept : block_(other.release()) {}

PooledChunk& PooledChunk::operator=(PooledChunk&& other) noexcept {
    if (this != &other) {
        // `old` gives this chunk's former block back at the end of the scope, after `other`'s
        // block has been taken over.
        PooledChunk old(release());
        block_ = other.release();
    }
    return *this;
}

PooledChunk::~PooledChunk() {
    if (block_ != nullptr) block_->pool->giveBack(block_);
}

PooledChunk::Block* PooledChunk::release() { return std::exchange(block_, nullptr); }

char* PooledChunk::data() { return block_->data; }
std::size_t PooledChunk::capacity() const { return ChunkPool::kChunkSize; }
std::size_t PooledChunk::size() const { return block_ == nullptr ? 0 : block_->size; }
// Needs a held buffer, like `data`; `size` and `bytes` also answer for an empty chunk. 70000 is
// cut to 65536.
void PooledChunk::setSize(std::size_t size) { block_->size = std::min(size, capacity()); }
std::string_view PooledChunk::bytes() const {
    return block_ == nullptr ? std::string_view() : std::string_view(block_->data, block_->size);
}

ChunkPool& ChunkPool::shared() {
    // 8 MiB / 64 KiB = 128 kept chunks. The pool is never deleted, so a chunk destroyed during
    // program exit still finds it.
    static ChunkPool* const pool = new ChunkPool(2 * 4 * 1024 * 1024 / kChunkSize);  // lives as long as any chunk
    return *pool;
}

ChunkPool::ChunkPool(std::size_t keptChunks) : keptChunks_(keptChunks) {}

ChunkPool::~ChunkPool() {
    while (free_ != nullptr) delete std::exchange(free_, free_->next);
}

PooledChunk ChunkPool::take() {
    {
        const std::lock_guard lock(mutex_);
        if (free_ != nullptr) {
            PooledChunk::Block* block = std::exchange(free_, free_->next);
            --freeCount_;
            block->next = nullptr;
            block->size = 0;
            return PooledChunk(block);
        }
        ++allocations_;
    }
    return PooledChunk(new PooledChunk::Block(this));
}

void ChunkPool::giveBack(PooledChunk::Block* block) {
    {
        const std::lock_guard lock(mutex_);
        if (freeCount_ < keptChunks_) {
            block->next = free_;
            free_ = block;
            ++freeCount_;
            return;
        }
    }
    delete block;
}

std::uint64_t ChunkPool::allocations() const {
    const std::lock_guard lock(mutex_);
    return allocations_;
}

void ChunkQueue::push(PooledChunk chunk) {
    PooledChunk::Block* block = chunk.release();
    block->next = nullptr;
    if (tail_ != nullptr) tail_->next = block;
    else head_ = block;
    tail_ = block;
}

PooledChunk ChunkQueue::pop() {
    PooledChunk::Block* block = std::exchange(head_, head_->next);
    // Without this, `push` and `appendToNewest` would write into a block already handed out.
    if (head_ == nullptr) tail_ = nullptr;
    block->next = nullptr;
    return PooledChunk(block);
}

std::size_t ChunkQueue::appendToNewest(std::string_view bytes) {
    if (tail_ == nullptr) return 0;
    // With 65000 bytes in the newest chunk and 1000 offered, 536 are taken; the caller still has
    // to queue the other 464.
    const std::size_t taken = std::min(bytes.size(), ChunkPool::kChunkSize - tail_->size);
    if (taken == 0) return 0;
    std::memcpy(tail_->data + tail_->size, bytes.data(), taken);
    tail_->size += taken;
    return taken;
}

void ChunkQueue::clear() {
    while (!empty()) pop();
}

}  // namespace qm
