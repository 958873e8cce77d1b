// The content detectors and the text formatters that capture runs on the GUI thread for
// every copied text, on texts from one kilobyte to several megabytes: ordinary prose,
// source code, and a 6 MB text of prose with code in it. Also the content hash that
// capture takes of the same texts, for comparison.

#include "clipboard/ContentHasher.h"
#include "models/ClipboardFormatting.h"

#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <vector>

using namespace tolvi;

namespace {

// Prose with the punctuation, parentheses, quotes and web addresses of ordinary writing,
// but no code signal beyond the single "//" point an address gives.
const QStringList &proseSentences()
{
    static const QStringList sentences = {
        QStringLiteral("The committee met on Tuesday to discuss the various proposals for the "
                       "new library, and most members agreed that the letter should be sent. "),
        QStringLiteral("She said \"we will see\" and left the room, (quietly, as always) before "
                       "anyone could answer her. "),
        QStringLiteral("Details are at https://example.org/notes/2024 for those who missed "
                       "the meeting. "),
        QStringLiteral("A constant stream of visitors, some from far away, came to see the "
                       "default exhibition in the city gallery.\n"),
        QStringLiteral("In the function room upstairs, the boundary between the two teams was "
                       "discussed at length, nobody was convinced.\n\n"),
        QStringLiteral("Élodie déclara que la réunion était terminée, et tout le monde "
                       "rentra chez soi.\u2028"),
    };
    return sentences;
}

const QStringList &codeLines()
{
    static const QStringList lines = {
        QStringLiteral("#include <vector>\n"),
        QStringLiteral("static int add(int a, int b) { return a + b; }\n"),
        QStringLiteral("int main(int argc, char **argv)\n{\n"),
        QStringLiteral("    std::vector<int> values{1, 2, 3};\n"),
        QStringLiteral("    for (auto v : values) total += add(v, 1); // sum\n"),
        QStringLiteral("    if (total > 3 && argc > 1) printf(\"%d\\n\", total);\n"),
        QStringLiteral("    return 0;\n}\n"),
    };
    return lines;
}

QString repeatTo(const QStringList &pieces, qsizetype size)
{
    QString text;
    text.reserve(size + 256);
    for (qsizetype i = 0; text.size() < size; ++i)
        text += pieces[i % pieces.size()];
    text.truncate(size);
    return text;
}

enum Corpus { Small, Prose, Code, Large };

const QString &corpus(int which)
{
    static const QString small = repeatTo(proseSentences(), 1024);
    static const QString prose = repeatTo(proseSentences(), 1 << 20);
    static const QString code = repeatTo(codeLines(), 1 << 20);
    // Mostly prose, code at the very end: the detectors must look at all of it.
    static const QString large =
        repeatTo(proseSentences(), 6 * (1 << 20) - 4096) + repeatTo(codeLines(), 4096);
    switch (which) {
    case Small:
        return small;
    case Prose:
        return prose;
    case Code:
        return code;
    default:
        return large;
    }
}

void nameCorpus(benchmark::State &state)
{
    static const char *const names[] = {"1 KB prose", "1 MB prose", "1 MB code", "6 MB mixed"};
    state.SetLabel(names[state.range(0)]);
    state.SetBytesProcessed(int64_t(state.iterations()) * corpus(int(state.range(0))).size() * 2);
}

template <typename Function> void run(benchmark::State &state, Function function)
{
    const QString &text = corpus(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(function(text));
    nameCorpus(state);
}

void BM_LooksLikeCode(benchmark::State &state)
{
    run(state, [](const QString &t) { return ClipboardFormatting::looksLikeCode(t); });
}
void BM_LooksLikeColor(benchmark::State &state)
{
    run(state, [](const QString &t) { return ClipboardFormatting::looksLikeColor(t); });
}
void BM_LooksLikeEmail(benchmark::State &state)
{
    run(state, [](const QString &t) { return ClipboardFormatting::looksLikeEmail(t); });
}
void BM_TruncatedPreview(benchmark::State &state)
{
    run(state, [](const QString &t) { return ClipboardFormatting::truncatedPreview(t, 120); });
}
void BM_WordCount(benchmark::State &state)
{
    run(state, [](const QString &t) { return ClipboardFormatting::wordCount(t); });
}
void BM_ContentHash(benchmark::State &state)
{
    run(state, [](const QString &t) { return ContentHasher::sha256(t); });
}

// What a re-classifying migration does: all three detectors over 100,000 stored rows of
// everyday copies (short prose, snippets of code, addresses, colours, links).
void BM_ClassifyManyRows(benchmark::State &state)
{
    static const std::vector<QString> rows = [] {
        const QStringList samples = {
            QStringLiteral("Meeting moved to Thursday"),
            QStringLiteral("anna.berg@example.org"),
            QStringLiteral("#FF6B35"),
            QStringLiteral("https://example.org/a/b?c=d"),
            QStringLiteral("const total = values.reduce((a, b) => a + b, 0);"),
            QStringLiteral("SELECT name FROM people WHERE id = 3"),
            QStringLiteral("{\"a\": 1, \"b\": 2}"),
        };
        std::vector<QString> texts;
        texts.reserve(100000);
        for (int i = 0; i < 100000; ++i) {
            if (i % 2 == 0) // half are prose of 20 to 2,000 characters
                texts.push_back(corpus(Prose).mid((i * 7919) % 500000, 20 + (i * 31) % 1980));
            else
                texts.push_back(samples[i % samples.size()]);
        }
        return texts;
    }();
    for (auto _ : state) {
        int kinds = 0;
        for (const QString &text : rows)
            kinds += ClipboardFormatting::looksLikeEmail(text) +
                     ClipboardFormatting::looksLikeColor(text) +
                     ClipboardFormatting::looksLikeCode(text);
        benchmark::DoNotOptimize(kinds);
    }
    state.SetLabel("100,000 rows");
}

void corpora(benchmark::internal::Benchmark *b)
{
    b->DenseRange(Small, Large)->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_LooksLikeCode)->Apply(corpora);
BENCHMARK(BM_LooksLikeColor)->Apply(corpora);
BENCHMARK(BM_LooksLikeEmail)->Apply(corpora);
BENCHMARK(BM_TruncatedPreview)->Apply(corpora);
BENCHMARK(BM_WordCount)->Apply(corpora);
BENCHMARK(BM_ContentHash)->Apply(corpora);
BENCHMARK(BM_ClassifyManyRows)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
