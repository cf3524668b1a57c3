#include "edit_box.h"

#include <QFocusEvent>

#include <algorithm>

namespace motor::panel {
namespace {

// QLineEdit's own default: as good as no limit.
constexpr int unlimited = 32767;

}  // namespace

EditBox::EditBox(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textChanged, this, &EditBox::fit_limit_to_text);
    connect(this, &QLineEdit::textChanged, this, [this] { put_aside_.reset(); });
}

// Moving the focus inside the window drops the selection already (QLineEdit does that); a
// deactivated window or a popup would keep it on show. A popup (a context menu) works on the
// selection and leaves the box focused in the operator's eyes, so only deactivation hides it.
void EditBox::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (event->reason() != Qt::ActiveWindowFocusReason || !hasSelectedText()) return;
    const int start = selectionStart();
    put_aside_ = Selection{start, selectionLength(), cursorPosition() == start};
    deselect();
}

void EditBox::focusInEvent(QFocusEvent* event) {
    if (put_aside_) {
        const Selection s = *put_aside_;
        put_aside_.reset();
        if (s.caret_at_start) {
            setSelection(s.start + s.length, -s.length);
        } else {
            setSelection(s.start, s.length);
        }
    }
    QLineEdit::focusInEvent(event);
}

void EditBox::set_length_limit(int limit) {
    limit_ = limit;
    fit_limit_to_text();
}

void EditBox::write_text(const QString& text) {
    const int caret = hasSelectedText() ? selectionStart() : cursorPosition();
    // QLineEdit cuts a text to its maximum length, so make room first.
    if (limit_ > 0 && text.size() > maxLength()) setMaxLength(static_cast<int>(text.size()));
    setText(text);
    setCursorPosition(std::min(caret, static_cast<int>(text.size())));
}

// While the text is longer than the limit, the maximum follows its length down, so the
// operator can shorten it but not lengthen it. QLineEdit re-sets its text whenever the
// maximum changes (the caret then jumps to the end), so it is touched only when it differs
// and the caret is put back.
void EditBox::fit_limit_to_text() {
    const int wanted = limit_ > 0 ? std::max(limit_, static_cast<int>(text().size())) : unlimited;
    if (wanted == maxLength()) return;
    const int caret = cursorPosition();
    setMaxLength(wanted);
    setCursorPosition(caret);
}

}  // namespace motor::panel
