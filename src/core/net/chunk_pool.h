#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>

namespace qm {

class ChunkPool;

// A buffer lent by a ChunkPool: the server reads a piece of a body into it and the disk thread
// writes it out; destroying it hands the buffer back. Move-only; an empty one holds nothing.
class PooledChunk {
public:
    PooledChunk() = default;
    PooledChunk(PooledChunk&& other) noexcept;
    PooledChunk& operator=(PooledChunk&& other) noexcept;
    ~PooledChunk();

    explicit operator bool() const { return block_ != nullptr; }
    char* data();
    std::size_t capacity() const;
    std::size_t size() const;
    void setSize(std::size_t size);  // at most `capacity()`
    std::string_view bytes() const;

    struct Block;

private:
    friend class ChunkPool;
    friend class ChunkQueue;
    explicit PooledChunk(Block* block) : block_(block) {}
    Block* release();

    Block* block_ = nullptr;
};

// Buffers of one size, made when none is free and kept for the next body once given back, up to
// `keptChunks` of them; so a long body costs no allocation per chunk once its first chunks are in
// flight. Thread-safe; must outlive every chunk it lent.
class ChunkPool {
public:
    static constexpr std::size_t kChunkSize = 64 * 1024;

    // The pool every received body reads into: two full write queues' worth are kept.
    static ChunkPool& shared();

    explicit ChunkPool(std::size_t keptChunks);
    ~ChunkPool();
    ChunkPool(const ChunkPool&) = delete;
    ChunkPool& operator=(const ChunkPool&) = delete;

    PooledChunk take();

    // How many buffers the pool has made so far: after warm-up it stays put.
    std::uint64_t allocations() const;

private:
    friend class PooledChunk;
    void giveBack(PooledChunk::Block* block);

    const std::size_t keptChunks_;
    mutable std::mutex mutex_;
    PooledChunk::Block* free_ = nullptr;  // linked through the blocks
    std::size_t freeCount_ = 0;
    std::uint64_t allocations_ = 0;
};

// Chunks waiting in order, linked through their own buffers: queueing and taking allocate nothing.
class ChunkQueue {
public:
    ChunkQueue() = default;
    ChunkQueue(const ChunkQueue&) = delete;
    ChunkQueue& operator=(const ChunkQueue&) = delete;
    ~ChunkQueue() { clear(); }

    bool empty() const { return head_ == nullptr; }
    void push(PooledChunk chunk);
    PooledChunk pop();  // the oldest; the queue must not be empty
    // Copies what fits of `bytes` behind the newest chunk's own; answers how many bytes it took.
    std::size_t appendToNewest(std::string_view bytes);
    void clear();

private:
    PooledChunk::Block* head_ = nullptr;
    PooledChunk::Block* tail_ = nullptr;
};

}  // namespace qm
