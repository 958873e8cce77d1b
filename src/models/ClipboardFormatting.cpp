#include "models/ClipboardFormatting.h"

#include <unicode/ubrk.h>
#include <unicode/ucal.h>
#include <unicode/uchar.h>
#include <unicode/uloc.h>
#include <unicode/unum.h>
#include <unicode/uregex.h>
#include <unicode/ureldatefmt.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace tolvi::ClipboardFormatting {
namespace {

// ---- ICU plumbing --------------------------------------------------------------------

const UChar *icuText(const QString &text)
{
    return reinterpret_cast<const UChar *>(text.utf16());
}

QString fromIcu(const UChar *buffer, int32_t length)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer), length);
}

const char *localeOrDefault(const char *icuLocale)
{
    return icuLocale ? icuLocale : uloc_getDefault();
}

// Runs an ICU "preflight" style call: first into a stack buffer, again with the right
// size when that was too small.
template <typename Call> QString icuString(Call call)
{
    std::array<UChar, 64> buffer;
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = call(buffer.data(), int32_t(buffer.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        std::u16string larger(std::size_t(length), u'\0');
        status = U_ZERO_ERROR;
        length = call(reinterpret_cast<UChar *>(larger.data()), length, &status);
        return U_SUCCESS(status) ? fromIcu(reinterpret_cast<UChar *>(larger.data()), length)
                                 : QString();
    }
    return U_SUCCESS(status) ? fromIcu(buffer.data(), length) : QString();
}

struct RelativeFormatterCloser
{
    void operator()(URelativeDateTimeFormatter *f) const { ureldatefmt_close(f); }
};
struct NumberFormatCloser
{
    void operator()(UNumberFormat *f) const { unum_close(f); }
};
struct CalendarCloser
{
    void operator()(UCalendar *c) const { ucal_close(c); }
};
struct RegexCloser
{
    void operator()(URegularExpression *r) const { uregex_close(r); }
};
struct BreakIteratorCloser
{
    void operator()(UBreakIterator *b) const { ubrk_close(b); }
};

// ICU formatters are costly to open and may not be used on two threads at once, so each
// thread keeps the one it used last, for as long as the locale stays the same.
template <typename Handle, typename Closer> struct CachedFormatter
{
    std::string locale;
    std::unique_ptr<Handle, Closer> handle;

    template <typename Open> Handle *get(const char *wantedLocale, Open open)
    {
        if (!handle || locale != wantedLocale) {
            UErrorCode status = U_ZERO_ERROR;
            handle.reset(open(wantedLocale, &status));
            if (U_FAILURE(status))
                handle.reset();
            locale = wantedLocale;
        }
        return handle.get();
    }
};

// ---- relative dates ------------------------------------------------------------------

QString relativeDateIn(const QDateTime &date, const QDateTime &reference, const char *locale)
{
    thread_local CachedFormatter<URelativeDateTimeFormatter, RelativeFormatterCloser> cache;
    URelativeDateTimeFormatter *formatter =
        cache.get(locale, [](const char *loc, UErrorCode *status) {
            return ureldatefmt_open(loc, nullptr, UDAT_STYLE_SHORT, UDISPCTX_CAPITALIZATION_NONE,
                                    status);
        });
    if (!formatter || !date.isValid() || !reference.isValid())
        return {};

    // The differences are calendar differences in the user's calendar and time zone, taken
    // field by field from the largest: 36 hours ago is "1 day ago", 10 days ago "1 wk. ago".
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCalendar, CalendarCloser> calendar(
        ucal_open(nullptr, 0, locale, UCAL_DEFAULT, &status));
    if (U_FAILURE(status))
        return {};
    ucal_setMillis(calendar.get(), UDate(reference.toMSecsSinceEpoch()), &status);

    struct Step
    {
        UCalendarDateFields field;
        URelativeDateTimeUnit unit;
    };
    static constexpr Step steps[] = {
        {UCAL_YEAR, UDAT_REL_UNIT_YEAR},          {UCAL_MONTH, UDAT_REL_UNIT_MONTH},
        {UCAL_WEEK_OF_MONTH, UDAT_REL_UNIT_WEEK}, {UCAL_DATE, UDAT_REL_UNIT_DAY},
        {UCAL_HOUR_OF_DAY, UDAT_REL_UNIT_HOUR},   {UCAL_MINUTE, UDAT_REL_UNIT_MINUTE},
        {UCAL_SECOND, UDAT_REL_UNIT_SECOND},
    };
    const UDate target = UDate(date.toMSecsSinceEpoch());
    int32_t value = 0;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    for (const Step &step : steps) {
        // Each call also moves the calendar on by the difference it returns.
        value = ucal_getFieldDifference(calendar.get(), target, step.field, &status);
        if (U_FAILURE(status))
            return {};
        if (value != 0) {
            unit = step.unit;
            break;
        }
    }
    return icuString([&](UChar *buffer, int32_t capacity, UErrorCode *s) {
        return ureldatefmt_formatNumeric(formatter, double(value), unit, buffer, capacity, s);
    });
}

// ---- byte counts ---------------------------------------------------------------------

QString formatDecimal(double value, int maxFractionDigits, const char *locale)
{
    thread_local CachedFormatter<UNumberFormat, NumberFormatCloser> cache;
    UNumberFormat *format = cache.get(locale, [](const char *loc, UErrorCode *status) {
        return unum_open(UNUM_DECIMAL, nullptr, 0, loc, nullptr, status);
    });
    if (!format)
        return QString::number(value, 'f', maxFractionDigits);
    // Half-even rounding, trailing fraction zeros dropped ("1 MB", not "1.0 MB").
    unum_setAttribute(format, UNUM_MIN_FRACTION_DIGITS, 0);
    unum_setAttribute(format, UNUM_MAX_FRACTION_DIGITS, maxFractionDigits);
    unum_setAttribute(format, UNUM_ROUNDING_MODE, UNUM_ROUND_HALFEVEN);
    return icuString([&](UChar *buffer, int32_t capacity, UErrorCode *status) {
        return unum_formatDouble(format, value, buffer, capacity, nullptr, status);
    });
}

// ---- regular expressions -------------------------------------------------------------

// The patterns use ICU's syntax, the same as the platform the detectors were first
// written for: Unicode \w, \d and \b, and in multi-line mode ^ after every line
// terminator (CR, LF, U+2028, ...).
constexpr char16_t emailPattern[] = uR"re(^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}$)re";
constexpr char16_t colorPattern[] =
    uR"re(^#([0-9A-Fa-f]{3,4}|[0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$|)re"
    uR"re(^rgba?\(\s*\d+\s*,\s*\d+\s*,\s*\d+\s*(,\s*[\d.]+\s*)?\)$|)re"
    uR"re(^hsla?\(\s*\d+\s*,\s*\d+%\s*,\s*\d+%\s*(,\s*[\d.]+\s*)?\)$)re";
constexpr char16_t strongSignalPattern[] =
    uR"re(```|^[ \t]*#!|<\?php|<!DOCTYPE|=>|->|::|===|!==|&&|\|\||)re"
    uR"re(\b(function|func|def)\s+\w+\s*\(|)re"
    uR"re(\b(let|var|const)\s+(\w+|\{[^{}]*\}|\[[^\[\]]*\])\s*[:=]|)re"
    uR"re(#include\s*[<"]|)re"
    uR"re(\bSELECT\b[\s\S]*\bFROM\b|\bINSERT\s+INTO\b|\bUPDATE\s+\w+\s+SET\b|)re"
    uR"re(\bDELETE\s+FROM\b|\bCREATE\s+TABLE\b|\bALTER\s+TABLE\b|\bDROP\s+TABLE\b)re";
