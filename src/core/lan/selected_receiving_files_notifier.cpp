/*
 * Keeps the accepted files as a list of id and name, and fills it either at once or in batches
 * driven by zero-length timers. While a fill runs, `fill_` holds the offer and the position of the
 * next file. Methods that edit the selection first complete the fill, so they work on the whole
 * list; those that replace it drop the fill. Both raise `fillRound_`, which makes a timer that is
 * already pending do nothing.
 */
#include "core/lan/selected_receiving_files_notifier.h"

#include "core/lan/receive_renaming.h"

#include <QTimer>
#include <QUuid>

#include <algorithm>

namespace qm {

namespace {

// Watchers hear of a growing selection at most this often: each may redraw.
constexpr qint64 kHeardEveryMs = 100;

}  // namespace

void SelectedReceivingFilesNotifier::setFiles(const std::vector<FileDto>& files) {
    // Without this a pending batch would add files of the earlier offer to the new list.
    dropFill();
    FileSelection selection;
    for (const FileDto& file : files) selection.emplace_back(file.id, file.fileName);
    setState(std::move(selection));
}

void SelectedReceivingFilesNotifier::selectAll(ReceivingFiles files) {
    dropFill();
    fill_ = Fill{std::move(files), 0, {}};
    fill_->sinceHeard.start();
    edit([this](FileSelection& selection) {
        const bool wasEmpty = selection.empty();
        selection.clear();
        selection.reserve(fill_->files.size());
        addBatch(selection);
        // Replacing an empty selection with an empty offer is no change to report.
        return !(wasEmpty && selection.empty());
    });
    fillLater();
}

const FileSelection& SelectedReceivingFilesNotifier::whole() {
    completeFill();
    return state();
}

// Needs a running fill, and ends it after the last file, so `fill_` must be tested again after
// each call. An offer of 10,000 files takes batches of 4096, 4096 and 1808.
void SelectedReceivingFilesNotifier::addBatch(FileSelection& selection) {
    const std::size_t end = std::min(fill_->next + kFillBatch, fill_->files.size());
    for (std::size_t i = fill_->next; i < end; ++i) selection.emplace_back(fill_->files[i].first, fill_->files[i].second.file.fileName);
    fill_->next = end;
    if (end == fill_->files.size()) fill_.reset();
}

void SelectedReceivingFilesNotifier::fillLater() {
    if (!fill_) return;
    QTimer::singleShot(0, this, [this, round = fillRound_] {
        // A second `selectAll` may have begun a new fill by now. Testing `fill_` alone would let
        // the old timer go on with it beside the new one.
        if (round != fillRound_ || !fill_) return;
        edit([this](FileSelection& selection) {
            addBatch(selection);
            // The batch is in the selection even when watchers are not told of it. The last batch
            // has ended the fill, so it skips this test and is reported whatever the time.
            if (fill_ && fill_->sinceHeard.elapsed() < kHeardEveryMs) return false;
            if (fill_) fill_->sinceHeard.restart();
            return true;
        });
        fillLater();
    });
}

void SelectedReceivingFilesNotifier::completeFill() {
    if (!fill_) return;
    // The timer of the next batch may still be pending; the new round turns it into a no-op.
    ++fillRound_;
    edit([this](FileSelection& selection) {
        while (fill_) addBatch(selection);
        return true;
    });
}

void SelectedReceivingFilesNotifier::dropFill() {
    fill_.reset();
    ++fillRound_;
}

void SelectedReceivingFilesNotifier::select(const FileDto& file) {
    completeFill();
    update([&](FileSelection selection) {
        const auto it = std::find_if(selection.begin(), selection.end(), [&](const auto& e) { return e.first == file.id; });
        if (it != selection.end()) it->second = file.fileName;
        else selection.emplace_back(file.id, file.fileName);
        return selection;
    });
}

void SelectedReceivingFilesNotifier::unselect(const QString& fileId) {
    completeFill();
    update([&](FileSelection selection) {
        std::erase_if(selection, [&](const auto& e) { return e.first == fileId; });
        return selection;
    });
}

Status SelectedReceivingFilesNotifier::rename(const QString& fileId, const QString& newName) {
    completeFill();
    FileSelection selection = state();
    const auto it = std::find_if(selection.begin(), selection.end(), [&](const auto& e) { return e.first == fileId; });
    // Only the local copy has been searched so far, so the state is as it was.
    if (it == selection.end()) return Error{QStringLiteral("The file %1 is not selected").arg(fileId)};
    it->second = newName;
    setState(std::move(selection));
    return {};
}

void SelectedReceivingFilesNotifier::applyCounter(bool padZero, const QString& prefix, bool sortFirst) {
    completeFill();
    FileSelection selection = state();
    // Sorts by the present names, before they are replaced, so the counter follows that order and
    // the selection keeps it. The comparison goes by character code: "B" comes before "a", and
    // "a10" before "a2".
    if (sortFirst)
        std::stable_sort(selection.begin(), selection.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    // Counts from 1: with 12 files and padding, the first gets 01 and the last 12.
    for (std::size_t i = 0; i < selection.size(); ++i)
        selection[i].second = withFileNameKeepExtension(selection[i].second, prefix + counterText(i + 1, selection.size(), padZero));
    setState(std::move(selection));
}

void SelectedReceivingFilesNotifier::applyRandom() {
    completeFill();
    update([](FileSelection selection) {
        for (auto& [id, name] : selection)
            name = withFileNameKeepExtension(name, QUuid::createUuid().toString(QUuid::WithoutBraces));
        return selection;
    });
}

}  // namespace qm
