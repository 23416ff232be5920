#pragma once

#include "core/cloud/cloud_msg_store.h"
#include "ui/chat/chat_list_view.h"

#include <QString>

#include <functional>
#include <memory>

namespace qm {

// One conversation of the cloud message store as chat rows, oldest at the top. Follows the store:
// newer messages go in at the bottom, older pages at the top and a re-stored message (its status
// changed) is drawn again; a deletion redraws the whole conversation. Reaching the oldest row asks
// the store for the next older page while `canLoadOlder` holds. A row reads as `spoken` says (a
// person's words, never the stored payload with its storage addresses and local paths).
class CloudMessagesModel : public ChatRowsModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1 };
    using Spoken = std::function<QString(const LocalMsgDataTbCompanion&)>;

    CloudMessagesModel(CloudMsgStore& store, QString conversationKey, std::function<bool()> canLoadOlder,
                       Spoken spoken, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    const LocalMsgDataTbCompanion& rowAt(int row) const;

    QString rowId(int row) const override;
    bool canLoadMore() const override;
    void loadMore() override;

private:
    void follow();
    int size() const { return static_cast<int>(shown_->size()); }

    CloudMsgStore& store_;
    QString key_;
    std::function<bool()> canLoadOlder_;
    Spoken spoken_;
    std::shared_ptr<const CloudMsgList> shown_;
    bool loading_ = false;
    bool exhausted_ = false;  // the last page asked for brought nothing
};

}  // namespace qm
