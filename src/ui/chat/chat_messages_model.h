#pragma once

#include "core/cloud/unify_message.h"
#include "ui/chat/chat_list_view.h"

#include <QString>

namespace qm {

class UnifyMessageProvider;
class PeerTimeline;

// The newest entries of one peer's conversation as rows, oldest at the top and newest at the
// bottom, ten more each time the oldest shown row is reached. Follows the conversation row by
// row: a new or re-put entry costs the same however long the conversation is.
class ChatMessagesModel : public ChatRowsModel {
    Q_OBJECT
public:
    static constexpr int kPageSize = 10;
    enum Role { IdRole = Qt::UserRole + 1 };

    ChatMessagesModel(const UnifyMessageProvider& provider, QString peerKey, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const UnifyMessage& entryAt(int row) const;
    QString rowId(int row) const override { return entryAt(row).getId(); }
    // The whole conversation, newest first, or none yet.
    const PeerTimeline* timeline() const;

    int pageCount() const { return pages_; }
    bool canLoadMore() const override;
    // Shows the next ten older entries.
    void loadMore() override;

private:
    int limit() const { return pages_ * kPageSize; }
    int available() const;
    void onPut(const QString& peerKey, qsizetype replacedIndex);
    void resetRows();

    const UnifyMessageProvider& provider_;
    QString peerKey_;
    int pages_ = 1;
    int shown_ = 0;
};

}  // namespace qm
