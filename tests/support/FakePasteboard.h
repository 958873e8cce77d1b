#pragma once

#include "platform/Pasteboard.h"

namespace tolvi::test {

// An in-memory pasteboard with a change counter that moves like the X11 adapter's: +1 for
// every new content, whether copied by "another application" (copy) or written by us.
class FakePasteboard final : public Pasteboard
{
public:
    // Another application copies: replaces the whole content and moves the counter.
    void copy(std::vector<Item> items, QList<QUrl> files = {});
    void copyText(const QString &text) { copy({{PasteboardType::string, text.toUtf8()}}); }

    qint64 changeCount() const override { return m_changeCount; }
    QStringList types() const override;
    std::optional<QString> string(const QString &type) const override;
    std::optional<QByteArray> data(const QString &type) const override;
    std::optional<QByteArray> heldUtf8Text() const override;
    QList<QUrl> fileURLs() const override { return m_files; }
    bool announcesChanges() const override { return announcing; }
    void setChangeHandler(std::function<void()> handler) override
    {
        m_changeHandler = std::move(handler);
    }
    bool hasChangeHandler() const { return bool(m_changeHandler); }

    qint64 clearContents() override;
    bool write(const std::vector<Item> &items) override;
    bool writeFileURLs(const QList<QUrl> &urls) override;
    bool offerOnMouseSelection() override
    {
        ++mouseSelectionOffers;
        return true;
    }

    // A pasteboard that tells of another application's copies: each calls the change
    // handler at once. Off, copies are seen only by polling.
    bool announcing = false;
    // A display that refuses the selection: writes fail and change nothing.
    bool refuseWrites = false;
    // How often the content written last was offered on the mouse selection too.
    int mouseSelectionOffers = 0;
    const std::vector<Item> &items() const { return m_items; }
    // How often content was read through data() or string(): a poll without a change
    // must read nothing.
    int contentReads() const { return m_contentReads; }

private:
    std::vector<Item> m_items;
    QList<QUrl> m_files;
    qint64 m_changeCount = 0;
    mutable int m_contentReads = 0;
    std::function<void()> m_changeHandler;
};

} // namespace tolvi::test
