/*
 * Converts ClipboardItem values to and from the compact Row form declared in the header, and holds
 * a list's entries either all in m_rows or, when referencing, as m_picks positions into a shared
 * m_base plus rows of its own. Items become rows through rowOf, which packs titles and texts,
 * keeps a lower-case SHA-256 hex hash as 32 bytes and moves rare fields into a shared Extras
 * block. Reads go through entryAt and rowAt, and at() rebuilds a whole item field by field.
 * sharedSource keeps a short, most-recent-first cache so entries from one application share one
 * Source, and entryHasState compares a row with UTF-8 views of a stored row without building an
 * item.
 */
#include "models/ClipboardItemList.h"

#include <algorithm>

namespace tolvi {
namespace {

// At most this many sources stay in m_recentSources; adding a seventeenth drops the one matched
// least recently.
constexpr qsizetype recentSourceLimit = 16;

// Only lower-case digits count: 'A' gives -1, so an upper-case hash is not packed and stays as
// text in Extras.
int hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

// The hash's 32 bytes, when it is the lower-case hex text of a SHA-256 (only such a text
// is written back the same).
std::optional<std::array<quint8, 32>> binaryHash(const QString &hex)
{
    std::array<quint8, 32> bytes{};
    // A SHA-256 hex text is exactly 64 characters; any other length stays text.
    if (hex.size() != qsizetype(2 * bytes.size()))
        return std::nullopt;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int high = hexDigit(hex[qsizetype(2 * i)].unicode());
        const int low = hexDigit(hex[qsizetype(2 * i + 1)].unicode());
        if (high < 0 || low < 0)
            return std::nullopt;
        // Example: "a3" gives high 10 and low 3, so the byte is 10 << 4 | 3 = 0xA3 (163).
        bytes[i] = quint8(high << 4 | low);
    }
    return bytes;
}

// Each byte becomes two lower-case digits, high nibble first, so 0xA3 becomes "a3" and a packed
// hash reads back as the text binaryHash accepted.
QString hexHash(const std::array<quint8, 32> &bytes)
{
    static constexpr char16_t digits[] = u"0123456789abcdef";
    // The string is left uninitialized because the loop below writes every one of its 64
    // characters.
    QString hex(qsizetype(2 * bytes.size()), Qt::Uninitialized);
    QChar *out = hex.data();
    for (const quint8 byte : bytes) {
        *out++ = QChar(digits[byte >> 4]);
        *out++ = QChar(digits[byte & 0xF]);
    }
    return hex;
}

// Longer texts stay as they are: reading one builds it again each time.
constexpr qsizetype packedTextLimit = 1024;

// Returns Latin-1 bytes only when the text has at most 1024 characters and each is U+00FF or
// below; otherwise the QString itself is moved in, neither copied nor converted.
std::variant<QString, QByteArray> packed(QString &&text)
{
    if (text.size() > packedTextLimit)
        return std::move(text);
    // One character above U+00FF, such as a CJK ideograph or half of a surrogate pair, keeps the
    // whole text as UTF-16.
    for (const QChar c : std::as_const(text))
        if (c.unicode() > 0xFF)
            return std::move(text);
    return text.toLatin1();
}

// A Latin-1 form builds a new QString on every call; a QString form is returned as a copy of the
// held one.
QString unpacked(const std::variant<QString, QByteArray> &text)
{
    if (const QString *wide = std::get_if<QString>(&text))
        return *wide;
    return QString::fromLatin1(std::get<QByteArray>(text));
}

} // namespace

ClipboardItemList::ClipboardItemList(std::initializer_list<ClipboardItem> items)
{
    m_rows.reserve(qsizetype(items.size()));
    // Each item goes through append, so consecutive items from one application share a Source
    // through m_recentSources.
    for (const ClipboardItem &item : items)
        append(item);
}

ClipboardItemList::ClipboardItemList(const QList<ClipboardItem> &items)
{
    m_rows.reserve(items.size());
    for (const ClipboardItem &item : items)
        append(item);
}

ClipboardItemList::~ClipboardItemList() = default;

