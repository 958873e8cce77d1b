#pragma once

#include "models/ClipboardItem.h"

#include <QDateTime>
#include <QExplicitlySharedDataPointer>
#include <QList>
#include <QSharedData>
#include <QString>

#include <array>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

namespace tolvi {

// A list of history items, in the order they were added, held compactly: the whole history
// is kept in memory for as long as the program runs, and a ClipboardItem spends most of its
// bytes on absent optional fields, on its hash as hex text and on two bytes for each
// character of a title in a Latin script. Each entry keeps its dates, flags and hash inline,
// its title and text start as Latin-1 where they allow it, and shares the fields most items
// lack (a link, media paths) and its source application with the entries that have the
// same. Entries are read as whole
// ClipboardItem values (built on each read: the list cannot be changed through them); the
// walks over a whole list read single fields with the `...At` accessors instead.
//
// Copies share their entries until one of them changes, as QList's do. A list made with
// `referencing` holds the entries it takes from another list as positions in that list's
// entries (four bytes each) instead of copies of them: a search result of tens of thousands
// of items taken from the whole history costs little more than those positions.
class ClipboardItemList
{
    struct Row;

public:
    using value_type = ClipboardItem;
    using size_type = qsizetype;

    // Reads entries as values; `->` reaches the fields of the entry read.
    class const_iterator
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = ClipboardItem;
        using difference_type = qsizetype;
        using reference = ClipboardItem;
        struct pointer
        {
            ClipboardItem item;
            const ClipboardItem *operator->() const { return &item; }
        };

        const_iterator() = default;
        ClipboardItem operator*() const { return m_list->at(m_index); }
        pointer operator->() const { return {m_list->at(m_index)}; }
        ClipboardItem operator[](difference_type offset) const
        {
            return m_list->at(m_index + offset);
        }
        const_iterator &operator++()
        {
            ++m_index;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++m_index;
            return before;
        }
        const_iterator &operator--()
        {
            --m_index;
            return *this;
        }
        const_iterator operator--(int)
        {
            const_iterator before = *this;
            --m_index;
            return before;
        }
        const_iterator &operator+=(difference_type offset)
        {
            m_index += offset;
            return *this;
        }
        const_iterator &operator-=(difference_type offset)
        {
            m_index -= offset;
            return *this;
        }
        friend const_iterator operator+(const_iterator at, difference_type offset)
        {
            return at += offset;
        }
        friend const_iterator operator+(difference_type offset, const_iterator at)
        {
            return at += offset;
        }
        friend const_iterator operator-(const_iterator at, difference_type offset)
        {
            return at -= offset;
        }
        friend difference_type operator-(const const_iterator &a, const const_iterator &b)
        {
            return a.m_index - b.m_index;
        }
        friend bool operator==(const const_iterator &a, const const_iterator &b)
        {
            return a.m_index == b.m_index;
        }
        friend auto operator<=>(const const_iterator &a, const const_iterator &b)
        {
            return a.m_index <=> b.m_index;
        }

    private:
        friend class ClipboardItemList;
        const_iterator(const ClipboardItemList *list, qsizetype index)
            : m_list(list), m_index(index)
        {
        }
        const ClipboardItemList *m_list = nullptr;
        qsizetype m_index = 0;
    };
    using iterator = const_iterator;

    ClipboardItemList() = default;
    ClipboardItemList(std::initializer_list<ClipboardItem> items);
    ClipboardItemList(const QList<ClipboardItem> &items); // NOLINT: a list of items is one
    ClipboardItemList(const ClipboardItemList &) = default;
    ClipboardItemList(ClipboardItemList &&) noexcept = default;
    ClipboardItemList &operator=(const ClipboardItemList &) = default;
    ClipboardItemList &operator=(ClipboardItemList &&) noexcept = default;
    ~ClipboardItemList();

    // An empty list whose entries taken from `base` (with appendEntryOf, or from any list
    // that references the same entries) are held as positions in base's entries, which it
    // keeps alive for as long as it lives; other entries it holds itself.
    static ClipboardItemList referencing(const ClipboardItemList &base);

    qsizetype size() const { return m_referencing ? m_picks.size() : m_rows.size(); }
    qsizetype count() const { return size(); }
    qsizetype length() const { return size(); }
    bool isEmpty() const { return size() == 0; }
    bool empty() const { return size() == 0; }

    ClipboardItem at(qsizetype index) const;
    ClipboardItem operator[](qsizetype index) const { return at(index); }
    ClipboardItem first() const { return at(0); }
    ClipboardItem front() const { return at(0); }
    ClipboardItem last() const { return at(size() - 1); }
    ClipboardItem back() const { return at(size() - 1); }
    // Single fields of the entry at `index`, read without building the whole item.
    std::optional<qint64> idAt(qsizetype index) const;
    ClipboardItemKind kindAt(qsizetype index) const;
    bool isPinnedAt(qsizetype index) const;
    QDateTime lastCopiedAtAt(qsizetype index) const;
    QString previewTitleAt(qsizetype index) const;

