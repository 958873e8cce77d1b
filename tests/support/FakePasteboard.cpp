/*
 * Implements the fake pasteboard's content over one item list and one file list. copy() stands for
 * another application and may call the change handler. write() and writeFileURLs() stand for the
 * program's own writes: they never call the handler, and when refuseWrites is set they fail and
 * change nothing. Each content change moves the counter, and each string(), data() or
 * heldUtf8Text() call adds one to the read count.
 */
#include "support/FakePasteboard.h"

namespace tolvi::test {

void FakePasteboard::copy(std::vector<Item> items, QList<QUrl> files)
{
    m_items = std::move(items);
    m_files = std::move(files);
    ++m_changeCount;
    // The counter has already moved when the handler runs, so the handler sees the new count.
    if (announcing && m_changeHandler)
        m_changeHandler();
}

QStringList FakePasteboard::types() const
{
    QStringList types;
    for (const Item &item : m_items)
        types.append(item.type);
    // Any number of files shows up as a single fileUrl type, after the item types.
    if (!m_files.isEmpty())
        types.append(PasteboardType::fileUrl);
    return types;
}

std::optional<QString> FakePasteboard::string(const QString &type) const
{
    ++m_contentReads;
    for (const Item &item : m_items)
        if (item.type == type)
            return QString::fromUtf8(item.bytes);
    return std::nullopt;
}

std::optional<QByteArray> FakePasteboard::data(const QString &type) const
{
    ++m_contentReads;
    for (const Item &item : m_items)
        if (item.type == type)
            return item.bytes;
    return std::nullopt;
}

std::optional<QByteArray> FakePasteboard::heldUtf8Text() const
{
    ++m_contentReads;
    for (const Item &item : m_items)
        if (item.type == PasteboardType::string)
            return item.bytes.isValidUtf8() ? std::optional<QByteArray>(item.bytes) : std::nullopt;
    return std::nullopt;
}

qint64 FakePasteboard::clearContents()
{
    m_items.clear();
    m_files.clear();
    // Returns the new count; clearing counts as a change even when the pasteboard was already
    // empty.
    return ++m_changeCount;
}

bool FakePasteboard::write(const std::vector<Item> &items)
{
    if (refuseWrites)
        return false;
    m_items = items;
    // Each write replaces both lists: writing items drops the files, and writing files drops the
    // items.
    m_files.clear();
    ++m_changeCount;
    return true;
}

bool FakePasteboard::writeFileURLs(const QList<QUrl> &urls)
{
    if (refuseWrites)
        return false;
    m_items.clear();
    m_files = urls;
    ++m_changeCount;
    return true;
}

} // namespace tolvi::test
