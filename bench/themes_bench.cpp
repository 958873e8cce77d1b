// The Themes pane and the theme import window, as the user meets them (offscreen platform,
// raster painting as on X11):
// - switching to the Themes tab: building the pane with the twenty built-in themes and
//   twenty imported ones, laying it out at the settings window's size and painting it;
// - typing in the import window: one key press in theme JSON of 4 to 250 KB, with the live
//   preview decoded again and the window repainted;
// - a paste of 10 MB, which the editor refuses, on one line and in short lines;
// - the Themes pane with 10,000 imported themes, whose cards are built only in view.
// The defaults and the appearance are private to the run.

#include "DesignSystem/TolviCustomThemeImporter.h"
#include "DesignSystem/TolviThemeManager.h"
#include "platform/AppearanceSource.h"
#include "platform/InMemoryDefaultsStore.h"
#include "platform/Pasteboard.h"
#include "settings/ImportThemeSheet.h"
#include "settings/ImportThemeWindowController.h"
#include "settings/ThemeSettingsView.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTest>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace tolvi;

namespace {

class FixedAppearance : public AppearanceSource
{
public:
    bool isDark() const override { return dark; }
    QColor accentColor() const override { return QColor(0x30, 0x8C, 0xC6); }
    bool dark = false;
};

// Keeps what is written; the benchmarks never copy.
class NullPasteboard : public Pasteboard
{
public:
    qint64 changeCount() const override { return 0; }
    QStringList types() const override { return {}; }
    std::optional<QString> string(const QString &) const override { return std::nullopt; }
    std::optional<QByteArray> data(const QString &) const override { return std::nullopt; }
    QList<QUrl> fileURLs() const override { return {}; }
    qint64 clearContents() override { return 0; }
    bool write(const std::vector<Item> &) override { return true; }
    bool writeFileURLs(const QList<QUrl> &) override { return true; }
};

const char *const fieldNames[] = {
    "backgroundWindow", "backgroundCard", "borderCard",    "borderPanel",   "textPrimary",
    "textSecondary",    "accent",         "categoryLink",  "categoryImage", "categoryFile",
    "categoryVideo",    "categoryColor",  "categoryAudio", "categoryEmail", "categoryCode"};

QString randomHex(QRandomGenerator &random)
{
    return QStringLiteral("#%1").arg(random.bounded(0x1000000), 6, 16, QLatin1Char('0')).toUpper();
}

QJsonObject colourSet(QRandomGenerator &random)
{
    QJsonObject set;
    for (const char *name : fieldNames)
        set.insert(QLatin1String(name), randomHex(random));
    return set;
}

// A complete theme as an assistant answers, both appearances, all fifteen colours.
QJsonObject themeJson(int n, QRandomGenerator &random)
{
    QJsonObject theme;
    theme.insert(QStringLiteral("name"), QStringLiteral("Imported theme %1").arg(n));
    theme.insert(QStringLiteral("light"), colourSet(random));
    theme.insert(QStringLiteral("dark"), colourSet(random));
    return theme;
}

// Theme JSON of about `bytes`: a full theme, grown with the kind of extra members people
// paste along (a palette listing, notes), which the importer ignores.
QString themeText(qsizetype bytes, bool compact)
{
    QRandomGenerator random(7);
    QJsonObject theme = themeJson(0, random);
    QJsonArray swatches;
    QJsonDocument document(theme);
    const auto format = compact ? QJsonDocument::Compact : QJsonDocument::Indented;
    while (document.toJson(format).size() < bytes) {
        QJsonObject swatch;
        swatch.insert(QStringLiteral("name"), QStringLiteral("swatch %1").arg(swatches.size()));
        swatch.insert(QStringLiteral("hex"), randomHex(random));
        swatch.insert(QStringLiteral("usage"),
                      QStringLiteral("borders, separators and quiet text"));
        swatches.append(swatch);
        theme.insert(QStringLiteral("palette"), swatches);
        document = QJsonDocument(theme);
    }
    return QString::fromUtf8(document.toJson(format));
}

struct Fixture
{
    Fixture() : manager(defaults, appearance), importWindow(pasteboard, manager, defaults)
    {
        QRandomGenerator random(42);
        for (int n = 1; n <= 20; ++n)
            manager.importCustomTheme(QJsonDocument(themeJson(n, random)).toJson());
    }
    InMemoryDefaultsStore defaults;
    FixedAppearance appearance;
    NullPasteboard pasteboard;
    TolviThemeManager manager;
    ImportThemeWindowController importWindow;
};

Fixture &fixture()
{
    static Fixture *shared = new Fixture;
    return *shared;
}

// The settings window's detail area.
const QSize paneSize(600, 550);

// Ten thousand imported themes, stored as the theme manager stores them.
struct ManyThemes
{
    static constexpr int count = 10000;
    ManyThemes()
    {
        QRandomGenerator random(9);
        QList<TolviThemeDefinition> themes;
        for (int n = 0; n < count; ++n) {
            const QJsonObject json = themeJson(n, random);
            const auto decoded = TolviCustomThemeImport::fromJson(QJsonDocument(json).toJson());
            themes.append({QStringLiteral("custom.bench%1").arg(n), decoded->name, true,
                           decoded->light, decoded->dark});
        }
        defaults.setString(TolviThemeManager::customThemesKey,
                           QString::fromUtf8(TolviThemeDefinition::encodeList(themes)));
        manager = std::make_unique<TolviThemeManager>(defaults, appearance);
        importWindow =
            std::make_unique<ImportThemeWindowController>(pasteboard, *manager, defaults);
    }
    InMemoryDefaultsStore defaults;
    FixedAppearance appearance;
    NullPasteboard pasteboard;
    std::unique_ptr<TolviThemeManager> manager;
    std::unique_ptr<ImportThemeWindowController> importWindow;
};

// The figure of both Themes pane benchmarks: each turn builds the pane over the given theme
// store in the chosen view style, lays it out at the settings window's size and renders it
// whole, as its first exposure paints it; then it is deleted again. The cards the pane built.
qsizetype showThemesPane(benchmark::State &state, ImportThemeWindowController &importWindow,
                         TolviThemeManager &manager, InMemoryDefaultsStore &defaults, bool grid)
{
    defaults.setString(ThemeSettingsView::viewStyleKey,
                       grid ? QStringLiteral("grid") : QStringLiteral("list"));
    QWidget window;
    window.resize(paneSize);
    window.show();
    qsizetype cards = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto *pane = new ThemeSettingsView(importWindow, manager, defaults, &window);
        pane->resize(paneSize);
        pane->show();
        benchmark::DoNotOptimize(window.grab());
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        cards = pane->cards().size();
        delete pane;
        QCoreApplication::processEvents();
    }
    return cards;
}

