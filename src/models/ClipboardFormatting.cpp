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
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    // Opening a calendar costs more than the rest together (every row of the history list
    // shows an age): the thread keeps one, which each call sets to its reference first.
    thread_local CachedFormatter<UCalendar, CalendarCloser> calendars;
    UCalendar *calendar = calendars.get(locale, [](const char *loc, UErrorCode *status) {
        return ucal_open(nullptr, 0, loc, UCAL_DEFAULT, status);
    });
    if (!calendar)
        return {};
    UErrorCode status = U_ZERO_ERROR;
    ucal_setMillis(calendar, UDate(reference.toMSecsSinceEpoch()), &status);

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
        value = ucal_getFieldDifference(calendar, target, step.field, &status);
        if (U_FAILURE(status))
            return {};
        if (value != 0) {
            unit = step.unit;
            break;
        }
    }
    if (value == 0) {
        // Within the same second: the locale's word for the present ("now"), where the
        // numeric form would say "in 0 sec.".
        return icuString([&](UChar *buffer, int32_t capacity, UErrorCode *s) {
            return ureldatefmt_format(formatter, 0, UDAT_REL_UNIT_SECOND, buffer, capacity, s);
        });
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

// The lengths the patterns were designed with; a slip in copying one shows up here.
static_assert(std::size(emailPattern) - 1 == 48);
static_assert(std::size(colorPattern) - 1 == 167);
static_assert(std::size(strongSignalPattern) - 1 == 300);
static_assert(std::size(keywordPattern) - 1 == 128);
static_assert(std::size(markupTagPattern) - 1 == 29);
static_assert(std::size(callPattern) - 1 == 34);
static_assert(std::size(quotedKeyPattern) - 1 == 14);

// Two pieces of the SQL alternative above, to test it without its [\s\S]*: a SELECT
// that is a word followed anywhere later by a FROM that is a word.
constexpr char16_t selectWordPattern[] = uR"re(\bSELECT\b)re";
constexpr char16_t fromWordPattern[] = uR"re(\bFROM\b)re";

// A bound on the work of one search, in ICU's match steps (a step is roughly a fraction
// of a millisecond). Ordinary texts take time in proportion to their length, so the
// budget grows with the length and leaves them several times what they need, even at
// megabytes. Pathological texts exceed it; such a search counts as no match instead of
// freezing the capture of a copy.
int32_t searchTimeLimit(qsizetype textLength)
{
    const qsizetype steps = 1000 + textLength / 500;
    return int32_t(std::min<qsizetype>(steps, std::numeric_limits<int32_t>::max()));
}

enum PatternId {
    EmailPattern,
    ColorPattern,
    StrongSignalPattern,
    KeywordPattern,
    MarkupTagPattern,
    CallPattern,
    QuotedKeyPattern,
    SelectWordPattern,
    FromWordPattern,
    PatternCount
};

using RegexPointer = std::unique_ptr<URegularExpression, RegexCloser>;

struct PatternSource
{
    const char16_t *text;
    int32_t length;
    uint32_t flags;
};

template <std::size_t N> constexpr PatternSource source(const char16_t (&text)[N], uint32_t flags)
{
    return {text, int32_t(N - 1), flags};
}

constexpr std::array<PatternSource, PatternCount> patternSources = {
    source(emailPattern, 0),
    source(colorPattern, UREGEX_CASE_INSENSITIVE),
    source(strongSignalPattern, UREGEX_MULTILINE),
    source(keywordPattern, UREGEX_MULTILINE),
    source(markupTagPattern, 0),
    source(callPattern, 0),
    source(quotedKeyPattern, 0),
    source(selectWordPattern, 0),
    source(fromWordPattern, 0),
};

// Each pattern is compiled the first time a text needs it (safely when two threads race for
// it) and only read afterwards. Most copies need one or two of them, and compiling the ones
// with Unicode classes (\w, \b, \s) brings in much of the regular-expression engine and its
// character tables, which a program that records plain text never touches.
const RegexPointer &compiledPattern(PatternId id)
{
    static std::array<std::once_flag, PatternCount> once;
    static std::array<RegexPointer, PatternCount> patterns;
    std::call_once(once[id], [id] {
        const PatternSource &s = patternSources[id];
        UParseError parseError;
        UErrorCode status = U_ZERO_ERROR;
        patterns[id].reset(uregex_open(reinterpret_cast<const UChar *>(s.text), s.length, s.flags,
                                       &parseError, &status));
        if (U_FAILURE(status))
            patterns[id].reset(); // an absent pattern never matches
    });
    return patterns[id];
}

// A matcher keeps its state in the regular expression object, so each thread matches with
// clones of its own, made on first use and kept: cloning for every call would cost more
// than most searches.
URegularExpression *threadMatcher(PatternId id)
{
    thread_local std::array<RegexPointer, PatternCount> clones;
    if (!clones[id]) {
        const RegexPointer &compiled = compiledPattern(id);
        if (!compiled)
            return nullptr;
        UErrorCode status = U_ZERO_ERROR;
        clones[id].reset(uregex_clone(compiled.get(), &status));
        if (U_FAILURE(status))
            clones[id].reset();
    }
    return clones[id].get();
}

// One pattern applied to one text, which it reads in place (no copy). A match is tried at
// chosen positions only: the detectors find the few places where a match can start with a
// plain scan, which is far cheaper than the regular-expression search trying every
// position. The text around the position stays visible (transparent bounds, no anchoring
// at the position), so \b and ^ see what a search over the whole text would see, and a
// match tried at a position is exactly the one such a search would find there.
class PatternOnText
{
public:
    PatternOnText(PatternId id, QStringView text)
        : m_matcher(threadMatcher(id)), m_length(text.size())
    {
        if (!m_matcher)
            return;
        UErrorCode status = U_ZERO_ERROR;
        uregex_setText(m_matcher, reinterpret_cast<const UChar *>(text.utf16()),
                       int32_t(text.size()), &status);
        uregex_setTimeLimit(m_matcher, searchTimeLimit(text.size()), &status);
        uregex_useTransparentBounds(m_matcher, true, &status);
        uregex_useAnchoringBounds(m_matcher, false, &status);
        if (U_FAILURE(status))
            m_matcher = nullptr;
    }
    ~PatternOnText()
    {
        // Leave no pointer into the caller's text behind in the thread's matcher.
        if (m_matcher) {
            UErrorCode status = U_ZERO_ERROR;
            uregex_setText(m_matcher, u"", 0, &status);
        }
    }
    PatternOnText(const PatternOnText &) = delete;
    PatternOnText &operator=(const PatternOnText &) = delete;

    // Whether a match starts at `position`; a search that fails or runs out of its budget
    // counts as no match. On a match, end() is where it ends.
    bool matchesAt(qsizetype position)
    {
        if (!m_matcher)
            return false;
        UErrorCode status = U_ZERO_ERROR;
        uregex_setRegion64(m_matcher, position, m_length, &status);
        const bool found = uregex_lookingAt(m_matcher, -1, &status);
        return U_SUCCESS(status) && found;
    }

    qsizetype end()
    {
        UErrorCode status = U_ZERO_ERROR;
        const int64_t e = uregex_end64(m_matcher, 0, &status);
        return U_SUCCESS(status) ? qsizetype(e) : m_length;
    }

private:
    URegularExpression *m_matcher;
    qsizetype m_length;
};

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
bool startsWithBlankOrTab(QStringView text, qsizetype pos)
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
bool hasIndentedLines(QStringView text)
{
    bool severalLines = false;
    int indented = startsWithBlankOrTab(text, 0) ? 1 : 0;
    for (qsizetype i = text.indexOf(u'\n'); i >= 0; i = text.indexOf(u'\n', i + 1)) {
        if (i > 0 && text[i - 1] == u'\r')
            continue;
        severalLines = true;
        if (startsWithBlankOrTab(text, i + 1) && ++indented >= 2)
            return true;
    }
    return severalLines && indented >= 2;
}

// ---- code signals --------------------------------------------------------------------

constexpr bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// ASCII characters of the regular expressions' \w class. Every other ASCII character is
// outside it; beyond ASCII the class is decided by ICU.
constexpr bool isAsciiWordCharacter(char16_t c)
{
    return isAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'_';
}

// What the scan for code signals does with an ASCII character; most prose characters are
// skipped with one table look-up.
enum AsciiClass : std::uint8_t { Skipped, WordCharacter, Punctuation };

constexpr std::array<AsciiClass, 128> asciiClasses = [] {
    std::array<AsciiClass, 128> classes{};
    for (char16_t c = 0; c < 128; ++c) {
        if (isAsciiWordCharacter(c))
            classes[c] = WordCharacter;
    }
    for (char16_t c : std::u16string_view(u"`<=-:!&|#{};/*"))
        classes[c] = Punctuation;
    return classes;
}();

// False only for characters that are certainly not white space for \s: the printable
// ASCII ones. Controls and everything beyond ASCII may be.
bool maybeSpace(char16_t c)
{
    return c <= 0x20 || c >= 0x7f;
}

// False only for characters that are certainly neither \w nor \s.
bool maybeWordOrSpace(char16_t c)
{
    return maybeSpace(c) || isAsciiWordCharacter(c);
}

// The words the code patterns look for. Each is matched with \b (or \s, or a "#" or a
// line start) on both sides, and every character that touches it there is outside ASCII's
// [A-Za-z0-9_]; so each occurrence that can match is a whole run of those characters.
enum class WordRole : std::uint8_t {
    None,
    StrongKeyword, // starts a strong-signal alternative, followed by white space
    Include,       // "#include"
    Select,        // the SQL SELECT ... FROM alternative
    From,
    Keyword,    // the keyword pattern's whole words
    LineKeyword // the keyword pattern's words at a line start
};

struct KnownWord
{
    std::u16string_view text;
    WordRole role;
};

constexpr KnownWord knownWords[] = {
    {u"def", WordRole::StrongKeyword},    {u"let", WordRole::StrongKeyword},
    {u"var", WordRole::StrongKeyword},    {u"func", WordRole::StrongKeyword},
    {u"DROP", WordRole::StrongKeyword},   {u"FROM", WordRole::From},
    {u"enum", WordRole::Keyword},         {u"void", WordRole::Keyword},
    {u"from", WordRole::LineKeyword},     {u"const", WordRole::StrongKeyword},
    {u"ALTER", WordRole::StrongKeyword},  {u"class", WordRole::Keyword},
    {u"async", WordRole::Keyword},        {u"await", WordRole::Keyword},
    {u"using", WordRole::LineKeyword},    {u"INSERT", WordRole::StrongKeyword},
    {u"UPDATE", WordRole::StrongKeyword}, {u"DELETE", WordRole::StrongKeyword},
    {u"CREATE", WordRole::StrongKeyword}, {u"SELECT", WordRole::Select},
    {u"struct", WordRole::Keyword},       {u"public", WordRole::Keyword},
    {u"static", WordRole::Keyword},       {u"import", WordRole::LineKeyword},
    {u"include", WordRole::Include},      {u"private", WordRole::Keyword},
    {u"package", WordRole::LineKeyword},  {u"function", WordRole::StrongKeyword},
    {u"protocol", WordRole::Keyword},     {u"interface", WordRole::Keyword},
    {u"protected", WordRole::Keyword},
};

// For each ASCII first letter, the lengths of the known words that begin with it, as
// bits: most words of prose are ruled out by this one look-up.
constexpr std::array<std::uint16_t, 128> knownWordLengths = [] {
    std::array<std::uint16_t, 128> lengths{};
    for (const KnownWord &known : knownWords)
        lengths[known.text[0]] |= std::uint16_t(1u << known.text.size());
    return lengths;
}();

// The table is ordered by length; where each length starts in it.
constexpr std::array<std::size_t, 11> knownWordsOfLength = [] {
    std::array<std::size_t, 11> starts{};
    for (std::size_t length = 0; length < starts.size(); ++length) {
        starts[length] = std::size(knownWords);
        for (std::size_t i = std::size(knownWords); i-- > 0;) {
            if (knownWords[i].text.size() >= length)
                starts[length] = i;
        }
    }
    return starts;
}();
static_assert(std::is_sorted(std::begin(knownWords), std::end(knownWords),
                             [](const KnownWord &a, const KnownWord &b) {
                                 return a.text.size() < b.text.size();
                             }));

WordRole roleOf(QStringView word)
{
    const qsizetype length = word.size();
    if (length < 3 || length > 9 || !(knownWordLengths[word[0].unicode()] & (1u << length)))
        return WordRole::None;
    for (std::size_t i = knownWordsOfLength[length]; i < knownWordsOfLength[length + 1]; ++i) {
        const KnownWord &known = knownWords[i];
        if (std::equal(known.text.begin(), known.text.end(), word.utf16()))
            return known.role;
    }
    return WordRole::None;
}

// The strong and weak signals of one trimmed text. One pass over the text settles the
// literal signals and finds the few positions where a pattern can match at all; the
// patterns are then tried at those positions only. The answers are those of searching
// the whole text with each pattern.
class CodeSignals
{
public:
    explicit CodeSignals(QStringView text) : m_text(text), m_data(text.utf16()), m_size(text.size())
    {
    }

    bool score()
    {
        if (scanForStrongSignals())
            return true;

        int points = 0;
        if (m_openBrace && m_closeBrace)
            ++points;
        if (m_semicolons >= 2)
            ++points;
        if (m_lineComment || m_blockComment)
            ++points;
        if (points >= 2)
            return true;
        // Cheapest first; stop once two points are reached or can no longer be.
        int remaining = 4;
        const auto add = [&](bool signal) {
            --remaining;
            if (signal)
                ++points;
            return points >= 2 || points + remaining < 2;
        };
        return (add(hasKeyword()) || add(hasMarkupTag()) || add(hasQuotedKeys()) ||
                add(hasCalls())) &&
               points >= 2;
    }

private:
    bool scanForStrongSignals();
    bool strongSignalAt(qsizetype position)
    {
        if (!m_strong)
            m_strong.emplace(StrongSignalPattern, m_text);
        return m_strong->matchesAt(position);
    }
    bool atWord(qsizetype start, qsizetype end);
    bool strongKeywordCanMatch(qsizetype start, qsizetype end);
    bool hasKeyword();
    bool hasMarkupTag();
    bool hasQuotedKeys();
    bool hasCalls();

    char16_t at(qsizetype i) const { return i < m_size ? m_data[i] : char16_t(0); }
    bool followedBy(qsizetype i, std::u16string_view literal) const
    {
        return m_size - i >= qsizetype(literal.size()) &&
               std::equal(literal.begin(), literal.end(), m_data + i);
    }
    // Back from `position` over blanks and tabs.
    qsizetype blanksBefore(qsizetype position) const
    {
        while (position > 0 && (m_data[position - 1] == u' ' || m_data[position - 1] == u'\t'))
            --position;
        return position;
    }

    QStringView m_text;
    const char16_t *m_data;
    qsizetype m_size;
    std::optional<PatternOnText> m_strong;
    std::optional<PatternOnText> m_fromWord;

    bool m_openBrace = false;
    bool m_closeBrace = false;
    int m_semicolons = 0;
    bool m_lineComment = false;
    bool m_blockComment = false;
    qsizetype m_firstBlockOpen = -1;
    qsizetype m_firstSelect = -1;
    qsizetype m_wordsAndSpacesFrom = 0;
    qsizetype m_wordsAndSpacesEnd = 0;
    std::vector<qsizetype> m_keywordCandidates;
};

bool CodeSignals::scanForStrongSignals()
{
    for (qsizetype i = 0; i < m_size;) {
        const char16_t c = m_data[i];
        const AsciiClass kind = c < 128 ? asciiClasses[c] : Skipped;
        if (kind == Skipped) {
            ++i;
            continue;
        }
        if (kind == WordCharacter) {
            const qsizetype start = i;
            while (i < m_size && isAsciiWordCharacter(m_data[i]))
                ++i;
            if (atWord(start, i))
                return true;
            continue;
        }
        const char16_t next = at(i + 1);
        switch (c) {
        case u'`':
            if (followedBy(i, u"```"))
                return true;
            break;
        case u'<':
            if (followedBy(i, u"<?php") || followedBy(i, u"<!DOCTYPE"))
                return true;
            break;
        case u'=':
            if (next == u'>' || followedBy(i, u"==="))
                return true;
            break;
        case u'-':
            if (next == u'>')
                return true;
            break;
        case u':':
            if (next == u':')
                return true;
            break;
        case u'!':
            if (followedBy(i, u"!=="))
                return true;
            break;
        case u'&':
        case u'|':
            if (next == c)
                return true;
            break;
        case u'#':
            // A shebang matches from the start of its line, before any indentation.
            if (next == u'!' && strongSignalAt(blanksBefore(i)))
                return true;
            break;
        case u'{':
            m_openBrace = true;
            break;
        case u'}':
            m_closeBrace = true;
            break;
        case u';':
            ++m_semicolons;
            break;
        case u'/':
            if (next == u'/')
                m_lineComment = true;
            else if (next == u'*' && m_firstBlockOpen < 0)
                m_firstBlockOpen = i;
            break;
        case u'*':
            // A block comment: a "*/" after the first "/*", not sharing its "*".
            if (next == u'/' && m_firstBlockOpen >= 0 && i >= m_firstBlockOpen + 2)
                m_blockComment = true;
            break;
        default:
            break;
        }
        ++i;
    }
    return false;
}

// A run of ASCII word characters at [start, end). True when a strong signal starts there.
bool CodeSignals::atWord(qsizetype start, qsizetype end)
{
    switch (roleOf(m_text.sliced(start, end - start))) {
    case WordRole::None:
        return false;
    case WordRole::StrongKeyword:
        return maybeSpace(at(end)) && strongKeywordCanMatch(start, end) && strongSignalAt(start);
    case WordRole::Include:
        return start > 0 && m_data[start - 1] == u'#' && strongSignalAt(start - 1);
    case WordRole::Select:
        // SELECT ... FROM, with anything between: only the first SELECT that is a word
        // matters, as any FROM after a later one also follows it.
        if (m_firstSelect < 0 && PatternOnText(SelectWordPattern, m_text).matchesAt(start))
            m_firstSelect = start;
        return false;
    case WordRole::From:
        if (m_firstSelect < 0 || start < m_firstSelect + 6)
            return false;
        if (!m_fromWord)
            m_fromWord.emplace(FromWordPattern, m_text);
        return m_fromWord->matchesAt(start);
    case WordRole::Keyword:
        m_keywordCandidates.push_back(start);
        return false;
    case WordRole::LineKeyword: {
        // Only at a line start: the text's start or after a character that may end a line.
        const qsizetype lineStart = blanksBefore(start);
        const char16_t before = lineStart > 0 ? m_data[lineStart - 1] : u'\n';
        if (before < 0x20 || before >= 0x80)
            m_keywordCandidates.push_back(lineStart);
        return false;
    }
    }
    return false;
}

// A definition reaches a "(" through a name and white space, a declaration reaches ":",
// "=", "{" or "[" the same way: in both the first character after the word that is
// certainly neither \w nor \s must be that one. Prose rarely has it.
bool CodeSignals::strongKeywordCanMatch(qsizetype start, qsizetype end)
{
    if (m_data[start] >= u'a' && m_data[start] <= u'z') {
        // Remembered from the previous candidate: the walk is done once per stretch.
        if (end < m_wordsAndSpacesFrom || end > m_wordsAndSpacesEnd) {
            m_wordsAndSpacesFrom = end;
            m_wordsAndSpacesEnd = end;
            while (m_wordsAndSpacesEnd < m_size && maybeWordOrSpace(m_data[m_wordsAndSpacesEnd]))
                ++m_wordsAndSpacesEnd;
        }
        const char16_t stop = at(m_wordsAndSpacesEnd);
        const char16_t first = m_data[start];
        if (first == u'f' || first == u'd') // function, func, def
            return stop == u'(';
        return stop == u':' || stop == u'=' || stop == u'{' || stop == u'['; // let, var, const
    }
    return true; // the SQL words are rare enough to try at once
}

bool CodeSignals::hasKeyword()
{
    if (m_keywordCandidates.empty())
        return false;
    PatternOnText keywords(KeywordPattern, m_text);
    return std::any_of(m_keywordCandidates.begin(), m_keywordCandidates.end(),
                       [&](qsizetype p) { return keywords.matchesAt(p); });
}

// A tag starts with "<", an optional "/" and an ASCII letter.
bool CodeSignals::hasMarkupTag()
{
    std::optional<PatternOnText> tag;
    for (qsizetype lt = m_text.indexOf(u'<'); lt >= 0; lt = m_text.indexOf(u'<', lt + 1)) {
        const qsizetype letter = at(lt + 1) == u'/' ? lt + 2 : lt + 1;
        if (!isAsciiLetter(at(letter)))
            continue;
        if (!tag)
            tag.emplace(MarkupTagPattern, m_text);
        if (tag->matchesAt(lt))
            return true;
    }
    return false;
}

// Two quoted keys that do not overlap, as successive searches would find them: a quote,
// at least one other character, a quote, white space and a colon.
bool CodeSignals::hasQuotedKeys()
{
    std::optional<PatternOnText> quotedKey;
    int found = 0;
    qsizetype quote = m_text.indexOf(u'"');
    while (quote >= 0) {
        const qsizetype closing = m_text.indexOf(u'"', quote + 1);
        if (closing < 0)
            return false;
        qsizetype colon = closing + 1;
        while (colon < m_size && maybeSpace(m_data[colon]))
            ++colon;
        if (closing > quote + 1 && at(colon) == u':') {
            if (!quotedKey)
                quotedKey.emplace(QuotedKeyPattern, m_text);
            if (quotedKey->matchesAt(quote)) {
                if (++found == 2)
                    return true;
                quote = m_text.indexOf(u'"', quotedKey->end());
                continue;
            }
        }
        quote = closing;
    }
    return false;
}

// Two calls that do not overlap, as successive searches would find them. A call holds a
// single "(": each "(" is tried with the words before it that can reach it through word
// characters and white space, from the leftmost.
bool CodeSignals::hasCalls()
{
    std::optional<PatternOnText> call;
    int found = 0;
    qsizetype searchFrom = 0;
    for (qsizetype paren = m_text.indexOf(u'('); paren >= 0;
         paren = m_text.indexOf(u'(', paren + 1)) {
        qsizetype runStart = paren;
        while (runStart > searchFrom && maybeWordOrSpace(m_data[runStart - 1]))
            --runStart;
        for (qsizetype start = runStart; start < paren; ++start) {
            // A name begins with [a-zA-Z_] at a word boundary, which an ASCII word
            // character just before rules out.
            const char16_t c = m_data[start];
            if (!(isAsciiLetter(c) || c == u'_') ||
                (start > 0 && isAsciiWordCharacter(m_data[start - 1])))
                continue;
            if (!call)
                call.emplace(CallPattern, m_text);
            if (call->matchesAt(start)) {
                if (++found == 2)
                    return true;
                searchFrom = call->end();
                break;
            }
        }
    }
    return false;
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
        // ASCII answered without a property look-up: most text is ASCII.
        const char16_t u = c.unicode();
        const bool blank =
            u < 0x80 ? (u == u' ' || (u >= u'\t' && u <= u'\r')) : u_isUWhiteSpace(UChar32(u));
        if (!blank && !inWord)
            ++words;
        inWord = !blank;
    }
    return words;
}

