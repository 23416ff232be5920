#pragma once

#include "core/foundation/index_iterator.h"
#include "core/foundation/shared_block_list.h"
#include "core/foundation/device.h"
#include "core/foundation/result.h"
#include "core/lan/file_dto.h"
#include "core/lan/receive_session.h"
#include "core/net/http_client.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qm {

// Aborts what a send session has in flight: first its offer, then its uploads (nothing more
// starts and the current one ends). Cancelling before a request is attached cancels that request
// as soon as it is.
class SendCancelHandle {
public:
    void attach(HttpCall call);
    void attach(std::shared_ptr<const RequestSequence> uploads);
    void cancel();
    bool cancelled() const { return cancelled_; }

private:
    HttpCall call_;
    std::shared_ptr<const RequestSequence> uploads_;
    bool cancelled_ = false;
};

// One offered file of a send session.
struct SendingFile {
    FileDto file;  // its id is the file id
    FileStatus status = FileStatus::queue;
    std::optional<QString> token;  // granted by the receiver; none for files it did not accept
    std::optional<QString> asset;
    std::optional<QString> path;       // none for a file held in memory
    std::optional<QByteArray> bytes;   // the content of a file held in memory
    std::optional<Error> error;        // why it failed

    bool operator==(const SendingFile&) const = default;
    QString toString() const;  // the token masked
};

// The offered files by file id, in the order chosen: a value whose copies share their storage.
// Each file is shared until it changes, and the list is kept in shared blocks, so a copy of a
// session costs a pointer and changing one file copies only a small block and a few short tables.
class SendingFileList {
public:
    using value_type = std::pair<QString, std::shared_ptr<const SendingFile>>;
    using const_iterator = IndexIterator<SendingFileList, value_type>;

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const value_type& operator[](std::size_t index) const { return entries_[index]; }
    const value_type& at(std::size_t index) const;  // throws std::out_of_range past the end
    const value_type& front() const { return at(0); }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    void emplace_back(QString id, std::shared_ptr<const SendingFile> file);
    // The entry at `index` gets `file`; only its block is copied.
    void replace(std::size_t index, std::shared_ptr<const SendingFile> file);

    bool operator==(const SendingFileList& other) const;  // by value; shared entries at once
    // The positions whose file differs from `before`'s, ascending (every position when the lengths
    // differ); costs little when the two share most of their storage.
    std::vector<std::size_t> changedSince(const SendingFileList& before) const;

private:
    SharedBlockList<value_type> entries_;
};

// One outgoing session, under its local id.
struct SendSessionState {
    QString sessionId;
    std::optional<QString> remoteSessionId;  // answered by a version-2 peer
    bool background = false;
    SessionStatus status = SessionStatus::waiting;
    Device target;
    SendingFileList files;
    std::optional<qint64> startTime;
    std::optional<qint64> endTime;
    std::shared_ptr<SendCancelHandle> cancelToken;  // compared by identity
    std::optional<Error> error;                    // why the offer failed

    bool operator==(const SendSessionState& other) const;  // files by value
    QString toString() const;  // the remote session id masked

    const SendingFile* file(const QString& fileId) const;
    // The file at `index` of the list changed by `change`.
    template <typename Change>
    void changeFileAt(size_t index, Change&& change) {
        auto changed = std::make_shared<SendingFile>(*files.at(index).second);
        change(*changed);
        files.replace(index, std::move(changed));
    }
};

// Local session id to session.
using SendSessions = std::map<QString, SendSessionState>;

}  // namespace qm
