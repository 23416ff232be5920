#include "core/lan/selected_receiving_files_notifier.h"

#include "core/lan/receive_renaming.h"

#include <QUuid>

#include <algorithm>

namespace qm {

void SelectedReceivingFilesNotifier::setFiles(const std::vector<FileDto>& files) {
    FileSelection selection;
    for (const FileDto& file : files) selection.emplace_back(file.id, file.fileName);
    setState(std::move(selection));
}

void SelectedReceivingFilesNotifier::select(const FileDto& file) {
    update([&](FileSelection selection) {
        const auto it = std::find_if(selection.begin(), selection.end(), [&](const auto& e) { return e.first == file.id; });
        if (it != selection.end()) it->second = file.fileName;
        else selection.emplace_back(file.id, file.fileName);
        return selection;
    });
}

void SelectedReceivingFilesNotifier::unselect(const QString& fileId) {
    update([&](FileSelection selection) {
        std::erase_if(selection, [&](const auto& e) { return e.first == fileId; });
        return selection;
    });
}

Status SelectedReceivingFilesNotifier::rename(const QString& fileId, const QString& newName) {
    FileSelection selection = state();
    const auto it = std::find_if(selection.begin(), selection.end(), [&](const auto& e) { return e.first == fileId; });
    if (it == selection.end()) return Error{QStringLiteral("The file %1 is not selected").arg(fileId)};
    it->second = newName;
    setState(std::move(selection));
    return {};
}

void SelectedReceivingFilesNotifier::applyCounter(bool padZero, const QString& prefix, bool sortFirst) {
    FileSelection selection = state();
    if (sortFirst)
        std::stable_sort(selection.begin(), selection.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    for (std::size_t i = 0; i < selection.size(); ++i)
        selection[i].second = withFileNameKeepExtension(selection[i].second, prefix + counterText(i + 1, selection.size(), padZero));
    setState(std::move(selection));
}

void SelectedReceivingFilesNotifier::applyRandom() {
    update([](FileSelection selection) {
        for (auto& [id, name] : selection)
            name = withFileNameKeepExtension(name, QUuid::createUuid().toString(QUuid::WithoutBraces));
        return selection;
    });
}

}  // namespace qm
