// Asio operations on a stream compiled once, whatever the handlers and buffer sequences of the
// operations built on top of it: handlers and buffers are erased at the stream's edge. Each kind of
// handler and buffer sequence otherwise compiles the stream's whole operation again, which over TLS
// is the bulk of a file's compile time.
#pragma once

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/system/error_code.hpp>

#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>

namespace qm {

// Up to `kCapacity` buffers of a buffer sequence, the most one socket call takes anyway. A read or
// write of some bytes may use fewer buffers than it was given.
template <typename Buffer>
class BufferList {
public:
    static constexpr std::size_t kCapacity = 64;

    template <typename Sequence>
    explicit BufferList(const Sequence& sequence) {
        const auto end = boost::asio::buffer_sequence_end(sequence);
        for (auto it = boost::asio::buffer_sequence_begin(sequence); it != end && count_ < kCapacity; ++it)
            buffers_[count_++] = Buffer(*it);
    }

    const Buffer* begin() const { return buffers_.data(); }
    const Buffer* end() const { return buffers_.data() + count_; }

private:
    std::array<Buffer, kCapacity> buffers_{};
    std::size_t count_ = 0;
};

// A completion handler of any type, called on the thread of the stream it was given to. It offers
// no executor of its own: the streams it serves run all their operations on one thread anyway, and
// Asio's TLS stream cannot take the executor that Asio's erased handler offers.
template <typename... Args>
class ErasedHandler {
public:
    template <typename Handler>
        requires(!std::is_same_v<std::decay_t<Handler>, ErasedHandler>)
    ErasedHandler(Handler&& handler) : handler_(std::forward<Handler>(handler)) {}  // implicit: any handler will do

    void operator()(Args... args) { std::move(handler_)(std::move(args)...); }

private:
    boost::asio::any_completion_handler<void(Args...)> handler_;
};

// Gives `Derived` the async_read_some and async_write_some of an Asio stream, passing each to its
// one `readSome` or `writeSome` with the buffers and the handler erased.
template <typename Derived>
class ErasedAsyncStream {
public:
    using IoHandler = ErasedHandler<boost::system::error_code, std::size_t>;

    template <typename MutableBuffers, typename Token>
    auto async_read_some(const MutableBuffers& buffers, Token&& token) {
        return boost::asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
            [this](auto handler, const BufferList<boost::asio::mutable_buffer>& list) {
                derived().readSome(list, IoHandler(std::move(handler)));
            },
            token, BufferList<boost::asio::mutable_buffer>(buffers));
    }
    template <typename ConstBuffers, typename Token>
    auto async_write_some(const ConstBuffers& buffers, Token&& token) {
        return boost::asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
            [this](auto handler, const BufferList<boost::asio::const_buffer>& list) {
                derived().writeSome(list, IoHandler(std::move(handler)));
            },
            token, BufferList<boost::asio::const_buffer>(buffers));
    }

private:
    Derived& derived() { return static_cast<Derived&>(*this); }
};

}  // namespace qm
