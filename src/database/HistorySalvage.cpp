#include "database/HistorySalvage.h"

#include "models/ClipboardItemKind.h"
#include "rowkit/Connection.h"
#include "rowkit/DatabasePool.h"
#include "rowkit/ScopedCacheSize.h"
#include "rowkit/Statement.h"
#include "rowkit/SuspendedTrigger.h"

#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tolvi::HistorySalvage {

namespace {

quint32 bigEndian16(const uchar *at)
{
    return (quint32(at[0]) << 8) | at[1];
}

quint32 bigEndian32(const uchar *at)
{
    return (quint32(at[0]) << 24) | (quint32(at[1]) << 16) | (quint32(at[2]) << 8) | at[3];
}

// SQLite's variable-length integer (one to nine bytes); false when it runs past `end`.
bool readVarint(const uchar *&at, const uchar *end, quint64 &value)
{
    value = 0;
    for (int i = 0; i < 9; ++i) {
        if (at >= end)
            return false;
        const uchar byte = *at++;
        if (i == 8) {
            value = (value << 8) | byte;
            return true;
        }
        value = (value << 7) | (byte & 0x7f);
        if (!(byte & 0x80))
            return true;
    }
    return true;
}

class PageFile
{
public:
    PageFile(QFile &file, int pageSize) : m_file(file), m_pageSize(pageSize) {}
    int pageSize() const { return m_pageSize; }
    qint64 pageCount() const { return m_file.size() / m_pageSize; }
    qint64 fileSize() const { return m_file.size(); }
    // Page `number` (from 1), or empty past the end.
    QByteArray page(qint64 number) const
    {
        if (number < 1 || number > pageCount() || !m_file.seek((number - 1) * m_pageSize))
            return {};
        QByteArray bytes = m_file.read(m_pageSize);
        return bytes.size() == m_pageSize ? bytes : QByteArray();
    }

private:
    QFile &m_file;
    int m_pageSize;
};

// The row id and the whole record of the cell at `offset` of a table leaf page, its end
// followed through the overflow pages; false when any of it is not there.
bool cellOf(const PageFile &file, const QByteArray &page, int offset, qint64 &rowid,
            QByteArray &record)
{
    const auto *base = reinterpret_cast<const uchar *>(page.constData());
    const uchar *at = base + offset;
    const uchar *end = base + page.size();
    quint64 size = 0;
    quint64 id = 0;
    if (!readVarint(at, end, size) || !readVarint(at, end, id) || size > quint64(file.fileSize()))
        return false;
    // How much of the record stays on the leaf, by the file format's rule.
    const qint64 usable = file.pageSize();
    const qint64 maxLocal = usable - 35;
    qint64 local = qint64(size);
    if (local > maxLocal) {
        const qint64 minLocal = (usable - 12) * 32 / 255 - 23;
        const qint64 spill = minLocal + (qint64(size) - minLocal) % (usable - 4);
        local = spill <= maxLocal ? spill : minLocal;
    }
    if (local > end - at)
        return false;
    record = QByteArray(reinterpret_cast<const char *>(at), local);
    if (local < qint64(size)) {
        if (local + 4 > end - at)
            return false;
        quint32 next = bigEndian32(at + local);
        for (qint64 steps = 0; record.size() < qint64(size); ++steps) {
            if (next == 0 || steps > file.pageCount())
                return false;
            const QByteArray overflow = file.page(next);
            if (overflow.isEmpty())
                return false;
            const auto *bytes = reinterpret_cast<const uchar *>(overflow.constData());
            next = bigEndian32(bytes);
            record.append(overflow.constData() + 4,
                          std::min<qint64>(overflow.size() - 4, qint64(size) - record.size()));
        }
    }
    rowid = qint64(id);
    return true;
}

struct Field
{
    enum Type { null, integer, real, text, blob } type = null;
    qint64 integerValue = 0;
    double realValue = 0;
    QByteArray bytes;
};

// The fields of a record in the file format; false for bytes that are not one.
bool fieldsOf(const QByteArray &record, std::vector<Field> &fields)
{
    const auto *base = reinterpret_cast<const uchar *>(record.constData());
    const uchar *end = base + record.size();
    const uchar *at = base;
    quint64 headerSize = 0;
    if (!readVarint(at, end, headerSize) || headerSize < 1 || headerSize > quint64(record.size()))
        return false;
    const uchar *headerEnd = base + headerSize;
    const uchar *body = headerEnd;
    fields.clear();
    while (at < headerEnd) {
        quint64 serial = 0;
        if (!readVarint(at, headerEnd, serial))
            return false;
        Field field;
        qint64 length = 0;
        if (serial >= 1 && serial <= 6) {
            static constexpr int lengths[] = {0, 1, 2, 3, 4, 6, 8};
            length = lengths[serial];
            field.type = Field::integer;
        } else if (serial == 7) {
            length = 8;
            field.type = Field::real;
        } else if (serial == 8 || serial == 9) {
            field.type = Field::integer;
            field.integerValue = serial == 9 ? 1 : 0;
        } else if (serial == 10 || serial == 11) {
            return false;
        } else if (serial >= 12) {
            length = qint64((serial - 12) / 2);
            field.type = serial % 2 == 0 ? Field::blob : Field::text;
        }
        if (length > end - body)
            return false;
        if (field.type == Field::integer && length > 0) {
            qint64 value = (body[0] & 0x80) ? -1 : 0; // sign-extended big-endian
            for (qint64 i = 0; i < length; ++i)
                value = qint64((quint64(value) << 8) | body[i]);
            field.integerValue = value;
        } else if (field.type == Field::real) {
            quint64 bits = 0;
            for (int i = 0; i < 8; ++i)
                bits = (bits << 8) | body[i];
            std::memcpy(&field.realValue, &bits, sizeof bits);
        } else if (field.type == Field::text || field.type == Field::blob) {
            field.bytes = QByteArray(reinterpret_cast<const char *>(body), length);
        }
        body += length;
        fields.push_back(std::move(field));
    }
    return body <= end;
}

// What a history row looks like, by the columns of the fresh table (older files have the
// first columns only: later ones were added at the end).
struct RowShape
{
    std::vector<std::string> columns;
    int required = 0; // every row has at least the columns up to the last date
    int id = -1, kind = -1, title = -1, hash = -1, created = -1, copied = -1;