constexpr char16_t keywordPattern[] =
    uR"re(\b(class|struct|interface|enum|protocol|public|private|protected|static|void|async|await)\b|)re"
    uR"re(^[ \t]*(import|from|using|package)\b)re";
constexpr char16_t markupTagPattern[] = uR"re(</?[A-Za-z][\w-]*(\s[^<>]*)?>)re";
constexpr char16_t callPattern[] = uR"re(\b[a-zA-Z_]\w*\s*\([^()\n]{0,80}\))re";
constexpr char16_t quotedKeyPattern[] = uR"re("[^"]+"\s*:\s*)re";
constexpr char16_t blockCommentPattern[] = uR"re(/\*[\s\S]*?\*/)re";

// The lengths the patterns were designed with; a slip in copying one shows up here.
static_assert(std::size(emailPattern) - 1 == 48);
static_assert(std::size(colorPattern) - 1 == 167);
static_assert(std::size(strongSignalPattern) - 1 == 300);
static_assert(std::size(keywordPattern) - 1 == 128);
static_assert(std::size(markupTagPattern) - 1 == 29);
static_assert(std::size(callPattern) - 1 == 34);
static_assert(std::size(quotedKeyPattern) - 1 == 14);
static_assert(std::size(blockCommentPattern) - 1 == 14);

