#include "platform/linux/JsonFileDefaultsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtDebug>

namespace tolvi {

JsonFileDefaultsStore::JsonFileDefaultsStore(QString path, QObject *parent)
    : DefaultsStore(parent)
    , m_path(std::move(path))
{
    m_values = readFile().values;
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { reload(); });
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { reload(); });
    watch();
}

QString JsonFileDefaultsStore::standardPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Tolvi/defaults.json");
}

JsonFileDefaultsStore::FileContent JsonFileDefaultsStore::readFile() const
{
    QFile file(m_path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Defaults: cannot read %s: %s", qPrintable(m_path),
                 qPrintable(file.errorString()));
        return {{}, true};
    }
    const QByteArray bytes = file.readAll();
    if (bytes.trimmed().isEmpty())
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning("Defaults: %s is not a JSON object (%s); using the built-in values",
                 qPrintable(m_path), qPrintable(error.errorString()));
        return {{}, true};
    }
    return {document.object(), false};
}

void JsonFileDefaultsStore::watch()
{
    const QString directory = QFileInfo(m_path).absolutePath();
    if (QFileInfo::exists(directory) && !m_watcher.directories().contains(directory))
        m_watcher.addPath(directory);
    // An atomic rename replaces the inode, so the file has to be watched again each time.
    if (QFileInfo::exists(m_path)) {
        m_watcher.removePath(m_path);
        m_watcher.addPath(m_path);
    }
}

void JsonFileDefaultsStore::reload()
{
    const FileContent content = readFile();
    bool changed = false;
    {
        QMutexLocker locker(&m_mutex);
        if (!content.unreadable && content.values != m_values) {
            m_values = content.values;
            changed = true;
        }
    }
    watch();
    if (changed)
        emit reloaded();
}

QJsonObject JsonFileDefaultsStore::snapshot() const
{
    QMutexLocker locker(&m_mutex);
    return m_values;
}

std::optional<QJsonValue> JsonFileDefaultsStore::object(const QString &key) const
{
    QMutexLocker locker(&m_mutex);
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return it.value();
}

void JsonFileDefaultsStore::setObject(const QString &key, const QJsonValue &value)
{
    update(key, value);
}

void JsonFileDefaultsStore::removeObject(const QString &key)
{
    update(key, std::nullopt);
}

void JsonFileDefaultsStore::update(const QString &key, const std::optional<QJsonValue> &value)
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QLockFile lock(m_path + QStringLiteral(".lock"));
    lock.setStaleLockTime(5000);
    const bool locked = lock.tryLock(5000);
    if (!locked)
        qWarning("Defaults: could not lock %s; writing anyway", qPrintable(m_path));

    FileContent onDisk = readFile();
    if (onDisk.unreadable) {
        // Keep what the user had before the first write replaces it.
        QString backup = m_path + QStringLiteral(".unreadable");
        for (int n = 1; QFileInfo::exists(backup); ++n)
            backup = m_path + QStringLiteral(".unreadable.%1").arg(n);
        if (!QFile::copy(m_path, backup))
            qWarning("Defaults: could not keep a copy of %s", qPrintable(m_path));
        onDisk.values = snapshot();
    }
    if (value)
        onDisk.values.insert(key, *value);
    else
        onDisk.values.remove(key);

    QSaveFile file(m_path);
    bool written = file.open(QIODevice::WriteOnly);
    if (written) {
        file.write(QJsonDocument(onDisk.values).toJson(QJsonDocument::Indented));
        written = file.commit();
    }
    if (!written)
        qWarning("Defaults: could not write %s: %s", qPrintable(m_path),
                 qPrintable(file.errorString()));
    if (locked)
        lock.unlock();

    {
        QMutexLocker locker(&m_mutex);
        m_values = onDisk.values;
    }
    watch();
    emit valueChanged(key);
}

} // namespace tolvi
