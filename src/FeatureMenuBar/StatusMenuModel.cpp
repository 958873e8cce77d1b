/*
 * Turns the state of the moment into the status menu as plain entries, before any widget exists.
 * build lists the recent items first, then the fixed commands. menuTitle shortens each item's
 * title by whole grapheme clusters. updateEntry picks the wording and symbol of the update line,
 * and the fixed chords get their text only through the caller's keyText.
 */
#include "FeatureMenuBar/StatusMenuModel.h"

#include <QTextBoundaryFinder>

namespace tolvi::StatusMenuModel {

namespace {

using Action = StatusMenuEntry::Action;

StatusMenuEntry separator()
{
    // A default entry has Action::none, which isSeparator reads as a separator.
    return {};
}

StatusMenuEntry command(Action action, const QString &title, const QString &symbol,
                        std::optional<MenuKey> key)
{
    return {action, title, symbol, std::move(key), std::nullopt};
}

// Without a key. An overload rather than a defaulted argument: GCC 12 at -O3 takes the
// destruction of an empty optional argument for a read of an uninitialised string.
StatusMenuEntry command(Action action, const QString &title, const QString &symbol)
{
    return {action, title, symbol, std::nullopt, std::nullopt};
}

} // namespace

// The boundary after the 16th grapheme is noted as the cut, and a 17th boundary ends the loop with
// the cut text plus "…". A 17-letter title keeps 16 letters and gets "…", while a 16-letter or
// empty title comes back whole. Counting clusters rather than code units never splits an emoji or
// a letter from its accent.
QString menuTitle(const QString &previewTitle)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, previewTitle);
    int count = 0;
    qsizetype cut = -1;
    while (graphemes.toNextBoundary() != -1) {
        ++count;
        if (count == titleLimit)
            cut = graphemes.position();
        if (count > titleLimit)
            return previewTitle.left(cut) + QChar(0x2026);
    }
    return previewTitle;
}

StatusMenuEntry updateEntry(const std::optional<QString> &pendingUpdateVersion, bool canBeInstalled)
{
    // Every variant keeps Action::checkForUpdates; only the title and the symbol differ.
    if (!pendingUpdateVersion)
        return command(Action::checkForUpdates, QStringLiteral("Check for Updates…"),
                       QStringLiteral("arrow.triangle.2.circlepath"));
    const QString title =
        (canBeInstalled ? QStringLiteral("Install Update ") : QStringLiteral("View Update ")) +
        *pendingUpdateVersion + QChar(0x2026);
    return command(Action::checkForUpdates, title, QStringLiteral("arrow.down.circle.fill"));
}

QList<StatusMenuEntry> build(const StatusMenuInputs &inputs)
{
    // The chords are fixed, but without keyText the Settings and Quit entries show no key.
    const auto fixedKey = [&](const Shortcut &chord) -> std::optional<MenuKey> {
        if (!inputs.keyText)
            return std::nullopt;
        return MenuKey{inputs.keyText(chord), chord};
    };
    QList<StatusMenuEntry> entries;
    const qsizetype shown = std::min<qsizetype>(inputs.recentItems.size(), recentItemLimit);
    for (qsizetype i = 0; i < shown; ++i) {
        const ClipboardItem &item = inputs.recentItems.at(i);
        // Slots count from 1, so the first recent item asks slotKey for slot 1.
        const int slot = int(i) + 1;
        entries.append({Action::pasteQuickAccessItem, menuTitle(item.previewTitle),
                        symbolName(item.kind), inputs.slotKey ? inputs.slotKey(slot) : std::nullopt,
                        item});
    }
    // With no recent items the menu starts directly at "Clipboard History", without a leading
    // separator.
    if (shown > 0)
        entries.append(separator());

    entries.append(command(Action::toggle, QStringLiteral("Clipboard History"),
                           QStringLiteral("doc.on.clipboard"), inputs.panelKey));
    entries.append(separator());
    entries.append(
        command(Action::showAbout, QStringLiteral("About Tolvi"), QStringLiteral("info.circle")));
    entries.append(command(Action::openSettings, QStringLiteral("Settings…"),
                           QStringLiteral("gearshape"), fixedKey(settingsChord)));
    entries.append(
        command(Action::openHelp, QStringLiteral("Help"), QStringLiteral("questionmark.circle")));
    entries.append(updateEntry(inputs.pendingUpdateVersion, inputs.pendingUpdateCanBeInstalled));
    entries.append(separator());
    entries.append(command(Action::quit, QStringLiteral("Quit Tolvi"), QStringLiteral("power"),
                           fixedKey(quitChord)));
    return entries;
}

} // namespace tolvi::StatusMenuModel