// A bound on the work of one search, in ICU's match steps (a step is roughly a fraction
// of a millisecond). Ordinary texts take time in proportion to their length, so the
// budget grows with the length and leaves them several times what they need, even at
// megabytes. Pathological texts exceed it (the SQL alternative is quadratic on a long
// text full of SELECT and without FROM); such a search counts as no match instead of
// freezing the capture of a copy.
int32_t searchTimeLimit(qsizetype textLength)
{
    const qsizetype steps = 1000 + textLength / 500;
    return int32_t(std::min<qsizetype>(steps, std::numeric_limits<int32_t>::max()));
}

// One compiled pattern, made once and only read afterwards. Each search works on its own
// clone, since an ICU matcher keeps its state in the regular expression object.
class Pattern
{
public:
    template <std::size_t N> Pattern(const char16_t (&source)[N], uint32_t flags)
    {
        UParseError parseError;
        UErrorCode status = U_ZERO_ERROR;
        m_compiled.reset(uregex_open(reinterpret_cast<const UChar *>(source), int32_t(N - 1), flags,
                                     &parseError, &status));
        if (U_FAILURE(status))
            m_compiled.reset(); // an absent pattern never matches
    }

    // How many non-overlapping matches `text` holds, counting no further than `enough`.
    // A search that fails or runs out of time counts as finding nothing.
    int countMatches(const QString &text, int enough) const
    {
        if (!m_compiled)
            return 0;
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<URegularExpression, RegexCloser> matcher(
            uregex_clone(m_compiled.get(), &status));
        if (U_FAILURE(status))
            return 0;
        uregex_setTimeLimit(matcher.get(), searchTimeLimit(text.size()), &status);
        uregex_setText(matcher.get(), icuText(text), int32_t(text.size()), &status);
        int found = 0;
        while (U_SUCCESS(status) && found < enough && uregex_findNext(matcher.get(), &status)) {
            ++found;
        }
        return U_SUCCESS(status) ? found : 0;
    }

    bool matches(const QString &text) const { return countMatches(text, 1) == 1; }

private:
    std::unique_ptr<URegularExpression, RegexCloser> m_compiled;
};

// Function-local statics: compiled on first use, safely when two threads race for it.
const Pattern &email()
{
    static const Pattern p(emailPattern, 0);
    return p;
}
const Pattern &color()
{
    static const Pattern p(colorPattern, UREGEX_CASE_INSENSITIVE);
    return p;
}
const Pattern &strongSignals()
{
    static const Pattern p(strongSignalPattern, UREGEX_MULTILINE);
    return p;
}
const Pattern &keywords()
{
    static const Pattern p(keywordPattern, UREGEX_MULTILINE);
    return p;
}
const Pattern &markupTag()
{
    static const Pattern p(markupTagPattern, 0);
    return p;
}
const Pattern &call()
{
    static const Pattern p(callPattern, 0);
    return p;
}
const Pattern &quotedKey()
{
    static const Pattern p(quotedKeyPattern, 0);
    return p;
}
const Pattern &blockComment()
{
    static const Pattern p(blockCommentPattern, 0);
    return p;
}

// ---- characters ----------------------------------------------------------------------

bool extendsPreviousCharacter(char32_t codePoint)
{
    switch (u_getIntPropertyValue(UChar32(codePoint), UCHAR_GRAPHEME_CLUSTER_BREAK)) {
    case U_GCB_EXTEND:
    case U_GCB_ZWJ:
    case U_GCB_SPACING_MARK:
        return true;
    default:
        return false;
    }
}

// True when the user-perceived character at `pos` is exactly a blank or a tab. A tab is
// a control and always stands alone; a blank followed by a combining mark is one
// character that is not a blank.
bool startsWithBlankOrTab(const QString &text, qsizetype pos)
{
    if (pos >= text.size())
        return false;
    const char16_t c = text[pos].unicode();
    if (c == u'\t')
        return true;
    if (c != u' ')
        return false;
    if (pos + 1 >= text.size())
        return true;
    char32_t next = text[pos + 1].unicode();
    if (QChar::isHighSurrogate(next) && pos + 2 < text.size() && text[pos + 2].isLowSurrogate())
        next = QChar::surrogateToUcs4(char16_t(next), text[pos + 2].unicode());
    return !extendsPreviousCharacter(next);
}