QString truncatedPreview(const QString &text, qsizetype maxLength)
{
    const QStringView trimmed = QStringView(text).trimmed();
    maxLength = std::max<qsizetype>(maxLength, 0);
    const auto oneLine = [](QStringView part) {
        QString line = part.toString();
        line.replace(u'\n', u' ');
        return line;
    };
    if (trimmed.size() <= maxLength)
        return oneLine(trimmed); // fewer code units than the limit: fewer characters too

    // Where a character ends depends only on the text before it and the character after
    // it. So the cut found in a prefix that still holds one whole character after the cut
    // is the cut of the whole text, and a long text is never copied whole: start with a
    // prefix that usually suffices and double it until one does.
    for (qsizetype prefix = std::min(trimmed.size(), 4 * maxLength + 64);;
         prefix = std::min(trimmed.size(), 2 * prefix)) {
        const bool whole = prefix == trimmed.size();
        const QString line = oneLine(trimmed.first(prefix));
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<UBreakIterator, BreakIteratorCloser> characters(ubrk_open(
            UBRK_CHARACTER, uloc_getDefault(), icuText(line), int32_t(line.size()), &status));
        if (U_FAILURE(status))
            return line.left(maxLength) + QChar(0x2026);
        int32_t cut = ubrk_first(characters.get());
        for (qsizetype n = 0; n < maxLength && cut != UBRK_DONE; ++n)
            cut = ubrk_next(characters.get());
        if (cut == UBRK_DONE || cut >= line.size()) {
            if (whole)
                return line;
            continue;
        }
        if (whole)
            return line.left(cut) + QChar(0x2026);
        const int32_t following = ubrk_next(characters.get());
        if (following != UBRK_DONE && following < line.size())
            return line.left(cut) + QChar(0x2026);
    }
}

