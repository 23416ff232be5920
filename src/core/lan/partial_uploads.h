#pragma once

#include <QString>

#include <functional>

namespace qm {

// Uploads are written under hidden names in their target folder until they are complete. The
// names of those that are being written are noted in a small list per process in the data folder
// (which may still name some that have since completed), so that what a process ended in the
// middle of (killed, crashed) can be found and removed at the next start; a process that ends
// normally removes its own.

// A new name for a partial upload: hidden, unique, never one a peer can choose (".quillmoss-",
// 16 hexadecimal digits, ".part").
QString newPartialUploadName();
bool isPartialUploadName(const QString& fileName);

// Notes the partial upload at `path` and makes it with `create` (answering a descriptor, or -1
// with errno set), both under the lock the exit's clean-up takes: however the process ends, no
// partial file exists without its note. A failed `create` leaves no note; once the program is
// ending nothing is made and the answer is -1 with errno ECANCELED.
int createNotedPartialUpload(const QString& path, const std::function<int()>& create);
// The upload at `path` is complete (and renamed) or removed.
void forgetPartialUpload(const QString& path);

// Removes the partial uploads that processes which no longer run left behind, and their lists.
// Returns how many files were removed.
int removeLeftoverPartialUploads();

}  // namespace qm
