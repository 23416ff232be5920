#pragma once

#include <atomic>
#include <memory>
#include <utility>

namespace qm {

// One offer of files is read and decoded at a time: its body may be tens of MiB and its table
// several times that, and any host may post one. While one is taken, the others are refused busy
// before a byte of their bodies is read.
class OfferSlot {
public:
    // Held for the one offer being read; lets the slot go when the last copy is destroyed, on
    // whatever thread: a sender that leaves mid-body ends the read without any handler running.
    class Hold {
    public:
        explicit Hold(std::shared_ptr<std::atomic<bool>> taken) : taken_(std::move(taken)) {}
        ~Hold() { taken_->store(false); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        const std::shared_ptr<std::atomic<bool>> taken_;
    };

    // The slot, or null while another offer holds it.
    std::shared_ptr<const Hold> take();
    // Frees the slot for good of what holds it now (the server stops: its reads end with it).
    void reset() { taken_ = std::make_shared<std::atomic<bool>>(false); }

private:
    std::shared_ptr<std::atomic<bool>> taken_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace qm