// Flags decide which optionals are set; a text flagged as the title is copied from the title
// rather than stored twice.
ClipboardItem ClipboardItemList::at(qsizetype index) const
{
    const Row &row = rowAt(index);
    ClipboardItem item;
    if (row.flags & hasId)
        item.id = row.id;
    item.kind = row.kind;
    item.previewTitle = unpacked(row.previewTitle);
    if (row.flags & textIsTitle)
        item.textContent = item.previewTitle;
    else if (row.flags & hasText)
        item.textContent = unpacked(row.textContent);
    if (row.extras) {
        item.url = row.extras->url;
        item.imageRelativePath = row.extras->imageRelativePath;
        item.thumbnailRelativePath = row.extras->thumbnailRelativePath;
        item.videoRelativePath = row.extras->videoRelativePath;
        item.audioRelativePath = row.extras->audioRelativePath;
        item.contentHash = row.extras->contentHash;
    }
    if (row.source) {
        item.sourceBundleID = row.source->bundleID;
        item.sourceAppName = row.source->appName;
    }
    // This runs after the Extras block, so a binary hash replaces the empty contentHash that
    // Extras holds in that case.
    if (row.flags & hashIsBinary)
        item.contentHash = hexHash(row.hash);
    item.byteSize = row.byteSize;
    item.isPinned = row.flags & isPinned;
    if (row.flags & hasPinnedAt)
        item.pinnedAt = row.pinnedAt;
    item.createdAt = row.createdAt;
    item.lastCopiedAt = row.lastCopiedAt;
    item.textIsCut = row.flags & textIsCut;
    return item;
}

// An entry added without an id reads as none, not as 0.
std::optional<qint64> ClipboardItemList::idAt(qsizetype index) const
{
    const Row &row = rowAt(index);
    if (row.flags & hasId)
        return row.id;
    return std::nullopt;
}

ClipboardItemKind ClipboardItemList::kindAt(qsizetype index) const
{
    return rowAt(index).kind;
}

QString ClipboardItemList::previewTitleAt(qsizetype index) const
{
    return unpacked(rowAt(index).previewTitle);
}

// Cheapest checks come first: the inline fields, then the title, the two source texts and the
// hash, returning false at the first difference.
bool ClipboardItemList::entryHasState(qsizetype index, const StoredState &state) const
{
    const Row &row = rowAt(index);
    const auto sameText = [](const std::optional<QString> &held,
                             const std::optional<std::string_view> &read) {
        // Both absent counts as equal; one present and the other absent does not.
        if (!held || !read)
            return !held && !read;
        return QAnyStringView::equal(*held, QUtf8StringView(read->data(), qsizetype(read->size())));
    };
    // An entry without an id never matches, even when state.id is 0 like the row's default id.
    if (!(row.flags & hasId) || row.id != state.id || row.kind != state.kind ||
        row.byteSize != state.byteSize || row.createdAt != state.createdAt ||
        row.lastCopiedAt != state.lastCopiedAt || bool(row.flags & isPinned) != state.isPinned ||
        bool(row.flags & hasPinnedAt) != state.pinnedAt.has_value() ||
        (state.pinnedAt && row.pinnedAt != *state.pinnedAt))
        return false;
    const QUtf8StringView title(state.previewTitle.data(), qsizetype(state.previewTitle.size()));
    // The Latin-1 or UTF-16 title is compared with the UTF-8 one without converting either side.
    if (const QByteArray *latin1 = std::get_if<QByteArray>(&row.previewTitle)) {
        if (!QAnyStringView::equal(QLatin1StringView(*latin1), title))
            return false;
    } else if (!QAnyStringView::equal(std::get<QString>(row.previewTitle), title)) {
        return false;
    }
    const std::optional<QString> none;
    if (!sameText(row.source ? row.source->bundleID : none, state.sourceBundleID) ||
        !sameText(row.source ? row.source->appName : none, state.sourceAppName))
        return false;
    // The state's hex text is parsed digit by digit against the 32 stored bytes, so an upper-case
    // or wrong-length hash never matches a binary one.
    if (row.flags & hashIsBinary) {
        const std::string_view hex = state.contentHash;
        if (hex.size() != 2 * row.hash.size())
            return false;
        for (std::size_t i = 0; i < row.hash.size(); ++i) {
            const int high = hexDigit(char16_t(hex[2 * i]));
            const int low = hexDigit(char16_t(hex[2 * i + 1]));
            if (high < 0 || low < 0 || row.hash[i] != quint8(high << 4 | low))
                return false;
        }
        return true;
    }
    // Without a binary hash the row's hash is the odd text kept in Extras, or an empty text when
    // the row has no Extras.
    const QString held = row.extras ? row.extras->contentHash : QString();
    return QAnyStringView::equal(
        held, QUtf8StringView(state.contentHash.data(), qsizetype(state.contentHash.size())));
}

bool ClipboardItemList::isPinnedAt(qsizetype index) const
{
    return rowAt(index).flags & isPinned;
}

QDateTime ClipboardItemList::lastCopiedAtAt(qsizetype index) const
{
    return rowAt(index).lastCopiedAt;
}

