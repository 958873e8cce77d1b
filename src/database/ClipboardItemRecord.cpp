/*
 * Converts clipboard items to and from rows of the history table. `columns` turns an item into
 * named column values. A `Decoder` looks up its column positions once per statement. Its call
 * operator then builds a whole item from each row and throws on a bad value, while `storedState`
 * reads only the identifying and changing fields and returns none instead of throwing. Short ASCII
 * texts are widened through a stack buffer, and long texts are cut to a kept character count. When
 * a row leaves the text out, only a bounded start of the stored value is read. The decoder keeps
 * the previous row's source strings, so equal values in consecutive rows share one QString.
 */
#include "database/ClipboardItemRecord.h"

#include "database/DatabaseDate.h"

#include <sqlite3.h>

namespace tolvi::ClipboardItemRecord {
namespace {

// Field positions in clipboardItemColumnNames.
enum Field {
    id,
    kind,
    textContent,
    url,
    imageRelativePath,
    thumbnailRelativePath,
    videoRelativePath,
    audioRelativePath,
    previewTitle,
    sourceBundleID,
    sourceAppName,
    contentHash,
    byteSize,
    isPinned,
    pinnedAt,
    createdAt,
    lastCopiedAt
};

// Short ASCII values (kinds, dates) are read through a stack buffer: a fetch of the whole
// history decodes three of them per row, and a heap string each would dominate it.
template <typename Parse> auto withUtf16(std::string_view utf8, Parse &&parse)
{
    // Forty UTF-16 units: a text longer than forty bytes, or holding any byte of 0x80 or more,
    // falls back to `QString::fromUtf8`.
    char16_t buffer[40];
    bool ascii = utf8.size() <= std::size(buffer);
    // The loop stops at the first non-ASCII byte; the partly filled buffer is then unused. For
    // "video", five bytes are widened one by one.
    for (std::size_t i = 0; ascii && i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        ascii = byte < 0x80;
        buffer[i] = byte;
    }
    if (ascii)
        return parse(QStringView(buffer, qsizetype(utf8.size())));
    const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    return parse(QStringView(text));
}

// Leaves out a last character whose bytes go on past the end of `utf8`.
void dropCutCharacter(QByteArray &utf8)
{
    // Walks back over at most three continuation bytes (10xxxxxx) to the lead byte of the last
    // character.
    qsizetype lead = utf8.size();
    while (lead > 0 && utf8.size() - lead < 4 && (uchar(utf8[lead - 1]) & 0xC0) == 0x80)
        --lead;
    // Nothing but continuation bytes (or an empty array): there is no lead byte to judge, so the
    // bytes are left as they are.
    if (lead == 0)
        return;
    const uchar first = uchar(utf8[lead - 1]);
    // The sequence length that the lead byte announces. For "a", 0xE2, 0x82: lead stops at 2, the
    // first byte is 0xE2, and 3 bytes are needed but only 2 remain, so the array is cut to "a".
    const qsizetype needed = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    if (utf8.size() - (lead - 1) < needed)
        utf8.truncate(lead - 1);
}

std::optional<QString> optionalText(const Row &row, int column)
{
    if (row.isNull(column))
        return std::nullopt;
    return row.text(column);
}

} // namespace

std::optional<QDateTime> storedDate(std::string_view utf8)
{
    return withUtf16(utf8, [](QStringView text) { return DatabaseDate::fromText(text); });
}

// The order matches the Field enum. A null title or hash is stored as empty text rather than NULL,
// because the decoder requires text in both. When whole UTF-8 bytes are held, they are written
// instead of `textContent`.
std::vector<ColumnValue> columns(const ClipboardItem &item)
{
    const auto date = [](const QDateTime &value) {
        return DatabaseValue(DatabaseDate::toText(value));
    };
    return {
        {"id", item.id},
        {"kind", rawValue(item.kind)},
        {"textContent", item.wholeTextUtf8 ? DatabaseValue::utf8Text(*item.wholeTextUtf8)
                                           : DatabaseValue(item.textContent)},
        {"url", item.url},
        {"imageRelativePath", item.imageRelativePath},
        {"thumbnailRelativePath", item.thumbnailRelativePath},
        {"videoRelativePath", item.videoRelativePath},
        {"audioRelativePath", item.audioRelativePath},
        {"previewTitle", item.previewTitle.isNull() ? QStringLiteral("") : item.previewTitle},
        {"sourceBundleID", item.sourceBundleID},
        {"sourceAppName", item.sourceAppName},
        {"contentHash", item.contentHash.isNull() ? QStringLiteral("") : item.contentHash},
        {"byteSize", qint64(item.byteSize)},
        {"isPinned", item.isPinned},
        {"pinnedAt", item.pinnedAt ? date(*item.pinnedAt) : DatabaseValue()},
        {"createdAt", date(item.createdAt)},
        {"lastCopiedAt", date(item.lastCopiedAt)},
    };
}

Decoder::Decoder(const Statement &statement) : m_sql(statement.sql())
{
    // `m_columns` is indexed by Field, so `clipboardItemColumnNames` must list the columns in the
    // enum's order; `requireColumn` throws for a missing one.
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        m_columns[i] = statement.requireColumn(clipboardItemColumnNames[i]);
    // A negative index marks these optional columns as absent; every later use checks for >= 0
    // first.
    m_keptLengthColumn = statement.columnIndex("textKeptLength");
    m_textIsLongColumn = statement.columnIndex("textIsLong");
}

ClipboardItem Decoder::operator()(const Row &row) const
{
    const auto column = [&](Field field) { return m_columns[field]; };
    // Quotes at most 80 bytes of the bad value, or NULL, together with the column name and the
    // statement's SQL.
    const auto failure = [&](Field field, const char *type) {
        const std::string_view value = row.utf8(column(field));
        // Appended piece by piece: GCC 12 misreports a literal prepended to a string
        // ("…" + std::string) as overlapping copies under -Wrestrict in optimised builds.
        std::string message = "could not decode ";
        message.append(type).append(" from database value ");
        if (row.isNull(column(field)))
            message.append("NULL");
        else
            message.append("\"").append(value.substr(0, 80)).append("\"");
        message.append(" - column: \"").append(clipboardItemColumnNames[field]).append("\"");
        return DatabaseError(SQLITE_MISMATCH, message, m_sql);
    };
    const auto requireText = [&](Field field) {
        if (row.isNull(column(field)))
            throw failure(field, "String");
        return row.text(column(field));
    };
    const auto date = [&](Field field) {
        const auto parsed = withUtf16(
            row.utf8(column(field)), [](QStringView text) { return DatabaseDate::fromText(text); });
        if (!parsed || row.isNull(column(field)))
            throw failure(field, "Date");
        return *parsed;
    };

    ClipboardItem item;
    // A NULL id leaves `item.id` empty. Long texts are then never read from the stored value,
    // because that read needs the id.
    if (!row.isNull(column(id)))
        item.id = row.int64(column(id));
    const auto decodedKind = withUtf16(row.utf8(column(kind)), [](QStringView text) {
        return clipboardItemKindFromRawValue(text);
    });
    if (!decodedKind || row.isNull(column(kind)))
        throw failure(kind, "ClipboardItemKind");
    item.kind = *decodedKind;
    // Every short one-line text is its own title: the two share one string.
    item.previewTitle = requireText(previewTitle);
    // The raw bytes are compared before decoding, so a text equal to its title is decoded only
    // once.
    if (!row.isNull(column(textContent)) &&
        row.utf8(column(textContent)) == row.utf8(column(previewTitle)))
        item.textContent = item.previewTitle;
    else
        item.textContent = optionalText(row, column(textContent));
    QByteArray storedStart;
    const bool textIsLong = m_textIsLongColumn >= 0 && item.id && row.boolean(m_textIsLongColumn);
    if (textIsLong && m_keptLengthColumn < 0)
        item.textContent =
            row.storedText(ClipboardItem::databaseTableName, "textContent", *item.id);
    if (textIsLong && m_keptLengthColumn >= 0) {
        // A character takes at most four bytes: the characters kept, and the one after them
        // that tells whether there are more, are within these.
        storedStart = row.storedValueStart(ClipboardItem::databaseTableName, "textContent",
                                           *item.id, int((row.int64(m_keptLengthColumn) + 1) * 4));
        dropCutCharacter(storedStart);
        item.textContent = QString::fromUtf8(storedStart);
    }
    if (m_keptLengthColumn >= 0 && item.textContent) {
        // Characters as SQLite counts them: every byte that does not continue a UTF-8
        // sequence starts one.
        const std::string_view utf8 =
            storedStart.isNull()
                ? row.utf8(column(textContent))
                : std::string_view(storedStart.constData(), std::size_t(storedStart.size()));
        const qint64 kept = row.int64(m_keptLengthColumn);
        qint64 characters = 0;
        // A text of at most `kept` bytes has at most `kept` characters, so the loop is skipped by
        // starting at the end. Example with kept = 2 and "héllo": 'h' counts 1, 0xC3 counts 2,
        // 0xA9 is skipped, and at 'l' the count equals kept, so the text is cut to "hé".
        std::size_t end = qint64(utf8.size()) <= kept ? utf8.size() : 0;
        for (; end < utf8.size(); ++end) {
            if ((static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
                continue;
            if (characters == kept)
                break;
            ++characters;
        }
        if (end < utf8.size()) { // (never for a text of at most `kept` bytes)
            item.textContent = QString::fromUtf8(utf8.data(), qsizetype(end));
            item.textIsCut = true;
        }
    }
    item.url = optionalText(row, column(url));
    item.imageRelativePath = optionalText(row, column(imageRelativePath));
    item.thumbnailRelativePath = optionalText(row, column(thumbnailRelativePath));
    item.videoRelativePath = optionalText(row, column(videoRelativePath));
    item.audioRelativePath = optionalText(row, column(audioRelativePath));
    // Returns the stored copy when the new value is equal, so items share its data. This state
    // carries over from one row to the next, even through a const call.
    const auto shared = [&](std::optional<QString> &last, Field field) {
        std::optional<QString> text = optionalText(row, column(field));
        if (text != last)
            last = std::move(text);
        return last;
    };
    item.sourceBundleID = shared(m_lastSourceBundleID, sourceBundleID);
    item.sourceAppName = shared(m_lastSourceAppName, sourceAppName);
    // A NULL hash throws. `columns` never writes one.
    item.contentHash = requireText(contentHash);
    item.byteSize = row.int64(column(byteSize));
    item.isPinned = row.boolean(column(isPinned));
    if (!row.isNull(column(pinnedAt)))
        item.pinnedAt = date(pinnedAt);
    // Both dates are required; a NULL or unreadable value throws through `date`.
    item.createdAt = date(createdAt);
    item.lastCopiedAt = date(lastCopiedAt);
    return item;
}

// Checks for a missing id, kind, creation date and title, and returns none for each. That lets the
// caller fall back to a full decode, which reports the fault.
std::optional<ClipboardItemList::StoredState> Decoder::storedState(const Row &row) const
{
    const auto column = [&](Field field) { return m_columns[field]; };
    const auto date = [&](Field field) -> std::optional<QDateTime> {
        if (row.isNull(column(field)))
            return std::nullopt;
        return withUtf16(row.utf8(column(field)),
                         [](QStringView text) { return DatabaseDate::fromText(text); });
    };
    const auto optionalUtf8 = [&](Field field) -> std::optional<std::string_view> {
        if (row.isNull(column(field)))
            return std::nullopt;
        return row.utf8(column(field));
    };
    if (row.isNull(column(id)))
        return std::nullopt;
    const auto decodedKind = withUtf16(row.utf8(column(kind)), [](QStringView text) {
        return clipboardItemKindFromRawValue(text);
    });
    const std::optional<QDateTime> created = date(createdAt);
    if (!decodedKind || !created || row.isNull(column(previewTitle)))
        return std::nullopt; // decoding the row tells what is wrong
    ClipboardItemList::StoredState state;
    state.id = row.int64(column(id));
    state.kind = *decodedKind;
    state.byteSize = row.int64(column(byteSize));
    state.createdAt = *created;
    state.previewTitle = row.utf8(column(previewTitle));
    state.contentHash = row.utf8(column(contentHash));
    state.isPinned = row.boolean(column(isPinned));
    // An absent pin date is fine. A present pin date that does not read gives none for the whole
    // row.
    if (!row.isNull(column(pinnedAt))) {
        state.pinnedAt = date(pinnedAt);
        if (!state.pinnedAt)
            return std::nullopt;
    }
    const std::optional<QDateTime> lastCopied = date(lastCopiedAt);
    if (!lastCopied)
        return std::nullopt;
    state.lastCopiedAt = *lastCopied;
    // The source fields stay views into the row's text; no strings are built.
    state.sourceBundleID = optionalUtf8(sourceBundleID);
    state.sourceAppName = optionalUtf8(sourceAppName);
    return state;
}

} // namespace tolvi::ClipboardItemRecord
