#pragma once

#include <QWidget>

class QVBoxLayout;

namespace qm {

class NotifierSignals;

// A screen that shows state records as they are now: its content is made by `build` and made
// again on `rebuild`, on each change of a watched notifier and of the language. The control that
// had the keyboard focus keeps it when the new content has one of the same object name.
class RebuildingView : public QWidget {
    Q_OBJECT
public:
    explicit RebuildingView(QWidget* parent = nullptr);

    void rebuild();
    QWidget* content() const { return content_; }

protected:
    virtual QWidget* build(QWidget* parent) = 0;
    // Makes the content again on every change of `source` while this view lives.
    void rebuildOn(const NotifierSignals* source);
    // Builds the first content and rebuilds it when the language changes; call at the end of the
    // subclass's constructor.
    void start();

private:
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
};

}  // namespace qm