    bool fits(const std::vector<Field> &fields) const
    {
        if (int(fields.size()) < required || fields.size() > columns.size())
            return false;
        if (fields[size_t(id)].type != Field::null)
            return false; // the id lives in the cell's row id
        for (const int text : {kind, title, hash, created, copied}) {
            if (fields[size_t(text)].type != Field::text)
                return false;
        }
        return clipboardItemKindFromRawValue(QString::fromUtf8(fields[size_t(kind)].bytes))
            .has_value();
    }
};

RowShape shapeOf(Connection &target)
{
    RowShape shape;
    Statement info(target, "PRAGMA table_info(clipboard_item)");
    StatementRun run(info);
    while (info.step())
        shape.columns.push_back(info.row().text(1).toStdString());
    auto indexOf = [&](const char *name) {
        for (size_t i = 0; i < shape.columns.size(); ++i) {
            if (shape.columns[i] == name)
                return int(i);
        }
        return -1;
    };
    shape.id = indexOf("id");
    shape.kind = indexOf("kind");
    shape.title = indexOf("previewTitle");
    shape.hash = indexOf("contentHash");
    shape.created = indexOf("createdAt");
    shape.copied = indexOf("lastCopiedAt");
    bool complete = true;
    for (const int index :
         {shape.id, shape.kind, shape.title, shape.hash, shape.created, shape.copied}) {
        if (index < 0)
            complete = false;
        else
            shape.required = std::max(shape.required, index + 1);
    }
    if (!complete)
        shape.required = 0; // not a table this knows how to fill
    return shape;
}

void bind(sqlite3_stmt *statement, int index, const Field &field)
{
    switch (field.type) {
    case Field::null:
        sqlite3_bind_null(statement, index);
        break;
    case Field::integer:
        sqlite3_bind_int64(statement, index, field.integerValue);
        break;
    case Field::real:
        sqlite3_bind_double(statement, index, field.realValue);
        break;
    case Field::text:
        sqlite3_bind_text(statement, index, field.bytes.constData(), int(field.bytes.size()),
                          SQLITE_TRANSIENT);
        break;
    case Field::blob:
        sqlite3_bind_blob(statement, index, field.bytes.constData(), int(field.bytes.size()),
                          SQLITE_TRANSIENT);
        break;
    }
}

// Copies the history rows found on the table leaves of `file` into `target`.
int copyRows(const PageFile &file, Connection &target, const RowShape &shape)
{
    std::map<size_t, std::unique_ptr<Statement>> inserts; // by number of fields
    auto insertFor = [&](size_t count) -> Statement & {
        std::unique_ptr<Statement> &made = inserts[count];
        if (!made) {
            std::string sql = "INSERT INTO clipboard_item (";
            std::string values;
            for (size_t i = 0; i < count; ++i) {
                sql += (i ? ", \"" : "\"") + shape.columns[i] + "\"";
                values += i ? ", ?" : "?";
            }
            made = std::make_unique<Statement>(target, sql + ") VALUES (" + values + ")");
        }
        return *made;
    };

    int saved = 0;
    std::vector<Field> fields;
    QByteArray record;
    // Page 1 holds the schema; the table's rows are on the pages after it.
    for (qint64 number = 2; number <= file.pageCount(); ++number) {
        const QByteArray page = file.page(number);
        const auto *bytes = reinterpret_cast<const uchar *>(page.constData());
        if (page.isEmpty() || bytes[0] != 0x0d)
            continue; // not a table leaf
        const int cells = int(bigEndian16(bytes + 3));
        const quint32 contentStart = bigEndian16(bytes + 5) == 0 ? 65536 : bigEndian16(bytes + 5);
        if (8 + 2 * cells > page.size() || contentStart > quint32(page.size()) ||
            contentStart < quint32(8 + 2 * cells))
            continue;
        for (int cell = 0; cell < cells; ++cell) {
            const int offset = int(bigEndian16(bytes + 8 + 2 * cell));
            qint64 rowid = 0;
            if (offset < 8 + 2 * cells || offset >= page.size() ||
                !cellOf(file, page, offset, rowid, record) || rowid <= 0 ||
                !fieldsOf(record, fields) || !shape.fits(fields))
                continue;
            Statement &insert = insertFor(fields.size());
            sqlite3_stmt *statement = insert.handle();
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
            for (size_t i = 0; i < fields.size(); ++i) {
                if (int(i) == shape.id)
                    sqlite3_bind_int64(statement, int(i) + 1, rowid);
                else
                    bind(statement, int(i) + 1, fields[i]);
            }
            // A row that breaks the table's rules (or an id seen already) is left behind.
            if (sqlite3_step(statement) == SQLITE_DONE)
                ++saved;
            sqlite3_reset(statement);
        }
    }
    return saved;
}

// How many pages in the first 16 MiB of the file, read in pages of `pageSize` bytes, are
// b-tree pages holding cells whose pointers all lie in the page's content area. Read at the
// true page size nearly every tree page counts; at half of it the cells (kept at the end of
// each page) fall outside, and at twice of it only every other page is looked at.
int treePagesAt(QFile &file, int pageSize)
{
    const qint64 pages = std::min<qint64>(file.size(), 16 << 20) / pageSize;
    int found = 0;
    for (qint64 number = 2; number <= pages; ++number) {
        if (!file.seek((number - 1) * pageSize))
            break;
        const QByteArray header = file.read(12);
        if (header.size() < 12)
            break;
        const auto *bytes = reinterpret_cast<const uchar *>(header.constData());
        const uchar type = bytes[0];
        if (type != 0x02 && type != 0x05 && type != 0x0a && type != 0x0d)
            continue;
        const int headerSize = type == 0x0a || type == 0x0d ? 8 : 12;
        const int cells = int(bigEndian16(bytes + 3));
        const quint32 contentStart = bigEndian16(bytes + 5) == 0 ? 65536 : bigEndian16(bytes + 5);
        if (cells == 0 || headerSize + 2 * cells > pageSize ||
            contentStart < quint32(headerSize + 2 * cells) || contentStart >= quint32(pageSize))
            continue;
        file.seek((number - 1) * pageSize + headerSize);
        const QByteArray pointers = file.read(2 * cells);
        if (pointers.size() < 2 * cells)
            break;
        const auto *at = reinterpret_cast<const uchar *>(pointers.constData());
        bool inside = true;
        for (int cell = 0; cell < cells && inside; ++cell) {
            const quint32 offset = bigEndian16(at + 2 * cell);
            inside = offset >= contentStart && offset < quint32(pageSize);
        }
        found += inside ? 1 : 0;
    }
    return found;
}

// The page size the file's tree pages show; the program's own when nothing shows.
int likelyPageSize(QFile &file)
{
    int best = DatabasePoolConfiguration{}.pageSize;
    int bestCount = 0;
    for (int candidate = 512; candidate <= 65536; candidate *= 2) {
        const int count = treePagesAt(file, candidate);
        if (count > bestCount) {
            best = candidate;
            bestCount = count;
        }
    }
    return best;
}

} // namespace