bool looksLikeEmail(const QString &text)
{
    // Anchored at both ends without multi-line mode: only a match from the first
    // character can exist.
    // An address is at most 254 characters, its part before the "@" at most 64 (the limits
    // of mail transport): a long run of letters that merely ends in "@example.com" is no
    // address, and is ruled out before anything reads it whole.
    // Every match holds an "@": most copies are ruled out without the pattern, which is
    // then never compiled.
    const QStringView trimmed = QStringView(text).trimmed();
    if (trimmed.size() > maximumEmailLength)
        return false;
    const qsizetype at = trimmed.indexOf(u'@');
    return at >= 0 && at <= maximumEmailLocalPartLength &&
           PatternOnText(EmailPattern, trimmed).matchesAt(0);
}

bool looksLikeColor(const QString &text)
{
    // Every alternative is anchored at the start of the text, and begins with "#", "rgb"
    // or "hsl". Case-insensitive matching may also take a letter outside ASCII for "r" or
    // "h", so only an ASCII first character can rule the text out.
    const QStringView trimmed = QStringView(text).trimmed();
    if (trimmed.isEmpty())
        return false;
    const char16_t first = trimmed.front().unicode();
    if (first < 0x80 && first != u'#' && first != u'r' && first != u'R' && first != u'h' &&
        first != u'H')
        return false;
    return PatternOnText(ColorPattern, trimmed).matchesAt(0);
}

