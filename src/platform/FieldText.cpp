/*
 * Filters what is typed into number fields and decides whether an edit keeps its own text or takes
 * the field's. check() judges each new text and stores every acceptable one as a property on the
 * edit, from which a later refusal restores it. shown() runs the other way, comparing the edit's
 * text with the field's value by their canonical() spelling. Writing sets a second property that
 * shown() reads, so both share their state through the edit itself.
 */
#include "FieldText.h"

#include "DataSet.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QToolTip>

namespace FieldText {

namespace {

const char LastGood[] = "fieldTextLastGood";
const char Typing[] = "fieldTextTyping";

bool isInteger(const Field *field)
{
    return field && field->dataType() == FieldType::Integer;
}

// A number typed so far: a sign, digits and, for non-integers, one point.
bool isPartialNumber(const QString &text, bool integer)
{
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]*(\\.[0-9]*)?$"));
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]*$"));
    return (integer ? whole : decimal).match(text).hasMatch();
}

// Counts any Unicode digit, so callers run isPartialNumber() first, which lets through 0 to 9
// only.
bool hasDigit(const QString &text)
{
    for (const QChar ch : text)
        if (ch.isDigit())
            return true;
    return false;
}

// One spelling per number: no "+", no leading or trailing zeros, no bare
// point, no "-0" ("007.50" -> "7.5"); empty for what is no number.
QString canonical(QString text)
{
    text = text.trimmed();
    bool negative = false;
    if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'))) {
        negative = text.front() == QLatin1Char('-');
        text.remove(0, 1);
    }
    if (!isPartialNumber(text, false) || !hasDigit(text))
        return {};
    QString whole = text.section(QLatin1Char('.'), 0, 0);
    QString fraction = text.section(QLatin1Char('.'), 1);
    while (whole.size() > 1 && whole.front() == QLatin1Char('0'))
        whole.remove(0, 1);
    // A text such as ".5" has nothing before the point; the zero makes it equal to "0.5".
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    QString out = fraction.isEmpty() ? whole : whole + QLatin1Char('.') + fraction;
    // Tested on the finished text, so "-0.00", by now "0", loses its sign.
    if (negative && out != QLatin1String("0"))
        out.prepend(QLatin1Char('-'));
    return out;
}

} // namespace

bool isNumber(const Field *field)
{
    if (!field)
        return false;
    switch (field->dataType()) {
    case FieldType::Integer:
    case FieldType::Float:
    case FieldType::Currency:
        return true;
    default:
        return false;
    }
}

QString refusal(const Field *field)
{
    return isInteger(field) ? QStringLiteral("请输入整数") : QStringLiteral("请输入数字，小数点用“.”");
}

Typed check(QLineEdit *edit, const Field *field, const QString &text)
{
    if (!isNumber(field))
        return Typed::Write;
    const QString trimmed = text.trimmed();
    if (isPartialNumber(trimmed, isInteger(field))) {
        // Stored for Hold as well as Write: after "-", a refused "-x" goes back to "-" and not to
        // the field's old value.
        edit->setProperty(LastGood, text);
        return trimmed.isEmpty() || hasDigit(trimmed) ? Typed::Write : Typed::Hold;
    }
    // Read before setText(), which moves the cursor to the end. Typing x inside "12" gives "1x2"
    // with the cursor at 2; the restored text is one shorter, so the cursor returns to 1.
    const int cursor = edit->cursorPosition();
    const QString last = edit->property(LastGood).isValid() ? edit->property(LastGood).toString()
                                                             : (field ? field->asString() : QString());
    edit->setText(last);
    edit->setCursorPosition(std::min(std::max(0, cursor - int(text.size() - last.size())), int(last.size())));
    QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), refusal(field), edit);
    return Typed::Refused;
}

QString shown(const QLineEdit *edit, const Field *field)
{
    const QString value = field ? field->asString() : QString();
    // From here on the field is not null, as isNumber() is false for a null one.
    if (!isNumber(field) || !(edit->hasFocus() || edit->property(Typing).toBool()))
        return value;
    const QString own = edit->text().trimmed();
    if (!isPartialNumber(own, isInteger(field)))
        return value;
    // An empty text or a lone "-" stands for no value, so it stays only while the field is null.
    if (!hasDigit(own))
        return field->isNull() ? edit->text() : value;
    // The same number in other digits ("7." for 7, "0.50" for 0.5).
    return canonical(own) == canonical(value) ? edit->text() : value;
}

// The edit must outlive this object, whose destructor clears the mark on it.
Writing::Writing(QLineEdit *edit)
    : m_edit(edit)
{
    m_edit->setProperty(Typing, true);
}

Writing::~Writing()
{
    m_edit->setProperty(Typing, false);
}

} // namespace FieldText
