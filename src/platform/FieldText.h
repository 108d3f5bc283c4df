#pragma once

#include <QString>

class Field;
class QLineEdit;

// Typing into a line edit bound to a field. A number field keeps the text
// as typed while it stands for the field's value ("7." on the way to
// "7.99", "10.6" while "10.656" is backspaced), and takes digits, one
// decimal point and a leading sign only: anything else is refused with a
// Chinese tip at the edit, and the last good text comes back, without a
// box that would swallow the next keys.
namespace FieldText {

bool isNumber(const Field *field);

enum class Typed {
    Write,      // write the text into the field ("" clears it)
    Hold,       // a number on its way ("-", "."): keep the text, write nothing
    Refused,    // not a number: the edit has its last good text back
};

// Checks text the user typed into `edit`, which is bound to `field`.
Typed check(QLineEdit *edit, const Field *field, const QString &text);

// The text `edit` should show for `field`: while the user types in it, its
// own text when that already stands for the field's value; else the
// field's text.
QString shown(const QLineEdit *edit, const Field *field);

// Marks `edit` as being typed in while the typed text is written into its
// field, so that the change coming back leaves the text as typed.
class Writing
{
public:
    explicit Writing(QLineEdit *edit);
    ~Writing();
    Writing(const Writing &) = delete;
    Writing &operator=(const Writing &) = delete;

private:
    QLineEdit *m_edit;
};

// The tip a refused text gets.
QString refusal(const Field *field);

} // namespace FieldText
