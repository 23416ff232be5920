#include "ui/views/copyable_text.h"

#include "ui/views/toast.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>

namespace qm {

CopyableText::CopyableText(QString leadingHtml, QString name, std::optional<QString> value, QWidget* parent)
    : QLabel(parent), name_(std::move(name)), value_(std::move(value)) {
    setTextFormat(Qt::RichText);
    setText(leadingHtml + (value_ ? value_->toHtmlEscaped() : QStringLiteral("-")));
    setWordWrap(true);
    if (value_) {
        setCursor(Qt::PointingHandCursor);
        setToolTip(copiedMessage(name_).chopped(1));
    }
}

QString CopyableText::copiedMessage(const QString& name) {
    return QStringLiteral("Copied ") + name + QStringLiteral(" to clipboard!");
}

void CopyableText::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (!value_ || event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    QGuiApplication::clipboard()->setText(*value_);
    showToast(this, copiedMessage(name_));
}

}  // namespace qm
