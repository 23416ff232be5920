#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;

namespace qm {

// A veil over a whole window with a status text, shown while a long step runs; a dismissible
// one also goes away on a click.
class LoadingOverlay : public QWidget {
    Q_OBJECT
public:
    // Covers the window of `anchor` until `dismiss` (or a click, when dismissible).
    static QPointer<LoadingOverlay> showOver(QWidget* anchor, const QString& text, bool dismissible = false);
    static void dismiss(const QPointer<LoadingOverlay>& overlay);

    QString text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseReleaseEvent(class QMouseEvent* event) override;
    void paintEvent(class QPaintEvent* event) override;

private:
    LoadingOverlay(QWidget* window, const QString& text, bool dismissible);

    QLabel* label_;
    bool dismissible_;
};

}  // namespace qm
