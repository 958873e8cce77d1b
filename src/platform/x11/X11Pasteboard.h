#pragma once

#include "platform/Pasteboard.h"
#include "platform/x11/ClipboardSnapshot.h"
#include "platform/x11/X11ClipboardConnection.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

namespace tolvi {

// The general pasteboard on X11: the CLIPBOARD selection, presented under the program's
// pasteboard type names. PRIMARY (the mouse selection) is not read.
//
// A connection of its own reads every new content on its own thread as soon as the
// selection changes hands, and publishes it as one snapshot with the next change count
// (X11 has no counter: the adapter keeps its own, one step for every owner change and for
// each write made here). Everything this adapter answers comes from the newest snapshot, so
// reading it never waits on the display or on another program, and a poll that finds the
// same count as before costs one atomic load. The content answered is the one of the change
// count read last: a poll reads the count first and then sees one content to its end.
class X11Pasteboard final : public QObject, public Pasteboard
{
public:
    // The MIME target that password managers add to a copied secret.
    static constexpr const char *passwordManagerHint = "x-kde-passwordManagerHint";

    // Connects to the display when the program runs on X11 (Qt's xcb platform); elsewhere
    // only our own writes are seen.
    explicit X11Pasteboard(QObject *parent = nullptr);
    X11Pasteboard(X11ClipboardConnection::Limits limits, QObject *parent = nullptr);
    ~X11Pasteboard() override;

    qint64 changeCount() const override;
    QStringList types() const override;
    std::optional<QString> string(const QString &type) const override;
    std::optional<QByteArray> data(const QString &type) const override;
    std::optional<QByteArray> heldUtf8Text() const override;
    QList<QUrl> fileURLs() const override;

    qint64 clearContents() override;
    bool write(const std::vector<Item> &items) override;
    bool writeFileURLs(const QList<QUrl> &urls) override;
    bool offerOnMouseSelection() override;

    // Another program's content is published as soon as it is read, and the handler called
    // on this object's thread soon after, once for any number of contents published
    // meanwhile. Every copy is told of where the display tells of each new owner (XFixes),
    // or where there is no display to follow.
    bool announcesChanges() const override;
    void setChangeHandler(std::function<void()> handler) override;
    // Called on this object's thread when the display has gone away.
    void setDisplayLostHandler(std::function<void()> handler);

    // The window in front when the owner of the current content took the clipboard: the
    // application that copied. Unset when not known (our own writes, nothing read yet).
    bool isSourceKnown() const { return current().sourceKnown; }
    const std::optional<WindowFacts> &sourceWindow() const { return current().source; }

    bool isConnected() const { return m_connection->isConnected(); }
    X11ClipboardConnection &connection() { return *m_connection; }

private:
    const ClipboardSnapshot &current() const;

    std::unique_ptr<X11ClipboardConnection> m_connection;
    // The snapshot the engine reads: taken over from the connection when the count is
    // read, so that one poll sees one content from its start to its end.
    mutable std::shared_ptr<const ClipboardSnapshot> m_pinned;
    // The text of our own last write, for the mouse selection.
    QString m_ownText;
    std::function<void()> m_contentChanged;
    std::function<void()> m_displayLost;
    std::atomic<bool> m_changeNoticePending{false};
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The pasteboard's changes one after another, in the order they were made, as the capture
// pipeline reads them: a copy that comes while an earlier one is still being stored waits
// its turn instead of replacing it. Made on the GUI thread, before the first change to be
// seen; from then on the connection keeps every change until this has taken it.
class X11ClipboardChanges final : public PasteboardReading
{
public:
    explicit X11ClipboardChanges(X11Pasteboard &pasteboard);

    // Moves on to the oldest change not yet seen, when there is one, and answers for it from
    // then on; the count of the content answered. When none is left and the display does
    // not tell of new owners, the owner is looked at: a new one is read and told of.
    qint64 changeCount() const override;
    bool announcesChanges() const override { return m_pasteboard.announcesChanges(); }
    void setChangeHandler(std::function<void()> handler) override
    {
        m_pasteboard.setChangeHandler(std::move(handler));
    }
    QStringList types() const override;
    std::optional<QString> string(const QString &type) const override;
    std::optional<QByteArray> data(const QString &type) const override;
    std::optional<QByteArray> heldUtf8Text() const override;
    QList<QUrl> fileURLs() const override;

    bool isSourceKnown() const { return m_pinned->sourceKnown; }
    const std::optional<WindowFacts> &sourceWindow() const { return m_pinned->source; }

private:
    X11Pasteboard &m_pasteboard;
    X11ClipboardConnection &m_connection;
    mutable std::shared_ptr<const ClipboardSnapshot> m_pinned;
};

class X11WindowSystem;
struct RunningApp;

// The application that made the pasteboard's current copy: the one in front when the
// clipboard changed hands; for content not read from another program (our own writes),
// the one in front now.
std::optional<RunningApp> copyingApplication(const X11Pasteboard &pasteboard,
                                             const X11WindowSystem &windows);
std::optional<RunningApp> copyingApplication(const X11ClipboardChanges &changes,
                                             const X11WindowSystem &windows);

} // namespace tolvi
