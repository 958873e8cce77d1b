// The detectors must give the same answers as the straightforward implementation they
// replace, which searches the whole text with each pattern in the documented order. That
// implementation is kept here as the reference, and both run over a few thousand texts
// generated from fragments that sit on the edges of each pattern.

#include "models/ClipboardFormatting.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/uloc.h>
#include <unicode/uregex.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <memory>

namespace tolvi {
namespace {

using namespace Qt::StringLiterals;

namespace reference {

const UChar *icuText(const QString &text)
{
    return reinterpret_cast<const UChar *>(text.utf16());
}

struct RegexCloser
{
    void operator()(URegularExpression *r) const { uregex_close(r); }
};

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

bool looksLikeEmail(const QString &text)
{
    // The pattern, within the lengths of mail transport.
    const QString trimmed = text.trimmed();
    return !trimmed.isEmpty() && trimmed.size() <= 254 && trimmed.indexOf(u'@') <= 64 &&
           email().matches(trimmed);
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

qsizetype wordCount(const QString &text)
{
    qsizetype words = 0;
    bool inWord = false;
    for (const QChar c : text) {
        const bool blank = u_isUWhiteSpace(UChar32(c.unicode()));
        if (!blank && !inWord)
            ++words;
        inWord = !blank;
    }
    return words;
}

struct BreakIteratorCloser
{
    void operator()(UBreakIterator *b) const { ubrk_close(b); }
};

QString truncatedPreview(const QString &text, qsizetype maxLength)
{
    QString line = text.trimmed();
    line.replace(u'\n', u' ');
    maxLength = std::max<qsizetype>(maxLength, 0);
    if (line.size() <= maxLength)
        return line;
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

} // namespace reference

// Pieces that each sit on an edge of some pattern: the signal itself, a near miss, and
// the characters around words and line starts that \b and ^ look at.
const QStringList &fragments()
{
    static const QStringList list = {
        // strong signals and near misses
        u"```"_s,
        u"``"_s,
        u"#!/bin/sh"_s,
        u"  #!"_s,
        u"\t#!x"_s,
        u"a #!"_s,
        u"#"_s,
        u"!"_s,
        u"<?php"_s,
        u"<?ph"_s,
        u"<!DOCTYPE html>"_s,
        u"<!doctype"_s,
        u"=>"_s,
        u"= >"_s,
        u"->"_s,
        u"-"_s,
        u"::"_s,
        u":"_s,
        u"==="_s,
        u"=="_s,
        u"!=="_s,
        u"!="_s,
        u"&&"_s,
        u"&"_s,
        u"||"_s,
        u"|"_s,
        u"function f("_s,
        u"func  g ("_s,
        u"def h(x)"_s,
        u"define x("_s,
        u"def"_s,
        u"_def x("_s,
        u"function\u00a0x("_s,
        u"let x ="_s,
        u"let café = 1"_s,
        u"let {a, b} ="_s,
        u"let [a] :"_s,
        u"letter = 2"_s,
        u"var"_s,
        u"var\n y :"_s,
        u"const  {"_s,
        u"constant x = 1"_s,
        u"#include <a>"_s,
        u"#include \"b\""_s,
        u"#include"_s,
        u"# include <c>"_s,
        u"#includes <d>"_s,
        u"SELECT"_s,
        u"SELECT *"_s,
        u"FROM"_s,
        u"FROM t"_s,
        u"FROMAGE"_s,
        u"XSELECT"_s,
        u"SELECT_"_s,
        u"select"_s,
        u"from"_s,
        u"INSERT INTO"_s,
        u"INSERT  INTOX"_s,
        u"UPDATE t SET"_s,
        u"UPDATE t"_s,
        u"DELETE FROM"_s,
        u"CREATE TABLE"_s,
        u"ALTER TABLE"_s,
        u"DROP TABLE"_s,
        u"DROP\tTABLE"_s,
        u"DROPTABLE"_s,
        // weak signals and near misses
        u"{"_s,
        u"}"_s,
        u";"_s,
        u"; "_s,
        u"//"_s,
        u"/"_s,
        u"/*"_s,
        u"*/"_s,
        u"/*/"_s,
        u"*"_s,
        u"https://example.com"_s,
        u"class"_s,
        u"classic"_s,
        u"struct S"_s,
        u"interface"_s,
        u"enum"_s,
        u"enums"_s,
        u"protocol"_s,
        u"public"_s,
        u"private"_s,
        u"protected"_s,
        u"static"_s,
        u"void"_s,
        u"async"_s,
        u"await"_s,
        u"2void"_s,
        u"import os"_s,
        u"  from x"_s,
        u"\tusing"_s,
        u"package p"_s,
        u"imports"_s,
        u"x import"_s,
        u"<div class=\"x\">"_s,
        u"</p>"_s,
        u"<a>"_s,
        u"< a>"_s,
        u"<1>"_s,
        u"<a b"_s,
        u"<"_s,
        u">"_s,
        u"<br/>"_s,
        u"<x-y z>"_s,
        u"foo(1)"_s,
        u"foo (bar)"_s,
        u"f(\n)"_s,
        u"(x)"_s,
        u"x ("_s,
        u")"_s,
        u"("_s,
        u"_a()"_s,
        u"9a()"_s,
        u"é(1)"_s,
        u"aé(2)"_s,
        u"\"a\": 1"_s,
        u"\"b\" :"_s,
        u"\"\":"_s,
        u"\"c\""_s,
        u"\""_s,
        u"\"d\"\u00a0:"_s,
        u"\"e\" x:"_s,
        u"\"x\"y\": 1"_s,
        u"\"\"a\":"_s,
        u"y\" :"_s,
        // prose, colours, addresses
        u"Hello world"_s,
        u"the letter"_s,
        u"various things"_s,
        u"a default value"_s,
        u"#abc"_s,
        u"#FF6B35"_s,
        u"rgb(1, 2, 3)"_s,
        u"hsla(120, 50%, 50%, 0.5)"_s,
        u"a@b.co"_s,
        u"x.y+z@example.org"_s,
        // characters \b, \w, \s and ^ treat specially
        u"\u0301"_s,
        u"\u00ad"_s,
        u"\u200b"_s,
        u"\u200d"_s,
        u"é"_s,
        u"\u0660"_s,
        u"😀"_s,
        u"\u2028"_s,
        u"\u0085"_s,
        u"\u000b"_s,
        u"\u000c"_s,
        u"\r"_s,
        u"\u3000"_s,
        u"_"_s,
        u"7"_s,
        u" "_s,
        u"\t"_s,
        u"\n"_s,
    };
    return list;
}

const QStringList &separators()
{
    static const QStringList list = {u""_s,   u" "_s,    u" "_s,   u"\n"_s,     u"\r\n"_s,
                                     u"\t"_s, u"\n\t"_s, u"\n "_s, u"\u2028"_s, u"  "_s};
    return list;
}

QString pick(QRandomGenerator &random, const QStringList &list)
{
    return list[random.bounded(int(list.size()))];
}

QString fragmentText(QRandomGenerator &random, int maxFragments)
{
    QString text;
    const int count = 1 + random.bounded(maxFragments);
    for (int i = 0; i < count; ++i)
        text += pick(random, separators()) + pick(random, fragments());
    if (random.bounded(4) == 0)
        text += pick(random, separators());
    return text;
}

// Characters that make up the patterns, at random.
QString soup(QRandomGenerator &random, int length)
{
    static const QString alphabet =
        u"<>/a( )\"':;{}#!-=&|*\n\t SELCTFROMletvarfuncdsp\u0301\u2028é_9"_s;
    QString text;
    for (int i = 0; i < length; ++i)
        text += alphabet[random.bounded(int(alphabet.size()))];
    return text;
}

// Near misses and hits of the colour and e-mail patterns, which must cover the whole text.
QString wholeValue(QRandomGenerator &random)
{
    static const QStringList values = {
        u"#abc"_s,
        u"#ABCD"_s,
        u"#12345"_s,
        u"#FF6B35"_s,
        u"#ff6b35aa"_s,
        u"#ggg"_s,
        u"rgb(255, 0, 0)"_s,
        u"RGBA( 1 ,2,3, .5 )"_s,
        u"rgb(1,2)"_s,
        u"rgba(1,2,3,4,5)"_s,
        u"hsl(120, 50%, 50%)"_s,
        u"HSLA(120, 50%, 50%, 0.5)"_s,
        u"hsl(1,2,3)"_s,
        u"hſl(1, 2%, 3%)"_s,
        u"rgb(\u0661, 2, 3)"_s,
        u"red"_s,
        u"a@b.co"_s,
        u"first.last+tag@mail.example.com"_s,
        u"a@b.c"_s,
        u"a@@b.co"_s,
        u"a b@c.de"_s,
        u"@b.co"_s,
        u"a@b.co more"_s,
    };
    static const QStringList around = {u""_s,       u" "_s, u"\n"_s, u"\t \r\n"_s,
                                       u"\u2028"_s, u"x"_s, u" ;"_s};
    return pick(random, around) + pick(random, values) + pick(random, around);
}

std::vector<QString> generatedTexts()
{
    QRandomGenerator random(20261216);
    std::vector<QString> texts;
    for (int i = 0; i < 3000; ++i)
        texts.push_back(fragmentText(random, 6));
    for (int i = 0; i < 300; ++i)
        texts.push_back(fragmentText(random, 60));
    for (int i = 0; i < 1000; ++i)
        texts.push_back(soup(random, 1 + random.bounded(120)));
    for (int i = 0; i < 500; ++i)
        texts.push_back(wholeValue(random));
    return texts;
}

QString escaped(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            out += u"\\u%1"_s.arg(c.unicode(), 4, 16, QChar(u'0'));
        else
            out += c;
    }
    return out;
}

TEST(ClipboardDetectorsEquivalenceTest, SameAnswersAsWholeTextSearch)
{
    QRandomGenerator random(7);
    int codeCount = 0;
    for (const QString &text : generatedTexts()) {
        const bool code = ClipboardFormatting::looksLikeCode(text);
        codeCount += code ? 1 : 0;
        ASSERT_EQ(code, reference::looksLikeCode(text))
            << "code: \"" << escaped(text).toStdString() << '"';
        ASSERT_EQ(ClipboardFormatting::looksLikeColor(text), reference::looksLikeColor(text))
            << "colour: \"" << escaped(text).toStdString() << '"';
        ASSERT_EQ(ClipboardFormatting::looksLikeEmail(text), reference::looksLikeEmail(text))
            << "e-mail: \"" << escaped(text).toStdString() << '"';
    }
    // wordCount answers ASCII without ICU: every ASCII character between two letters.
    QString everyAscii;
    for (char16_t c = 0; c < 0x80; ++c)
        everyAscii += QChar(c) + u"x"_s;
    for (const QString &text : {everyAscii, fragmentText(random, 200)})
        EXPECT_EQ(ClipboardFormatting::wordCount(text), reference::wordCount(text));
    // The generator must give both answers often, or the comparison proves little.
    EXPECT_GT(codeCount, 500);
}

// Characters made of several code points, and the line ends the preview changes.
QString clusterText(QRandomGenerator &random, int count)
{
    static const QStringList pieces = {
        u"a"_s,
        u" "_s,
        u"\n"_s,
        u"\r\n"_s,
        u"\r"_s,
        u"e\u0301"_s,
        u"\u0301"_s,
        u"\u200d"_s,
        u"😀"_s,
        u"👨\u200d👩\u200d👧"_s,
        u"🇫🇷"_s,
        u"\U0001F1E9"_s,
        u"\u0915\u094d\u0937"_s,
        u"\u1100\u1161\u11a8"_s,
        u"\u0600"_s,
        QString(QChar(0xd800)),
        u"x\u0301\u0301\u0301\u0301\u0301\u0301"_s,
    };
    QString text;
    for (int i = 0; i < count; ++i)
        text += pick(random, pieces);
    return text;
}

TEST(ClipboardDetectorsEquivalenceTest, PreviewCutSameAsOverWholeText)
{
    QRandomGenerator random(1216);
    static const qsizetype lengths[] = {0, 1, 2, 3, 5, 8, 13, 120};
    for (int i = 0; i < 3000; ++i) {
        const QString text = clusterText(random, random.bounded(400));
        const qsizetype length = lengths[random.bounded(int(std::size(lengths)))];
        ASSERT_EQ(ClipboardFormatting::truncatedPreview(text, length),
                  reference::truncatedPreview(text, length))
            << length << " \"" << escaped(text).toStdString() << '"';
    }
    // Characters so long that the first prefix holds fewer than 120 of them.
    const QString marked = u"x\u0301\u0301\u0301\u0301\u0301\u0301\u0301\u0301\u0301"_s;
    for (const int count : {119, 120, 121, 500})
        EXPECT_EQ(ClipboardFormatting::truncatedPreview(marked.repeated(count), 120),
                  reference::truncatedPreview(marked.repeated(count), 120))
            << count;
}

} // namespace
} // namespace tolvi
