#pragma once

#include "models/ClipboardItem.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <random>

namespace tolvi {
class AppDatabase;
class ImageStorage;
} // namespace tolvi

// A history like a real one, for benchmarks and the measured runs of the program: half short
// texts, long texts, links, code and e-mail addresses in the proportions people copy them,
// words drawn with a Zipf-like skew, a few multi-megabyte texts, and screenshot-like images.
namespace tolvi::bench {

// Words of two to four syllables, drawn so that some words are common and most are rare.
class Vocabulary
{
public:
    explicit Vocabulary(std::mt19937 &random);
    const QString &word(std::mt19937 &random) const;
    const QString &rank(int r) const { return m_words[r]; }
    QString sentence(std::mt19937 &random, int words) const;

private:
    QStringList m_words;
};

QString codeSnippet(std::mt19937 &random, const Vocabulary &words);

// Item `index` of the mix: 50 % short texts, 15 % long texts, 15 % links, 15 % code, 5 %
// e-mail addresses; with `hugeTexts`, items 0, 33,334 and 66,668 are texts of 2 to 6 MB.
// Every item's content is distinct.
ClipboardItem makeItem(int index, std::mt19937 &random, const Vocabulary &words,
                       const QDateTime &at, bool hugeTexts = true);

// A PNG that compresses like a real screen: a desktop gradient, windows with text, noise.
QByteArray screenshot(int width, int height, int variant);

struct HistoryShape
{
    int items = 10000;
    bool hugeTexts = true;
    // Screenshots among the items (every items/images-th one), stored through the image
    // storage with their thumbnails, at this size.
    int images = 0;
    int imageWidth = 1920;
    int imageHeight = 1080;
};

// Fills a migrated database with items of the mix, one every 50 seconds into the past from
// `now` (100,000 items span about 58 days), inserted the way the repository inserts. Images
// need `imageStorage`.
void fill(const AppDatabase &database, const HistoryShape &shape, const QDateTime &now,
          const ImageStorage *imageStorage = nullptr);

} // namespace tolvi::bench
