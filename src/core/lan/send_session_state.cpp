/*
 * Cancels what a send session has in flight, and compares, prints and searches the session's
 * state. Each file sits behind a shared pointer to const, so an edit swaps in a new entry and
 * leaves other copies of the list as they were. Comparing relies on that sharing: equal pointers
 * settle an entry without a look at its content.
 */
#include "core/lan/send_session_state.h"

#include "core/lan/record_text.h"

#include <QStringList>

#include <stdexcept>

namespace qm {

void SendCancelHandle::attach(HttpCall call) {
    call_ = std::move(call);
    // Checked after the call is stored, so a cancel that came before the request existed still
    // reaches it.
    if (cancelled_) call_.cancel();
}

// `uploads` must not be null when the handle is already cancelled, as it is then used at once.
void SendCancelHandle::attach(std::shared_ptr<const RequestSequence> uploads) {
    uploads_ = std::move(uploads);
    if (cancelled_) uploads_->cancel();
}

// Nothing resets the flag, so a cancelled handle also cancels whatever is attached later; a new
// attempt needs a new handle.
void SendCancelHandle::cancel() {
    cancelled_ = true;
    call_.cancel();
    if (uploads_) uploads_->cancel();
}

QString SendingFile::toString() const {
    using namespace record_text;
    return QStringLiteral("SendingFile(file: %1, status: %2, token: %3, asset: %4, path: %5, bytes: %6, error: %7)")
        .arg(file.toString(), qm::toString(status), masked(token), optionalText(asset), optionalText(path),
             optionalLength(bytes), optionalError(error));
}

QString SendSessionState::toString() const {
    using namespace record_text;
    QStringList fileTexts;
    for (const auto& [id, file] : files) fileTexts << id + QStringLiteral(": ") + file->toString();
    // One arg() call fills all places in a single pass, so a "%2" inside a file name stays as it
    // is.
    return QStringLiteral("SendSessionState(sessionId: %1, remoteSessionId: %2, background: %3, status: %4, target: %5, "
                          "files: {%6}, startTime: %7, endTime: %8, error: %9)")
        .arg(sessionId, masked(remoteSessionId), background ? QStringLiteral("true") : QStringLiteral("false"),
             qm::toString(status), target.toString(), fileTexts.join(QStringLiteral(", ")), optionalNumber(startTime),
             optionalNumber(endTime), optionalError(error));
}

const SendingFileList::value_type& SendingFileList::at(std::size_t index) const {
    if (index >= size()) throw std::out_of_range("SendingFileList::at");
    return entries_[index];
}

void SendingFileList::emplace_back(QString id, std::shared_ptr<const SendingFile> file) {
    entries_.push_back(value_type(std::move(id), std::move(file)));
}

void SendingFileList::replace(std::size_t index, std::shared_ptr<const SendingFile> file) {
    // Checked before the block is changed, so a bad index throws and leaves the list untouched.
    if (index >= size()) throw std::out_of_range("SendingFileList::replace");
    entries_.change(index, [&](value_type& entry) { entry.second = std::move(file); });
}

namespace {

// Contents are compared only when the pointers differ, and then neither may be null.
bool sameSendingEntry(const SendingFileList::value_type& now, const SendingFileList::value_type& then) {
    return now.first == then.first && (now.second == then.second || *now.second == *then.second);
}

}  // namespace

bool SendingFileList::operator==(const SendingFileList& other) const { return entries_.equals(other.entries_, sameSendingEntry); }

std::vector<std::size_t> SendingFileList::changedSince(const SendingFileList& before) const {
    return entries_.changedSince(before.entries_, sameSendingEntry);
}

bool SendSessionState::operator==(const SendSessionState& other) const {
    // The files come last: && stops at the first difference, so the list is walked only when
    // everything else matches.
    return sessionId == other.sessionId && remoteSessionId == other.remoteSessionId &&
           background == other.background && status == other.status && target == other.target &&
           startTime == other.startTime && endTime == other.endTime && cancelToken == other.cancelToken &&
           error == other.error && files == other.files;
}

// The pointer belongs to the list's entry: do not keep it across changeFileAt(), which puts
// another object there.
const SendingFile* SendSessionState::file(const QString& fileId) const {
    for (const auto& [id, entry] : files)
        if (id == fileId) return entry.get();
    return nullptr;
}

}  // namespace qm
