/*
 * Generates a reproducible clipboard history for the benchmarks: a made-up vocabulary, sentences
 * and code built from it, text, link, code and email items, PNG screenshots, and a fill that
 * writes a whole history into the database. Every generator draws from the std::mt19937 its caller
 * passes in, so the same seed and the same order of calls give the same history. fill seeds with
 * 42, builds the Vocabulary from that same stream, then interleaves image and text items.
 */
#include "RealisticHistory.h"

#include "clipboard/ImageStorage.h"
#include "database/AppDatabase.h"
#include "database/ClipboardItemRecord.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace tolvi::bench {

// Makes 5000 words, each of 2 to 4 syllables picked from the 26 in the table; words may repeat.
Vocabulary::Vocabulary(std::mt19937 &random)
{
    static const char *syllables[] = {"ka",  "lo",  "mi",  "ren", "to",  "sa",  "vel", "qui", "dor",
                                      "ne",  "pra", "ul",  "fi",  "gos", "ber", "tan", "ix",  "cho",
                                      "mar", "lu",  "zen", "pe",  "ro",  "ad",  "win", "sol"};
    std::uniform_int_distribution<int> count(2, 4);
    std::uniform_int_distribution<int> pick(0, int(std::size(syllables)) - 1);
    for (int i = 0; i < 5000; ++i) {
        QString word;
        for (int n = count(random); n > 0; --n)
            word += QLatin1String(syllables[pick(random)]);
        m_words << word;
    }
}

const QString &Vocabulary::word(std::mt19937 &random) const
{
    // Rank r is drawn with probability ~ 1/r.
    std::uniform_real_distribution<double> u(0, std::log(double(m_words.size())));
    // exp of a uniform value in [0, ln N) lands in [1, N), so subtracting 1 gives an index from 0
    // to N-1. With N = 5000 and u = ln 10, the index is 9. The min keeps the index at most
    // size()-1.
    return m_words[std::min<qsizetype>(m_words.size() - 1, qsizetype(std::exp(u(random))) - 1)];
}

QString Vocabulary::sentence(std::mt19937 &random, int words) const
{
    QString text;
    for (int i = 0; i < words; ++i) {
        // Every twelfth word is preceded by ". ". A 30-word sentence gets periods before words 12
        // and 24.
        if (i)
            text += (i % 12 == 0) ? QStringLiteral(". ") : QStringLiteral(" ");
        text += word(random);
    }
    return text;
}

QString codeSnippet(std::mt19937 &random, const Vocabulary &words)
{
    QString code =
        QStringLiteral("function %1(%2) {\n").arg(words.word(random), words.word(random));
    // Each snippet has between 3 and 22 body lines.
    const int lines = 3 + int(random() % 20);
    for (int i = 0; i < lines; ++i)
        code += QStringLiteral("    const %1 = %2.%3(%4);\n")
                    .arg(words.word(random), words.word(random), words.word(random))
                    .arg(random() % 1000);
    return code + QStringLiteral("}\n");
}

ClipboardItem makeItem(int index, std::mt19937 &random, const Vocabulary &words,
                       const QDateTime &at, bool hugeTexts)
{
    ClipboardItem item;
    // The roll is drawn even for huge texts, so the random sequence stays aligned. Ranges: 0–49
    // short text, 50–64 long text, 65–79 link, 80–94 code, 95–99 email.
    const int roll = int(random() % 100);
    QString text;
    // Only indices 0, 33334 and 66668 qualify. Their 2000-word sentence is repeated 150, 250 and
    // 350 times.
    if (hugeTexts && index < 100000 && index % 33334 == 0) {
        // A few pasted logs or dumps of several megabytes: three in 100,000 items.
        text = words.sentence(random, 2000).repeated(150 + (index / 33334) * 100);
    } else if (roll < 50) {
        text = words.sentence(random, 2 + int(random() % 30));
    } else if (roll < 65) {
        text = words.sentence(random, 300 + int(random() % 600));
    } else if (roll < 80) {
        item.kind = ClipboardItemKind::link;
        item.url = QStringLiteral("https://%1.example.com/%2/%3?id=%4")
                       .arg(words.word(random), words.word(random), words.word(random))
                       .arg(index);
        text = *item.url;
    } else if (roll < 95) {
        item.kind = ClipboardItemKind::code;
        text = codeSnippet(random, words);
    } else {
        item.kind = ClipboardItemKind::email;
        text =
            words.word(random) + QStringLiteral("@") + words.word(random) + QStringLiteral(".org");
    }
    text += QStringLiteral(" #%1").arg(index); // every content distinct
    item.textContent = text;
    item.previewTitle = text.left(120).replace(QLatin1Char('\n'), QLatin1Char(' ')).trimmed();
    item.sourceBundleID = QStringLiteral("org.gnome.TextEditor");
    item.sourceAppName = QStringLiteral("Text Editor");
    // The hash is taken over the text including its " #index" suffix, so no two generated texts
    // share a hash.
    item.contentHash = QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
    // The byte size is the UTF-8 length, not the QString length.
    item.byteSize = text.toUtf8().size();
    item.createdAt = at;
    item.lastCopiedAt = at;
    return item;
}

