#include "models/ClipboardFormatting.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <limits>

namespace tolvi {
namespace {

using namespace ClipboardFormatting;

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

struct DetectorCase
{
    const char *text;
    bool expected;
};

TEST(ClipboardFormattingTest, LooksLikeEmail)
{
    const DetectorCase cases[] = {
        {"user@example.com", true},
        {"  first.last+tag@mail.example.co.uk \n", true},
        {"user@example.com and more words", false},
        {"write to user@example.com", false},
        {"user@localhost", false},
        {"user@example.c", false},
        {"user@exa mple.com", false},
        {"", false},
        {" \n\t ", false},
    };
    for (const DetectorCase &c : cases)
        EXPECT_EQ(looksLikeEmail(u(c.text)), c.expected) << '"' << c.text << '"';

    // Only a whole address of a length mail can carry: 64 characters before the "@", 254 in
    // all. A long run of letters that ends in a domain is no address.
    struct LengthCase
    {
        qsizetype local;
        qsizetype domainLabel; // before ".com"
        bool expected;
    };
    const LengthCase lengths[] = {
        {64, 10, true}, {65, 10, false}, {64, 185, true}, {64, 186, false}, {5'000'000, 7, false},
    };
    for (const LengthCase &c : lengths) {
        const QString address =
            QString(c.local, u'x') + u'@' + QString(c.domainLabel, u'd') + QStringLiteral(".com");
        EXPECT_EQ(looksLikeEmail(address), c.expected) << c.local << '@' << c.domainLabel;
    }
}

TEST(ClipboardFormattingTest, LooksLikeColor)
{
    const DetectorCase cases[] = {
        {"#FF6B35", true},
        {"#abc", true},
        {"#abcd", true},
        {"#aabbccdd", true},
        {"  rgb(255, 0, 0)  ", true},
        {"rgba(0,0,0,0.5)", true},
        {"HSLA(120, 50%, 50%, 0.5)", true},
        {"hsl(120,50%,50%)", true},
        {"#12345", false},
        {"#ggg", false},
        {"red", false},
        {"rgb(255, 0)", false},
        {"hsl(120, 50, 50)", false},
        {"#abc #def", false},
        {" \n ", false},
    };
    for (const DetectorCase &c : cases)
        EXPECT_EQ(looksLikeColor(u(c.text)), c.expected) << '"' << c.text << '"';
}

TEST(ClipboardFormattingTest, LooksLikeCode)
{
    const DetectorCase cases[] = {
        // Indentation: at least two lines that start with a blank or a tab.
        {"first\n\tsecond\n\tthird", true},
        {"first\n second", false},
        {"a\r\n\tb\r\n\tc", false}, // CR LF is one character, so this is one line
        {"a\n \xcc\x81"
         "b\n \xcc\x81"
         "c",
         false}, // blank + combining acute is not a blank
        // Strong signals.
        {"x => y", true},
        {"a && b", true},
        {"SELECT name FROM people", true},
        {"select name from people", false},
        {"def main():", true},
        {"#include <stdio.h>", true},
        {"let café = 1", true},              // \w is Unicode
        {"echo\xe2\x80\xa8#!/bin/sh", true}, // ^ matches after U+2028
        {"```\nsome block\n```", true},
        // Weak signals: two or more points.
        {"{\"a\": 1, \"b\": 2}", true}, // braces and two quoted keys
        {"just one; here", false},
        {"See https://example.com for details", false},          // "//" alone
        {"See https://example.com for details; then; go", true}, // "//" and two ";"
        {"/* note */ {x}", true},                                // block comment and braces
        {"/* note */ only", false},
        {"Call foo(1) and bar(2)", false},   // calls alone
        {"foo(1); bar(2);", true},           // calls and semicolons
        {"<div class=\"x\">hi</div>", true}, // tag and keyword
        {"Hello world, how are you?", false},
        {"", false},
        {" \n \n\t", false},
    };
    for (const DetectorCase &c : cases)
        EXPECT_EQ(looksLikeCode(u(c.text)), c.expected) << '"' << c.text << '"';
}

TEST(ClipboardFormattingTest, PathologicalTextEndsInReasonableTime)
{
    // Many SELECTs with no FROM: searching for the SQL alternative position by position is
    // quadratic here. The answer must come without holding the capture.
    const QString text = QStringLiteral("SELECT x ").repeated(100000);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(looksLikeCode(text));
    // The answer takes a few tens of milliseconds; a second, under any load or sanitizer,
    // is far above that and far below the freeze a quadratic search would cause.
    EXPECT_LT(timer.elapsed(), 1000);
}

TEST(ClipboardFormattingTest, TruncatedPreview)
{
    const QString a120(120, u'a');
    const QString decomposed = QStringLiteral("e\u0301"); // one character, two code units
    struct Case
    {
        QString text;
        qsizetype maxLength;
        QString expected;
    };
    const Case cases[] = {
        {u("  hello\nworld  "), 120, u("hello world")},
        {a120 + u'b', 120, a120 + QChar(0x2026)},
        {a120, 120, a120},
        {u("a\r\nb"), 120, u("a\r b")}, // only the line feed is replaced
        {u("a\tb"), 120, u("a\tb")},
        {decomposed.repeated(120), 120, decomposed.repeated(120)},
        {decomposed.repeated(121), 120, decomposed.repeated(120) + QChar(0x2026)},
        {u("🇫🇮🇫🇮🇫🇮"), 2, u("🇫🇮🇫🇮…")},   // a flag is one character
        {u("abc  def"), 4, u("abc …")}, // no trimming after the cut
        {u("abc"), 0, u("…")},
        {u("abc"), -5, u("…")},
        {u(" \n "), 120, QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(truncatedPreview(c.text, c.maxLength), c.expected) << qPrintable(c.text);
}

TEST(ClipboardFormattingTest, WordCount)
{
    const std::pair<const char *, qsizetype> cases[] = {
        {"", 0},
        {" \t\n \r\n", 0},
        {"one  two\nthree", 3},
        {"  padded  ", 1},
        {"no\xc2\xa0"
         "break",
         2}, // U+00A0 is white space
        {"line\xe2\x80\xa8"
         "sep",
         2},                          // U+2028 too
        {"zero\xe2\x80\x8bwidth", 1}, // U+200B is not
        {"日本語 テキスト", 2},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(wordCount(u(text)), expected) << '"' << text << '"';
}

TEST(ClipboardFormattingTest, ByteCountString)
{
    const std::pair<qint64, const char *> cases[] = {
        {0, "Zero KB"},
        {1, "1 byte"},
        {2, "2 bytes"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"},
        {999'499, "999 KB"},
        {999'999, "1 MB"}, // never "1,000 KB"
        {1'000'000, "1 MB"},
        {1'234'567, "1.2 MB"},
        {1'500'000, "1.5 MB"},
        {1'234'567'890, "1.23 GB"},
        {2'000'000'000'000, "2 TB"},
        {std::numeric_limits<qint64>::max(), "9.22 EB"},
    };
    for (const auto &[count, expected] : cases)
        EXPECT_EQ(byteCountString(count, "en_US"), u(expected)) << count;

    // Numbers follow the locale.
    EXPECT_EQ(byteCountString(1'500'000, "de_DE"), u("1,5 MB"));
}

TEST(ClipboardFormattingTest, RelativeDateString)
{
    const QDateTime now(QDate(2024, 6, 12), QTime(12, 0), Qt::UTC);
    const std::pair<qint64, const char *> cases[] = {
        {-120, "2 min. ago"},      {-90, "1 min. ago"}, {3 * 3600, "in 3 hr."},
        {-8 * 86400, "1 wk. ago"}, {0, "now"},          {-30, "30 sec. ago"},
        {-1, "1 sec. ago"},
    };
    for (const auto &[seconds, expected] : cases)
        EXPECT_EQ(relativeDateString(now.addSecs(seconds), now, "en_US"), u(expected)) << seconds;
    // Under a second either way is the present, never "in 0 sec.".
    for (const qint64 ms : {-999, -1, 1, 999})
        EXPECT_EQ(relativeDateString(now.addMSecs(ms), now, "en_US"), u("now")) << ms;
    EXPECT_EQ(relativeDateString(now, now, "de_DE"), u("jetzt"));
}

} // namespace
} // namespace tolvi