QStringView codeTestSpan(QStringView text)
{
    const qsizetype size = text.size();
    qsizetype start = 0;
    const auto isAsciiBlank = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    while (start < size && isAsciiBlank(text[start].unicode()))
        ++start;
    // A UTF-16 unit takes at most three bytes of UTF-8: most texts fit without counting.
    if ((size - start) * 3 <= codeTestBytes)
        return text;
    qsizetype bytes = 0;
    qsizetype end = start;
    while (end < size) {
        const char16_t unit = text[end].unicode();
        qsizetype units = 1;
        qsizetype length = 3;
        if (unit < 0x80)
            length = 1;
        else if (unit < 0x800)
            length = 2;
        else if (QChar::isHighSurrogate(unit) && end + 1 < size &&
                 QChar::isLowSurrogate(text[end + 1].unicode())) {
            length = 4;
            units = 2;
        }
        if (bytes + length > codeTestBytes)
            break;
        bytes += length;
        end += units;
    }
    return text.first(end);
}

bool looksLikeCode(const QString &text)
{
    const QStringView trimmed = codeTestSpan(text).trimmed();
    if (trimmed.isEmpty())
        return false;
    if (hasIndentedLines(trimmed))
        return true;
    return CodeSignals(trimmed).score();
}

} // namespace tolvi::ClipboardFormatting
