/*
 * Draws a value as a wrapping rich-text label and puts it on the clipboard on a left click, Enter
 * or Space. The constructor builds the shown text once, and value_ keeps the plain original that
 * copy() takes, so the characters inserted for wrapping don't reach the clipboard. Whether value_
 * is set decides if the label reacts at all: copy() dereferences it unchecked, so both input
 * handlers test it first.
 */
#include "ui/views/copyable_text.h"

#include "core/i18n/translations.h"
#include "ui/views/activatable.h"
#include "ui/views/text_style.h"
#include "ui/views/toast.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace qm {
namespace {

// The value as rich text that fits any width: its line breaks kept, and long unbroken runs
// (fingerprints, keys, addresses) free to break between any two characters.
QString wrappingHtml(const QString& value) {
    // Runs of up to 16 characters stay whole, so ordinary words break only at spaces. A run of 40
    // gets 39 zero-width spaces.
    constexpr qsizetype kLongRun = 16;
    QString shown;
    shown.reserve(value.size() * 2);
    qsizetype runStart = 0;
    const auto addRun = [&](qsizetype end) {
        const QStringView run = QStringView(value).mid(runStart, end - runStart);
        if (run.size() <= kLongRun) {
            shown += run;
            return;
        }
        for (qsizetype i = 0; i < run.size(); ++i) {
            shown += run[i];
            // A break after a high surrogate would split a two-unit character, and one after the
            // last character would serve nothing.
            if (!run[i].isHighSurrogate() && i + 1 < run.size()) shown += QChar(0x200B);  // zero-width space
        }
    };
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (!value[i].isSpace()) continue;
        addRun(i);
        shown += value[i];
        runStart = i + 1;
    }
    // The loop closes a run only at whitespace, so the last one is added here.
    addRun(value.size());
    // Escaping comes first: done after the replacement, it would turn the br tags into visible
    // text.
    return shown.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"));
}

}  // namespace

CopyableText::CopyableText(QString leadingHtml, QString name, std::optional<QString> value, QWidget* parent)
    : QLabel(parent), name_(std::move(name)), value_(std::move(value)) {
    setTextFormat(Qt::RichText);
    setText(leadingHtml + (value_ ? wrappingHtml(*value_) : QStringLiteral("-")));
    setWordWrap(true);
    alignToLeadingEdge(this);
    if (value_) {
        setCursor(Qt::PointingHandCursor);
        setToolTip(copiedMessage(name_).chopped(1));
        // Reachable by keyboard too: Enter or Space copies like a click.
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(name_);
        setAccessibleDescription(*value_);
    }
}

void CopyableText::copy() {
    QGuiApplication::clipboard()->setText(*value_);
    showToast(this, copiedMessage(name_));
}

void CopyableText::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!hasFocus()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintFocusRing(painter, QRectF(rect()).adjusted(1, 1, -1, -1), 4, this);
}

void CopyableText::keyPressEvent(QKeyEvent* event) {
    const bool activate = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
    if (value_ && activate) copy();
    else QLabel::keyPressEvent(event);
}

QString CopyableText::copiedMessage(const QString& name) {
    return t().general.copiedNamed(name);
}

void CopyableText::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // The release also arrives when the pointer has left the label since the press, so letting go
    // outside cancels the copy.
    if (!value_ || event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    copy();
}

}  // namespace qm
