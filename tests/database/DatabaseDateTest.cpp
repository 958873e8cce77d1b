/*
 * Tests how DatabaseDate turns a QDateTime into stored text and back. toText writes the UTC
 * instant in a fixed-width form with milliseconds, so the texts sort as the instants do, and gives
 * a null string when there is no such form. fromText reads that form and a few looser shapes, and
 * rejects anything malformed.
 */
#include "database/DatabaseDate.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace tolvi {
namespace {

TEST(DatabaseDateTest, WritesUtcTextWithMilliseconds)
{
    // 12:34:56.789 at +01:00 is 11:34:56.789 UTC.
    const QDateTime local(QDate(2024, 3, 1), QTime(12, 34, 56, 789), QTimeZone(3600));
    EXPECT_EQ(DatabaseDate::toText(local), QStringLiteral("2024-03-01 11:34:56.789"));
    // The year is padded to four digits and the milliseconds to three, so every text has the same
    // width and a plain string comparison follows time order.
    EXPECT_EQ(DatabaseDate::toText(QDateTime(QDate(987, 1, 2), QTime(3, 4, 5, 6), Qt::UTC)),
              QStringLiteral("0987-01-02 03:04:05.006"));
    EXPECT_TRUE(DatabaseDate::toText(QDateTime()).isNull());
    // A year past 9999 has no four-digit form, so toText gives a null string, just as it does for
    // an invalid QDateTime.
    EXPECT_TRUE(DatabaseDate::toText(QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC)).isNull());
}

TEST(DatabaseDateTest, TextSortsInTimeOrder)
{
    // Across a day, a year and a zone change the texts must order like the instants, or
    // the history order and the age prune would go wrong.
    const QDateTime times[] = {
        QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59, 999), Qt::UTC),
        QDateTime(QDate(2024, 1, 1), QTime(0, 30), QTimeZone(3600 * 2)), // 2023-12-31 22:30Z
        QDateTime(QDate(2024, 1, 1), QTime(0, 0, 0, 1), Qt::UTC),
        QDateTime(QDate(2024, 1, 1), QTime(0, 0, 0, 10), Qt::UTC),
    };
    // Every pair is compared, including each time with itself, where both sides are false. The
    // second entry, 00:30 at +02:00, is 22:30Z on the previous day, so it must sort before the
    // first entry even though its local date is later.
    for (const QDateTime &a : times)
        for (const QDateTime &b : times)
            EXPECT_EQ(a < b, DatabaseDate::toText(a) < DatabaseDate::toText(b))
                << qPrintable(a.toString(Qt::ISODateWithMs)) << " vs "
                << qPrintable(b.toString(Qt::ISODateWithMs));
}

TEST(DatabaseDateTest, ReadsStoredTexts)
{
    const auto utc = [](int y, int mo, int d, int h, int mi, int s, int ms) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
    };
    struct Case
    {
        const char *text;
        // std::nullopt means fromText must reject the text.
        std::optional<QDateTime> expected;
    };
    // Extra fraction digits are cut, not rounded (.7891234 gives 789), and a short fraction is
    // scaled (.5 gives 500). Missing seconds or time read as zero, and 'T' with 'Z' is accepted.
    // Impossible dates, hour 24, a bare dot, trailing text and unpadded fields are rejected.
    const Case cases[] = {
        {"2024-03-01 11:34:56.789", utc(2024, 3, 1, 11, 34, 56, 789)},
        {"2024-03-01T11:34:56.789Z", utc(2024, 3, 1, 11, 34, 56, 789)},
        {"2024-03-01 11:34:56.7891234", utc(2024, 3, 1, 11, 34, 56, 789)},
        {"2024-03-01 11:34:56.5", utc(2024, 3, 1, 11, 34, 56, 500)},
        {"2024-03-01 11:34:56", utc(2024, 3, 1, 11, 34, 56, 0)},
        {"2024-03-01 11:34", utc(2024, 3, 1, 11, 34, 0, 0)},
        {"2024-03-01", utc(2024, 3, 1, 0, 0, 0, 0)},
        {"", std::nullopt},
        {"1700000000", std::nullopt},
        {"2024-02-30 00:00:00.000", std::nullopt},
        {"2024-03-01 24:00:00.000", std::nullopt},
        {"2024-03-01 11:34:56.", std::nullopt},
        {"2024-03-01 11:34:56.789 trailing", std::nullopt},
        {"2024-3-1 11:34:56.789", std::nullopt},
        {"２024-03-01", std::nullopt}, // a full-width digit is not a date digit
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DatabaseDate::fromText(QString::fromUtf8(c.text)), c.expected);
    }

    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The current time carries milliseconds, and the text keeps all of them, so the round trip
    // gives back the same instant.
    EXPECT_EQ(DatabaseDate::fromText(DatabaseDate::toText(now)), now);
}

} // namespace
} // namespace tolvi