void BM_ShowThemesPane(benchmark::State &state)
{
    Fixture &f = fixture();
    f.appearance.dark = state.range(0) != 0;
    const qsizetype cards =
        showThemesPane(state, f.importWindow, f.manager, f.defaults, state.range(1) != 0);
    state.counters["cards"] = double(cards);
}
BENCHMARK(BM_ShowThemesPane)
    ->ArgNames({"dark", "grid"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({1, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

// The Themes pane with 10,000 imported themes, grid and list.
void BM_ShowThemesPaneManyThemes(benchmark::State &state)
{
    static ManyThemes *many = new ManyThemes;
    const qsizetype cards = showThemesPane(state, *many->importWindow, *many->manager,
                                           many->defaults, state.range(0) != 0);
    state.counters["themes"] = double(ManyThemes::count);
    state.counters["cards_built"] = double(cards);
}
BENCHMARK(BM_ShowThemesPaneManyThemes)
    ->ArgNames({"grid"})
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// A paste too large for the editor: 10 MB on one line, and 10 MB of short lines. The
// editor refuses it and says so; the figure is the whole turn of the paste.
void BM_ImportWindowHugePaste(benchmark::State &state)
{
    Fixture &f = fixture();
    f.importWindow.show();
    ImportThemeSheet *sheet = f.importWindow.sheet();
    const qsizetype size = 10 * 1024 * 1024;
    QString text(size, u'x');
    if (state.range(0) != 0) {
        for (qsizetype i = 79; i < size; i += 80)
            text[i] = u'\n';
    }
    QGuiApplication::clipboard()->setText(text);
    QWidget *window = f.importWindow.window();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        sheet->editor()->paste();
        benchmark::DoNotOptimize(window->grab());
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    if (!sheet->jsonText().isEmpty())
        state.SkipWithError("the paste went in");
}
BENCHMARK(BM_ImportWindowHugePaste)
    ->ArgNames({"short_lines"})
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// One key press in the middle of the JSON (a space after a comma, then its removal, so the
// text stays a valid theme), in pretty-printed JSON or minified on one line, the preview
// decoded again and the window repainted.
void BM_ImportWindowKeystroke(benchmark::State &state)
{
    Fixture &f = fixture();
    f.appearance.dark = false;
    f.importWindow.show();
    ImportThemeSheet *sheet = f.importWindow.sheet();
    const bool compact = state.range(1) != 0;
    const QString text = themeText(state.range(0) * 1024, compact);
    // Pasted, as the user brings an assistant's answer in.
    QGuiApplication::clipboard()->setText(text);
    sheet->editor()->paste();
    QWidget *window = f.importWindow.window();
    window->repaint();
    QPlainTextEdit *editor = sheet->editor();
    QTextCursor cursor = editor->textCursor();
    const QString pasted = sheet->jsonText();
    cursor.setPosition(int(pasted.indexOf(QLatin1Char(','), pasted.size() / 2) + 1));
    editor->setTextCursor(cursor);
    bool insert = true;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QTest::keyClick(editor, insert ? Qt::Key_Space : Qt::Key_Backspace);
        // The whole window rendered: more than the region a key press dirties.
        benchmark::DoNotOptimize(window->grab());
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        insert = !insert;
    }
    const bool previewed = text.size() <= ImportThemeSheet::livePreviewLimit;
    if (previewed != sheet->previewTheme().has_value())
        state.SkipWithError("the preview does not match the text");
    state.counters["json_KB"] = double(text.toUtf8().size()) / 1024;
}
BENCHMARK(BM_ImportWindowKeystroke)
    ->ArgNames({"KB", "one_line"})
    ->Args({4, 0})
    ->Args({16, 0})
    ->Args({64, 0})
    ->Args({64, 1})  // minified JSON: one long line
    ->Args({250, 0}) // the largest text still previewed (and still taken by a paste)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