// When base itself references, its own base's rows are taken, so references never chain and every
// pick is a position in one flat list of rows.
ClipboardItemList ClipboardItemList::referencing(const ClipboardItemList &base)
{
    ClipboardItemList list;
    list.m_referencing = true;
    list.m_base = base.m_referencing ? base.m_base : base.m_rows;
    return list;
}

const ClipboardItemList::Row &ClipboardItemList::rowAt(qsizetype index) const
{
    const auto [rows, at] = entryAt(index);
    return rows->at(at);
}

// A pick of 0 or more is a position in m_base; a negative pick p is position -1 - p in m_rows, so
// -1 is m_rows[0] and -3 is m_rows[2].
std::pair<const QList<ClipboardItemList::Row> *, qsizetype>
ClipboardItemList::entryAt(qsizetype index) const
{
    if (!m_referencing)
        return {&m_rows, index};
    const qint32 pick = m_picks.at(index);
    if (pick >= 0)
        return {&m_base, pick};
    return {&m_rows, -1 - qsizetype(pick)};
}

bool ClipboardItemList::isDetached() const
{
    if (!m_referencing)
        return m_rows.isDetached();
    // The referenced entries cost nothing to let go of while their own list still has them.
    return m_picks.isDetached() && (m_base.isDetached() || m_rows.isDetached());
}

// The pick is computed before the row is appended: with three own rows, the fourth lands at
// m_rows[3] and gets pick -1 - 3 = -4.
void ClipboardItemList::appendRow(Row &&row)
{
    if (m_referencing)
        m_picks.append(qint32(-1 - m_rows.size()));
    m_rows.append(std::move(row));
}

// A referencing list reserves picks only; its own rows grow as they are added.
void ClipboardItemList::reserve(qsizetype count)
{
    if (m_referencing)
        m_picks.reserve(count);
    else
        m_rows.reserve(count);
}

void ClipboardItemList::append(const ClipboardItem &item)
{
    appendRow(rowOf(ClipboardItem(item)));
}

void ClipboardItemList::append(ClipboardItem &&item)
{
    appendRow(rowOf(std::move(item)));
}

void ClipboardItemList::append(const ClipboardItemList &other)
{
    // Two plain lists share rows by appending m_rows wholesale; otherwise each entry goes through
    // appendEntryOf so that entries of the shared base stay positions.
    if (!m_referencing && !other.m_referencing) {
        m_rows.append(other.m_rows);
        return;
    }
    reserve(size() + other.size());
    for (qsizetype i = 0; i < other.size(); ++i)
        appendEntryOf(other, i);
}

void ClipboardItemList::appendEntryOf(const ClipboardItemList &other, qsizetype index)
{
    const auto [rows, at] = other.entryAt(index);
    // The other list's rows count as this list's base only when both point at the same data of the
    // same size, and an empty m_base never matches, so no pick points into nothing.
    if (m_referencing && rows->constData() == m_base.constData() && rows->size() == m_base.size() &&
        !m_base.isEmpty()) {
        m_picks.append(qint32(at));
        return;
    }
    // Otherwise the row is copied into this list's own rows, still sharing its Source and Extras
    // with the original.
    appendRow(Row(rows->at(at)));
}

void ClipboardItemList::prepend(const ClipboardItem &item)
{
    // Putting a row in front of m_rows would shift every negative pick, so the row goes to the end
    // of m_rows and its pick to the front: with two own rows the new one lands at m_rows[2] and
    // gets -3.
    if (m_referencing) {
        m_rows.append(rowOf(ClipboardItem(item)));
        m_picks.prepend(qint32(-m_rows.size()));
        return;
    }
    m_rows.prepend(rowOf(ClipboardItem(item)));
}

void ClipboardItemList::removeAt(qsizetype index)
{
    if (m_referencing)
        m_picks.removeAt(index); // an entry of its own stays held until the list goes
    else
        m_rows.removeAt(index);
}

// Each added entry is a default ClipboardItem run through append, so it gets a row of its own even
// in a referencing list.
void ClipboardItemList::resize(qsizetype count)
{
    if (count <= size()) {
        truncate(count);
        return;
    }
    reserve(count);
    while (size() < count)
        append(ClipboardItem{});
}

void ClipboardItemList::truncate(qsizetype count)
{
    // count is clamped to 0..size(), so a negative count empties the list and a larger one leaves
    // it as it is.
    const qsizetype kept = std::max<qsizetype>(0, std::min(count, size()));
    if (m_referencing)
        m_picks.resize(kept);
    else
        m_rows.resize(kept);
}