// Two or more lines that start with a blank or a tab. Lines end at a line feed that is a
// character of its own: after a carriage return it belongs to the CR LF character, so
// text with CR LF line ends is a single line here.
bool hasIndentedLines(const QString &text)
{
    bool severalLines = false;
    int indented = startsWithBlankOrTab(text, 0) ? 1 : 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\n' || (i > 0 && text[i - 1] == u'\r'))
            continue;
        severalLines = true;
        if (startsWithBlankOrTab(text, i + 1))
            ++indented;
    }
    return severalLines && indented >= 2;
}

} // namespace

QString relativeDateString(const QDateTime &date, const QDateTime &reference)
{
    return relativeDateIn(date, reference, localeOrDefault(nullptr));
}

QString relativeDateString(const QDateTime &date, const QDateTime &reference, const char *icuLocale)
{
    return relativeDateIn(date, reference, localeOrDefault(icuLocale));
}

QString byteCountString(qint64 count)
{
    return byteCountString(count, nullptr);
}

QString byteCountString(qint64 count, const char *icuLocale)
{
    const char *locale = localeOrDefault(icuLocale);
    if (count == 0)
        return QStringLiteral("Zero KB");
    if (count == 1 || count == -1)
        return formatDecimal(double(count), 0, locale) + QStringLiteral(" byte");

    struct Unit
    {
        const char *name;
        int fractionDigits;
    };
    static constexpr Unit units[] = {{"bytes", 0}, {"KB", 0}, {"MB", 1}, {"GB", 2},
                                     {"TB", 2},    {"PB", 2}, {"EB", 2}};
    // Decimal units: the unit is the largest one the count reaches, and a value that would
    // round up to 1000 of a unit is shown as 1 of the next ("1 MB", never "1,000 KB").
    double value = double(count);
    std::size_t index = 0;
    while (index + 1 < std::size(units)) {
        const double roundsToThousand = 1000.0 - 0.5 * std::pow(10.0, -units[index].fractionDigits);
        if (std::fabs(value) < roundsToThousand)
            break;
        value /= 1000.0;
        ++index;
    }
    return formatDecimal(value, units[index].fractionDigits, locale) + u' ' +
           QLatin1String(units[index].name);
}

qsizetype wordCount(const QString &text)
{
    qsizetype words = 0;
    bool inWord = false;
    // Every White_Space character is in the Basic Multilingual Plane, so a surrogate half
    // is never a separator and code units can be tested one by one.
    for (const QChar c : text) {
        const bool blank = u_isUWhiteSpace(UChar32(c.unicode()));
        if (!blank && !inWord)
            ++words;
        inWord = !blank;
    }
    return words;
}

QString truncatedPreview(const QString &text, qsizetype maxLength)
{
    QString line = text.trimmed();
    line.replace(u'\n', u' ');
    maxLength = std::max<qsizetype>(maxLength, 0);
    if (line.size() <= maxLength)
        return line; // fewer code units than the limit: fewer characters too

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UBreakIterator, BreakIteratorCloser> characters(
        ubrk_open(UBRK_CHARACTER, uloc_getDefault(), icuText(line), int32_t(line.size()), &status));
    if (U_FAILURE(status))
        return line.left(maxLength) + QChar(0x2026);
    int32_t cut = ubrk_first(characters.get());
    for (qsizetype n = 0; n < maxLength && cut != UBRK_DONE; ++n)
        cut = ubrk_next(characters.get());
    if (cut == UBRK_DONE || cut >= line.size())
        return line;
    return line.left(cut) + QChar(0x2026);
}

bool looksLikeEmail(const QString &text)
{
    const QString trimmed = text.trimmed();
    return !trimmed.isEmpty() && email().matches(trimmed);
}

bool looksLikeColor(const QString &text)
{
    const QString trimmed = text.trimmed();
    return !trimmed.isEmpty() && color().matches(trimmed);
}

bool looksLikeCode(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    if (hasIndentedLines(trimmed))
        return true;
    if (strongSignals().matches(trimmed))
        return true;

    int points = 0;
    if (trimmed.contains(u'{') && trimmed.contains(u'}'))
        ++points;
    if (trimmed.count(u';') >= 2)
        ++points;
    if (trimmed.contains(QLatin1String("//")) || blockComment().matches(trimmed))
        ++points;
    if (keywords().matches(trimmed))
        ++points;
    if (points >= 2)
        return true;
    if (markupTag().matches(trimmed))
        ++points;
    if (points < 2 && call().countMatches(trimmed, 2) >= 2)
        ++points;
    if (points < 2 && quotedKey().countMatches(trimmed, 2) >= 2)
        ++points;
    return points >= 2;
}

} // namespace tolvi::ClipboardFormatting