    // What can change in a stored item while its id stays (a copy again, a pin), with its
    // hash, kind, size and title, as read from its row: when all of these equal an entry's,
    // the entry still shows the stored item (its texts and paths go with its hash), and a
    // list read again can take it over instead of decoding the row.
    struct StoredState
    {
        qint64 id = 0;
        ClipboardItemKind kind = ClipboardItemKind::text;
        qint64 byteSize = 0;
        QDateTime createdAt;
        std::string_view previewTitle; // UTF-8
        std::string_view contentHash;  // UTF-8
        bool isPinned = false;
        std::optional<QDateTime> pinnedAt;
        QDateTime lastCopiedAt;
        std::optional<std::string_view> sourceBundleID; // UTF-8
        std::optional<std::string_view> sourceAppName;  // UTF-8
    };
    bool entryHasState(qsizetype index, const StoredState &state) const;

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    void reserve(qsizetype count);
    void append(const ClipboardItem &item);
    void append(ClipboardItem &&item);
    void push_back(const ClipboardItem &item) { append(item); }
    void push_back(ClipboardItem &&item) { append(std::move(item)); }
    void append(const ClipboardItemList &other);
    // Appends the entry at `index` of `other` as it is held there (as a position, when this
    // list references the entries that one comes from).
    void appendEntryOf(const ClipboardItemList &other, qsizetype index);
    void prepend(const ClipboardItem &item);
    void removeAt(qsizetype index);
    void removeFirst() { removeAt(0); }
    void removeLast() { removeAt(size() - 1); }
    // Shortens the list, or lengthens it with default items.
    void resize(qsizetype count);
    void truncate(qsizetype count);
    void clear() { *this = ClipboardItemList(); }
    ClipboardItemList mid(qsizetype position, qsizetype length = -1) const;
    ClipboardItemList first(qsizetype count) const { return mid(0, count); }
    // True when no other list shares what freeing this one would free.
    bool isDetached() const;
    QList<ClipboardItem> toList() const;

    friend bool operator==(const ClipboardItemList &a, const ClipboardItemList &b);

private:
    // What an entry keeps out of line, shared between entries that have the same.
    struct Source : QSharedData
    {
        std::optional<QString> bundleID;
        std::optional<QString> appName;
    };
    struct Extras : QSharedData
    {
        std::optional<QString> url;
        std::optional<QString> imageRelativePath;
        std::optional<QString> thumbnailRelativePath;
        std::optional<QString> videoRelativePath;
        std::optional<QString> audioRelativePath;
        QString contentHash; // a hash that is not 64 lower-case hex digits, kept as it is
    };
    enum Flag : quint8 {
        hasId = 1,
        hasText = 2,
        hashIsBinary = 4,
        isPinned = 8,
        hasPinnedAt = 16,
        textIsCut = 32,
        textIsTitle = 64, // the text is held once, as the title
    };
    // A title or text: as Latin-1 bytes when it is short and every character fits in one
    // (most list entries: half the bytes), as it came otherwise (a whole text of megabytes is
    // neither copied in nor out).
    using PackedText = std::variant<QString, QByteArray>;
    struct Row
    {
        qint64 id = 0;
        qint64 byteSize = 0;
        QDateTime createdAt;
        QDateTime lastCopiedAt;
        QDateTime pinnedAt;
        PackedText previewTitle;
        PackedText textContent;
        std::array<quint8, 32> hash{}; // the SHA-256 itself, when hashIsBinary
        QExplicitlySharedDataPointer<Source> source;
        QExplicitlySharedDataPointer<Extras> extras;
        ClipboardItemKind kind = ClipboardItemKind::text;
        quint8 flags = 0;
    };

    Row rowOf(ClipboardItem &&item);
    const Row &rowAt(qsizetype index) const;
    // Where the entry at `index` is held: a list of rows and a position in it.
    std::pair<const QList<Row> *, qsizetype> entryAt(qsizetype index) const;
    void appendRow(Row &&row);
    QExplicitlySharedDataPointer<Source> sharedSource(std::optional<QString> &&bundleID,
                                                      std::optional<QString> &&appName);

    // The entries this list holds itself: all of them, or, when it references another list's
    // entries, those it did not take from there.
    QList<Row> m_rows;
    // When referencing: the entries referenced, and for each entry of this list its position
    // there (from 0) or, below 0, in m_rows (-1 for the first).
    bool m_referencing = false;
    QList<Row> m_base;
    QList<qint32> m_picks;
    // The sources of the entries added last, newest first: a history comes from a few
    // applications, and their entries share one copy of each.
    QList<QExplicitlySharedDataPointer<Source>> m_recentSources;
};

} // namespace tolvi

Q_DECLARE_METATYPE(tolvi::ClipboardItemList)