int copyRowsFromLeafPages(const QString &path, int pageSize, DatabasePool &pool)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The size the tree pages show first: a header may be missing, or rebuilt on a guess.
    std::vector<int> pageSizes{pageSize > 0 ? pageSize : likelyPageSize(file)};
    if (pageSize <= 0) {
        file.seek(0);
        const QByteArray header = file.read(100);
        if (header.size() == 100 && header.startsWith(QByteArrayView("SQLite format 3\0", 16))) {
            const quint32 stored =
                bigEndian16(reinterpret_cast<const uchar *>(header.constData()) + 16);
            const int named = stored == 1 ? 65536 : int(stored);
            if (named >= 512 && named <= 65536 && (named & (named - 1)) == 0 &&
                named != pageSizes.front())
                pageSizes.push_back(named);
        }
    }
    int saved = 0;
    try {
        pool.write([&](Connection &target) {
            const RowShape shape = shapeOf(target);
            if (shape.required <= 0)
                return;
            // Indexed once at the end instead of row by row.
            const ScopedCacheSize room(target, 65536);
            SuspendedTrigger rowByRowIndexing(target, "__clipboard_item_fts_ai");
            for (const int candidate : pageSizes) {
                saved = copyRows(PageFile(file, candidate), target, shape);
                if (saved > 0)
                    break;
            }
            target.execute(
                "INSERT INTO \"clipboard_item_fts\"(\"clipboard_item_fts\") VALUES ('rebuild')");
            rowByRowIndexing.restore();
        });
    } catch (const std::exception &) {
        saved = 0; // rolled back as a whole
    }
    return saved;
}

} // namespace tolvi::HistorySalvage