QByteArray screenshot(int width, int height, int variant)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient desktop(0, 0, width, height);
    desktop.setColorAt(0, QColor(40, 60, 110));
    desktop.setColorAt(1, QColor(150, 80, 120));
    painter.fillRect(image.rect(), desktop);
    QRandomGenerator random(variant);
    // At 3840×2160 windows are based on 1280×720, so widths run 640 to 1919. The max(1, …) keeps
    // bounded() positive when the image is smaller than a window.
    const int windowWidth = std::max(200, width / 3);
    const int windowHeight = std::max(150, height / 3);
    for (int w = 0; w < 12; ++w) {
        const QRect window(random.bounded(std::max(1, width - windowWidth)),
                           random.bounded(std::max(1, height - windowHeight)),
                           windowWidth / 2 + random.bounded(windowWidth),
                           windowHeight / 2 + random.bounded(windowHeight));
        painter.fillRect(window, QColor(245, 245, 245));
        painter.fillRect(window.adjusted(0, 0, 0, -window.height() + 32), QColor(210, 210, 215));
        painter.setPen(Qt::black);
        // Text lines sit 18 px apart, starting 56 px below the window top, below the 32 px title
        // strip.
        for (int line = 0; line < window.height() / 18 - 3; ++line)
            painter.drawText(window.left() + 12, window.top() + 56 + line * 18,
                             QStringLiteral("Line %1 of some text in a window, variant %2 — %3")
                                 .arg(line)
                                 .arg(variant)
                                 .arg(random.generate()));
    }
    // The painter is ended before the direct setPixel writes and the save.
    painter.end();
    // One random pixel per 400. A 4K image gets 3840·2160/400 = 20736 of them.
    const int noise = width * height / 400;
    for (int i = 0; i < noise; ++i)
        image.setPixel(random.bounded(width), random.bounded(height), random.generate());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

namespace {

ClipboardItem imageItem(const ImageStorage &storage, const QByteArray &png, int index,
                        const QDateTime &at)
{
    const ImageStorage::StoredImage stored = storage.store(png, 400);
    ClipboardItem item;
    item.kind = ClipboardItemKind::image;
    item.imageRelativePath = stored.relativePath;
    item.thumbnailRelativePath = stored.thumbnailRelativePath;
    item.previewTitle = QStringLiteral("Screenshot %1").arg(index);
    item.sourceBundleID = QStringLiteral("org.gnome.Screenshot");
    item.sourceAppName = QStringLiteral("Screenshot");
    item.contentHash =
        QString::fromLatin1(QCryptographicHash::hash(png, QCryptographicHash::Sha256).toHex());
    item.byteSize = stored.byteSize;
    item.createdAt = at;
    item.lastCopiedAt = at;
    return item;
}

} // namespace

void fill(const AppDatabase &database, const HistoryShape &shape, const QDateTime &now,
          const ImageStorage *imageStorage)
{
    std::mt19937 random(42);
    const Vocabulary words(random);
    // This is the spacing between images. For 1000 items and 10 images it is 100, so images fall
    // at i = 50, 150, …, 950, and imagesMade caps the total at shape.images.
    const int imageEvery =
        (shape.images > 0 && imageStorage) ? std::max(1, shape.items / shape.images) : 0;
    // Every item is inserted inside this single write call.
    database.dbWriter()->write([&](Connection &db) {
        int imagesMade = 0;
        for (int i = 0; i < shape.items; ++i) {
            // Each item is 50 s older than the one before it.
            const QDateTime at = now.addSecs(-50LL * i);
            // Images sit between the texts; item 0 stays the first huge text.
            const bool image =
                imageEvery && i % imageEvery == imageEvery / 2 && imagesMade < shape.images;
            // The index is passed as the variant, so each screenshot differs.
            const ClipboardItem item =
                image ? imageItem(*imageStorage, screenshot(shape.imageWidth, shape.imageHeight, i),
                                  i, at)
                      : makeItem(i, random, words, at, shape.hugeTexts);
            imagesMade += image ? 1 : 0;
            RowMapping::insert(db, ClipboardItem::databaseTableName,
                               ClipboardItemRecord::columns(item));
        }
    });
    // TRUNCATE moves the WAL contents into the main database file and empties the WAL. It runs
    // outside a transaction as its own step after all inserts.
    database.dbWriter()->writeWithoutTransaction(
        [](Connection &db) { db.execute("PRAGMA wal_checkpoint(TRUNCATE)"); });
}

} // namespace tolvi::bench
