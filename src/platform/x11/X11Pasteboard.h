#pragma once

#include "platform/Pasteboard.h"

#include <QObject>
#include <QPointer>

class QClipboard;
class QMimeData;

namespace tolvi {

// The general pasteboard on X11: the CLIPBOARD selection through QClipboard, presented
// under the program's pasteboard type names. PRIMARY (the mouse selection) is not read.
//
// The change counter is the adapter's own: X11 has none. It moves by one for every new
// content that QClipboard reports (its XFixes owner-change notices, an owner that exits)
// and by one for each write made through this adapter, so reading it costs nothing.
// Nothing here spins an event loop; a transfer from an owner that never answers ends
// after Qt's clipboard timeout.
class X11Pasteboard final : public QObject, public Pasteboard
{
public:
    // The MIME target that password managers add to a copied secret.
    static constexpr const char *passwordManagerHint = "x-kde-passwordManagerHint";

    explicit X11Pasteboard(QClipboard *clipboard, QObject *parent = nullptr);
    // Over the application's clipboard.
    X11Pasteboard();

    qint64 changeCount() const override { return m_changeCount; }
    QStringList types() const override;
    std::optional<QString> string(const QString &type) const override;
    std::optional<QByteArray> data(const QString &type) const override;
    QList<QUrl> fileURLs() const override;

    qint64 clearContents() override;
    bool write(const std::vector<Item> &items) override;
    bool writeFileURLs(const QList<QUrl> &urls) override;

private:
    struct UrlLists
    {
        QList<QUrl> files;
        std::optional<QUrl> web;
    };

    void onClipboardChanged(int mode);
    const QMimeData *current() const;
    const QStringList &formats() const;
    const UrlLists &urlLists() const;
    bool publish(QMimeData *mime);
    bool ownsSelection();
    void retakeSelection();
    void repairAfterStaleClear(QMimeData *mime);
    bool awaitingRepair();

    struct Part
    {
        QString format;
        QByteArray bytes;
    };

    QClipboard *m_clipboard;
    qint64 m_changeCount = 0;
    bool m_writing = false;
    // The content this adapter last put on the clipboard, while Qt still holds it.
    QPointer<const QMimeData> m_ownContent;
    quint32 m_ownerWindow = 0;
    // Every write and clear starts a new generation; a repair of an older one is void.
    quint64 m_writeGeneration = 0;
    bool m_repairPending = false;
    // The offered targets are asked for once per change: an owner that never answers costs
    // Qt's transfer timeout once, not once for every question a poll asks.
    mutable QStringList m_formats;
    mutable qint64 m_formatsChangeCount = -1;
    // URL lists are read once per change: types(), fileURLs() and string() all need them.
    mutable std::optional<UrlLists> m_urlLists;
    mutable qint64 m_urlListsChangeCount = -1;
};

} // namespace tolvi
