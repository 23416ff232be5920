#pragma once

#include "core/cloud/unify_message.h"
#include "ui/chat/chat_list_view.h"

#include <QString>

namespace qm {

class UnifyMessageProvider;
class PeerTimeline;

// The newest entries of one peer's conversation as rows, oldest at the top and newest at the
// bottom, ten more each time the oldest shown row is reached; those the timeline no longer holds
// are read back from the history table first. Follows the conversation row by row: a new or
// re-put entry costs the same however long the conversation is.
class ChatMessagesModel : public ChatRowsModel {
    Q_OBJECT
public:
    static constexpr int kPageSize = 10;
    enum Role { IdRole = Qt::UserRole + 1 };

    ChatMessagesModel(UnifyMessageProvider& provider, QString peerKey, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const UnifyMessage& entryAt(int row) const;
    QString rowId(int row) const override { return entryAt(row).getId(); }
    // The whole conversation, newest first, or none yet.
    const PeerTimeline* timeline() const;

    int pageCount() const { return pages_; }
    bool canLoadMore() const override;
    // Shows the next ten older entries, at once when the timeline holds them.
    void loadMore() override;
    // Older entries are being read back from the history table.
    bool loading() const { return loading_; }

private:
    int limit() const { return pages_ * kPageSize; }
    int available() const;
    void showUpToLimit();
    void onPut(const QString& peerKey, qsizetype replacedIndex);
    void resetRows();

    UnifyMessageProvider& provider_;
    QString peerKey_;
    int pages_ = 1;
    int shown_ = 0;
    bool loading_ = false;  // older entries are being read back
};

}  // namespace qm
