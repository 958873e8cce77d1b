/*
 * Converts between QDateTime and the database's fixed text form, by hand and without a locale.
 * toText writes a 23-character UTC text through appendDigits. fromText moves a shared position
 * through the text with readDigits and readChar, takes the time parts as optional, and rejects any
 * text that is left over or names an impossible date.
 */
#include "database/DatabaseDate.h"

#include <QDate>
#include <QTime>

namespace tolvi::DatabaseDate {
namespace {

// Writes the lowest `width` digits from right to left, zero-padded, then moves past them: 7 at
// width 2 gives "07".
void appendDigits(QChar *&out, int value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = QChar(u'0' + value % 10);
        value /= 10;
    }
    out += width;
}

// Reads exactly `width` ASCII digits at `pos`, advancing it; -1 when they are not there.
int readDigits(QStringView text, qsizetype &pos, int width)
{
    if (pos + width > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < width; ++i) {
        const char16_t c = text[pos + i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    pos += width;
    return value;
}

// Consumes the character only when it is there, so a false return marks an optional part as
// absent.
bool readChar(QStringView text, qsizetype &pos, char16_t expected)
{
    if (pos < text.size() && text[pos].unicode() == expected) {
        ++pos;
        return true;
    }
    return false;
}

} // namespace

QString toText(const QDateTime &date)
{
    if (!date.isValid())
        return {};
    const QDateTime utc = date.toUTC();
    const QDate day = utc.date();
    const QTime time = utc.time();
    // Only years of four digits or fewer fit the fixed width and sort correctly as text.
    if (day.year() < 0 || day.year() > 9999)
        return {};

    // Written by hand: this runs for every bound date and must not depend on a locale.
    QString text(23, Qt::Uninitialized);
    QChar *out = text.data();
    appendDigits(out, day.year(), 4);
    *out++ = u'-';
    appendDigits(out, day.month(), 2);
    *out++ = u'-';
    appendDigits(out, day.day(), 2);
    *out++ = u' ';
    appendDigits(out, time.hour(), 2);
    *out++ = u':';
    appendDigits(out, time.minute(), 2);
    *out++ = u':';
    appendDigits(out, time.second(), 2);
    *out++ = u'.';
    appendDigits(out, time.msec(), 3);
    return text;
}

std::optional<QDateTime> fromText(QStringView text)
{
    qsizetype pos = 0;
    const int year = readDigits(text, pos, 4);
    if (year < 0 || !readChar(text, pos, u'-'))
        return std::nullopt;
    const int month = readDigits(text, pos, 2);
    if (month < 0 || !readChar(text, pos, u'-'))
        return std::nullopt;
    const int day = readDigits(text, pos, 2);
    if (day < 0)
        return std::nullopt;

    int hour = 0, minute = 0, second = 0, msec = 0;
    // With no time part the instant is midnight UTC.
    if (readChar(text, pos, u' ') || readChar(text, pos, u'T')) {
        hour = readDigits(text, pos, 2);
        if (hour < 0 || !readChar(text, pos, u':'))
            return std::nullopt;
        minute = readDigits(text, pos, 2);
        if (minute < 0)
            return std::nullopt;
        if (readChar(text, pos, u':')) {
            second = readDigits(text, pos, 2);
            if (second < 0)
                return std::nullopt;
            if (readChar(text, pos, u'.')) {
                int digits = 0;
                // isDigit also accepts non-ASCII digits, which the < 128 test rejects. Only the
                // first three digits are kept: ".123456" gives 123, and ".5" is padded to 500.
                while (pos < text.size() && text[pos].isDigit() && text[pos].unicode() < 128) {
                    if (digits < 3)
                        msec = msec * 10 + (text[pos].unicode() - u'0');
                    ++digits;
                    ++pos;
                }
                if (digits == 0)
                    return std::nullopt;
                for (int i = digits; i < 3; ++i)
                    msec *= 10;
            }
        }
        // The Z is optional and changes nothing, because every stored date is already read as UTC.
        readChar(text, pos, u'Z');
    }
    if (pos != text.size())
        return std::nullopt;

    const QDate date(year, month, day);
    const QTime time(hour, minute, second, msec);
    // QDate and QTime reject values such as "2023-02-30" or hour 24 that pass the digit checks.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

} // namespace tolvi::DatabaseDate