// A referencing part copies the whole list, base and own rows included, then narrows only its
// picks, so negative picks still point at the right rows.
ClipboardItemList ClipboardItemList::mid(qsizetype position, qsizetype length) const
{
    ClipboardItemList part;
    if (m_referencing) {
        part = *this;
        part.m_picks = m_picks.mid(position, length);
        return part;
    }
    part.m_rows = m_rows.mid(position, length);
    return part;
}

QList<ClipboardItem> ClipboardItemList::toList() const
{
    QList<ClipboardItem> items;
    items.reserve(size());
    // Each item is rebuilt through at(), as when reading one entry.
    for (qsizetype i = 0; i < size(); ++i)
        items.append(at(i));
    return items;
}

// Compares the items rebuilt by at(), position by position, rather than the rows, so a plain and a
// referencing list can compare equal.
bool operator==(const ClipboardItemList &a, const ClipboardItemList &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i) != b.at(i))
            return false;
    }
    return true;
}

// The item's strings are moved into the row rather than copied.
ClipboardItemList::Row ClipboardItemList::rowOf(ClipboardItem &&item)
{
    Row row;
    if (item.id) {
        row.id = *item.id;
        row.flags |= hasId;
    }
    row.kind = item.kind;
    // A text equal to the title is stored once: for title "abc" and text "abc", only hasText and
    // textIsTitle are set and textContent stays empty.
    if (item.textContent && *item.textContent == item.previewTitle) {
        row.flags |= hasText | textIsTitle;
    } else if (item.textContent) {
        row.textContent = packed(std::move(*item.textContent));
        row.flags |= hasText;
    }
    // A lower-case 64-digit hash is kept inline as 32 bytes; any other non-empty hash is odd and
    // needs Extras.
    const std::optional<std::array<quint8, 32>> hash = binaryHash(item.contentHash);
    if (hash) {
        row.hash = *hash;
        row.flags |= hashIsBinary;
    }
    const bool oddHash = !hash && !item.contentHash.isEmpty();
    // Extras is allocated only when one of its fields is present, so an entry with none of them
    // carries a null pointer.
    if (item.url || item.imageRelativePath || item.thumbnailRelativePath ||
        item.videoRelativePath || item.audioRelativePath || oddHash) {
        row.extras = new Extras;
        row.extras->url = std::move(item.url);
        row.extras->imageRelativePath = std::move(item.imageRelativePath);
        row.extras->thumbnailRelativePath = std::move(item.thumbnailRelativePath);
        row.extras->videoRelativePath = std::move(item.videoRelativePath);
        row.extras->audioRelativePath = std::move(item.audioRelativePath);
        if (oddHash)
            row.extras->contentHash = std::move(item.contentHash);
    }
    row.previewTitle = packed(std::move(item.previewTitle));
    // The source is shared with a recent entry of this list that had the same bundle id and app
    // name.
    row.source = sharedSource(std::move(item.sourceBundleID), std::move(item.sourceAppName));
    row.byteSize = item.byteSize;
    if (item.isPinned)
        row.flags |= isPinned;
    if (item.pinnedAt) {
        row.pinnedAt = *item.pinnedAt;
        row.flags |= hasPinnedAt;
    }
    row.createdAt = item.createdAt;
    row.lastCopiedAt = item.lastCopiedAt;
    if (item.textIsCut)
        row.flags |= textIsCut;
    return row;
}

QExplicitlySharedDataPointer<ClipboardItemList::Source>
ClipboardItemList::sharedSource(std::optional<QString> &&bundleID, std::optional<QString> &&appName)
{
    // Both absent gives a null pointer, so at() leaves both optionals unset.
    if (!bundleID && !appName)
        return {};
    const auto same =
        std::find_if(m_recentSources.begin(), m_recentSources.end(),
                     [&](const QExplicitlySharedDataPointer<Source> &source) {
                         // Both optionals must match, absence included: a source with only an app
                         // name differs from one with the same app name and a bundle id.
                         return source->bundleID == bundleID && source->appName == appName;
                     });
    if (same != m_recentSources.end()) {
        QExplicitlySharedDataPointer<Source> found = *same;
        // A match found further down moves to the front, keeping the cache most recent first.
        if (same != m_recentSources.begin()) {
            m_recentSources.erase(same);
            m_recentSources.prepend(found);
        }
        return found;
    }
    QExplicitlySharedDataPointer<Source> source(new Source);
    source->bundleID = std::move(bundleID);
    source->appName = std::move(appName);
    m_recentSources.prepend(source);
    // Past 16 sources the oldest leaves the cache; entries already holding it keep it alive.
    if (m_recentSources.size() > recentSourceLimit)
        m_recentSources.removeLast();
    return source;
}

} // namespace tolvi
