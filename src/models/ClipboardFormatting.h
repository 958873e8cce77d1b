#pragma once

#include <QDateTime>
#include <QString>

namespace tolvi {

// Display formatting of history values and the three content detectors.
//
// The detectors are the one definition of the e-mail, colour and code kinds: capture
// classifies new copies with them, the database's backfill migrations re-classify stored
// rows with them, and the preview asks looksLikeCode again. All functions are pure and
// safe to call from any thread.
namespace ClipboardFormatting {

// `date` relative to `reference`, in the abbreviated numeric wording of the user's
// locale: "2 min. ago", "in 3 hr.", "1 wk. ago". The largest calendar unit (year, month,
// week, day, hour, minute, second) whose difference is not zero is used; within the same
// second it is the locale's "now".
QString relativeDateString(const QDateTime &date, const QDateTime &reference);
// The same in the ICU locale `icuLocale` (e.g. "en_US"); a null locale is the user's.
QString relativeDateString(const QDateTime &date, const QDateTime &reference,
                           const char *icuLocale);

// A file size as people read it: decimal units, "Zero KB", "1 byte", "999 bytes",
// "2 KB" (no decimals), "1.2 MB" (one), "1.23 GB" (two, also for TB, PB and EB),
// numbers in the user's locale.
QString byteCountString(qint64 count);
QString byteCountString(qint64 count, const char *icuLocale);

// The number of pieces left when `text` is split at every white-space character
// (Unicode White_Space, line breaks included), empty pieces dropped.
qsizetype wordCount(const QString &text);

// A one-line title: trimmed, every "\n" turned into a blank, and cut after `maxLength`
// user-perceived characters with "…" appended when longer. A negative length counts as 0.
QString truncatedPreview(const QString &text, qsizetype maxLength);

// True when the trimmed text is exactly one e-mail address, of at most
// maximumEmailLength characters with at most maximumEmailLocalPartLength before the "@".
bool looksLikeEmail(const QString &text);
inline constexpr qsizetype maximumEmailLength = 254;
inline constexpr qsizetype maximumEmailLocalPartLength = 64;
// True when the trimmed text is exactly one colour value: #rgb, #rgba, #rrggbb,
// #rrggbbaa, rgb()/rgba() or hsl()/hsla() (any letter case).
bool looksLikeColor(const QString &text);
// True when the trimmed text looks like source code: two or more indented lines, one
// strong signal (a fence, shebang, arrow, "&&", a definition, an SQL statement, ...),
// or at least two weak signals (braces, semicolons, comments, keywords, tags, calls,
// quoted keys). A long text is judged on its beginning (codeTestSpan), wherever it is
// asked: capture, the migrations and the preview give one text one answer.
bool looksLikeCode(const QString &text);
// How much of a text the code test reads, in bytes of UTF-8 after its leading ASCII
// white space: a megabyte says what a text is, and capture keeps no more of a longer one
// decoded.
inline constexpr qsizetype codeTestBytes = 1024 * 1024;
// The part of `text` that looksLikeCode judges: all of it up to codeTestBytes bytes of
// UTF-8 after its leading ASCII white space, cut before the character that would not fit.
QStringView codeTestSpan(QStringView text);

} // namespace ClipboardFormatting
} // namespace tolvi
