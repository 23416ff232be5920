// The body of an answer that is a file on disk. Included only by the server's own files.
#pragma once

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/file_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional.hpp>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace qm::httpserver {

// Beast's own file body reads and sends 4 KiB at a time, a read and a write per 4 KiB, which
// holds a download far below what the disk and the network carry; this one moves the file in
// pieces of kPieceSize.
struct LargeFileBody {
    static constexpr std::size_t kPieceSize = 256 * 1024;

    using value_type = boost::beast::http::file_body::value_type;

    static std::uint64_t size(const value_type& body) { return body.size(); }

    class writer {
    public:
        using const_buffers_type = boost::asio::const_buffer;

        template <bool isRequest, class Fields>
        writer(boost::beast::http::header<isRequest, Fields>&, value_type& body) : body_(body) {}

        void init(boost::beast::error_code& ec) {
            remaining_ = body_.size();
            piece_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, kPieceSize)));
            ec = {};
        }

        boost::optional<std::pair<const_buffers_type, bool>> get(boost::beast::error_code& ec) {
            ec = {};
            if (remaining_ == 0) return boost::none;
            const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, piece_.size()));
            const std::size_t read = body_.file().read(piece_.data(), wanted, ec);
            if (ec) return boost::none;
            if (read == 0) {  // the file shrank after its length went out
                ec = boost::beast::http::error::short_read;
                return boost::none;
            }
            remaining_ -= read;
            return std::make_pair(const_buffers_type(piece_.data(), read), remaining_ > 0);
        }

    private:
        value_type& body_;
        std::uint64_t remaining_ = 0;
        std::vector<char> piece_;
    };
};

}  // namespace qm::httpserver
