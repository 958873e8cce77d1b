/*
 * Tests the support mail: the fixed report template, the diagnostics text built from a Diagnostics
 * record, and the mailto URL that carries both. The URL must decode back to the exact texts and
 * must stay within maxUrlLength by dropping log lines. decode reads the encoded link as a mail
 * client would and fails the test on a stray field or a literal '+'.
 */
#include "settings/SupportMail.h"

#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

namespace tolvi {
namespace {

// The subject and body as a mail application reads them back from the link.
struct DecodedMail
{
    QString address;
    QString subject;
    QString body;
};

// decode expects a query part: it splits at the first '?', then on '&' and at the first '=' of
// each pair.
DecodedMail decode(const QUrl &url)
{
    const QByteArray encoded = url.toEncoded();
    EXPECT_TRUE(encoded.startsWith("mailto:"));
    const qsizetype question = encoded.indexOf('?');
    DecodedMail mail;
    // 7 is the length of "mailto:", so the address is everything between it and the '?'.
    mail.address = QUrl::fromPercentEncoding(encoded.mid(7, question - 7));
    // Splitting on raw '&' and '=' is only sound because such characters inside values arrive
    // percent-encoded. The log lines in the link test contain both.
    for (const QByteArray &pair : encoded.mid(question + 1).split('&')) {
        const qsizetype equals = pair.indexOf('=');
        // A literal '+' would read as a space in a query: it must arrive encoded.
        EXPECT_FALSE(pair.contains('+')) << pair.left(60).constData();
        const QString value = QUrl::fromPercentEncoding(pair.mid(equals + 1));
        if (pair.left(equals) == "subject")
            mail.subject = value;
        else if (pair.left(equals) == "body")
            mail.body = value;
        else
            ADD_FAILURE() << "unexpected field " << pair.left(equals).constData();
    }
    return mail;
}

// A fixed UTC timestamp and fixed strings make the report text exact enough to compare whole.
SupportMail::Diagnostics sampleDiagnostics()
{
    SupportMail::Diagnostics d;
    d.timestamp = QDateTime(QDate(2025, 5, 1), QTime(9, 30, 0), Qt::UTC);
    d.version = QStringLiteral("1.0.0");
    d.build = QStringLiteral("7");
    d.operatingSystem = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    // Zero limits print as a plain 0 in the report, as the expected text shows.
    d.maxHistoryCount = 0;
    d.maxHistoryAgeDays = 0;
    return d;
}

TEST(SupportMailTest, TemplateHasItsTwentyThreeLines)
{
    const QString text = SupportMail::reportTemplate();
    EXPECT_EQ(text.size(), 140);
    EXPECT_EQ(text.count(QLatin1Char('\n')), 23);
    EXPECT_TRUE(text.endsWith(QStringLiteral("---\n\n")));
    EXPECT_EQ(text.split(QLatin1Char('\n')).at(5), QStringLiteral("1. "));
}

TEST(SupportMailTest, DiagnosticsWithoutLogLinesEndWithTheNoEntriesLine)
{
    const QString report = SupportMail::diagnosticsReport(sampleDiagnostics());
    EXPECT_EQ(report, QStringLiteral("Tolvi Diagnostics\n"
                                     "Timestamp: 2025-05-01T09:30:00Z\n"
                                     "App Version: 1.0.0 (7)\n"
                                     "Linux: Debian GNU/Linux 12 (bookworm)\n"
                                     "\n"
                                     "Settings\n"
                                     "- History limit: 0\n"
                                     "- Retention (days): 0\n"
                                     "\n"
                                     "Recent Warnings/Errors\n"
                                     "- No recent warnings/errors captured in this app session"));

    // Empty version and build strings are each reported as Unknown.
    SupportMail::Diagnostics unknown = sampleDiagnostics();
    unknown.version.clear();
    unknown.build.clear();
    EXPECT_TRUE(SupportMail::diagnosticsReport(unknown).contains(
        QStringLiteral("\nApp Version: Unknown (Unknown)\n")));
}

TEST(SupportMailTest, MailLinkDecodesBackToTheExactTexts)
{
    SupportMail::Diagnostics d = sampleDiagnostics();
    // The lines mix URL-reserved characters, a literal '+', '%', an embedded newline, non-ASCII
    // text and a character outside the Basic Multilingual Plane. Any encoding slip therefore shows
    // up in the decoded body.
    d.recentLogLines = {
        QStringLiteral("\u26A0\uFE0F [2025-05-01T09:29:59.120Z] [Monitor] [general] a&b #c +d "
                       "\u00E9 100% =x?y /z\nsecond line"),
        QStringLiteral("\u274C [2025-05-01T09:30:00.000Z] [Store] [general] \u65E5\u672C "
                       "\U0001F600 ;,:@$!'()*[]"),
    };
    const QUrl url = SupportMail::composeUrl(QStringLiteral("support@tolvi.app"), d);
    ASSERT_TRUE(url.isValid());
    const DecodedMail mail = decode(url);
    EXPECT_EQ(mail.address, QStringLiteral("support@tolvi.app"));
    EXPECT_EQ(mail.subject, QStringLiteral("Tolvi Bug Report"));
    EXPECT_EQ(mail.body, SupportMail::reportTemplate() + SupportMail::diagnosticsReport(d));
    // The log lines follow the diagnostics unchanged, joined by newlines.
    EXPECT_TRUE(mail.body.endsWith(d.recentLogLines.join(QLatin1Char('\n'))));
}

TEST(SupportMailTest, AnOverlongReportLeavesOutTheOldestLinesFirst)
{
    SupportMail::Diagnostics d = sampleDiagnostics();
    // Each line carries 16,384 copies of a character that is 2 bytes in UTF-8 and 6 once
    // percent-encoded. That makes about 98 KB per line and about 2.9 MB for all 30, so lines must
    // be dropped.
    for (int i = 0; i < 30; ++i)
        d.recentLogLines.append(QStringLiteral("line %1 ").arg(i) +
                                QString(16 * 1024, QChar(u'\u00E9')));
    const QUrl url = SupportMail::composeUrl(QStringLiteral("support@tolvi.app"), d);
    EXPECT_LE(url.toEncoded().size(), SupportMail::maxUrlLength);
    const QString body = decode(url).body;
    EXPECT_TRUE(body.contains(QStringLiteral("older lines left out")));
    // The newest line survives, the oldest is gone, and a notice marks the cut.
    EXPECT_TRUE(body.contains(QStringLiteral("line 29 ")));
    EXPECT_FALSE(body.contains(QStringLiteral("line 0 ")));
}

} // namespace
} // namespace tolvi
