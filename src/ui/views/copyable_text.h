#pragma once

#include <QLabel>

#include <optional>

namespace qm {

// Shows a value after an optional leading part ("-" without a value); a click copies the value,
// never the leading part, and says so.
class CopyableText : public QLabel {
    Q_OBJECT
public:
    // `leadingHtml` is rich text shown before the value.
    CopyableText(QString leadingHtml, QString name, std::optional<QString> value, QWidget* parent = nullptr);

    // "Copied " + name + " to clipboard!"
    static QString copiedMessage(const QString& name);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void copy();

    QString name_;
    std::optional<QString> value_;
};

}  // namespace qm
