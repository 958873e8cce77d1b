#include "rowkit/DatabasePool.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

namespace tolvi {

DatabasePool::DatabasePool(const QString &path, DatabasePoolConfiguration configuration)
    : m_path(path)
    , m_configuration(configuration)
    , m_observers(std::make_shared<ObserverRegistry>())
{
    open();
}

void DatabasePool::open()
{
    const QString &path = m_path;
    const DatabasePoolConfiguration &configuration = m_configuration;
    const std::string file = path.toStdString();
    // A missing file is made here, owner-only and never through a link (a link to nothing
    // included); SQLite gives its log and shared memory the same permissions. Failing that,
    // the connection's own open reports why; it also refuses what is not a regular file.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    m_writer =
        std::make_unique<Connection>(path, Connection::Mode::readWrite, configuration.busyTimeout);

    // SQLite quietly falls back to read-only when the file cannot be written; every write
    // would then fail later, one by one. Refuse at once instead.
    if (sqlite3_db_readonly(m_writer->handle(), "main") == 1) {
        throw DatabaseError(SQLITE_READONLY, "the database file cannot be written", {}, file);
    }

    // Only takes effect while the file holds nothing yet.
    m_writer->execute("PRAGMA page_size = " + std::to_string(configuration.pageSize));
    // The first statement that reads the file's header, so this is where a file that is not
    // a database is refused, before anything is written to it.
    const QString journalMode = m_writer->textValue("PRAGMA journal_mode = WAL");
    if (journalMode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
        throw DatabaseError(SQLITE_ERROR, "could not activate WAL Mode at path: " + file,
                            "PRAGMA journal_mode = WAL", file);
    }
    setUpWriting(*m_writer);
    m_writer->trackChanges(
        [this](const std::set<std::string> &tables) { commitDidChange(tables); });
    m_checkpointer = std::make_unique<WalCheckpointer>(path, configuration.busyTimeout,
                                                       configuration.framesPerCheckpoint);
    m_checkpointer->attach(*m_writer);
    m_background = std::make_unique<BackgroundReader>(path, configuration.busyTimeout,
                                                      configuration.backgroundReaderCacheSizeKiB);
    m_quietPeriod = std::make_unique<QuietPeriod>(configuration.idleReleaseDelay,
                                                  [this] { releaseIdleMemory(); });
}

void DatabasePool::setUpWriting(Connection &connection)
{
    connection.execute("PRAGMA synchronous = NORMAL");
    // Freed pages are zeroed, so deleted history leaves the file, not only the table.
    connection.execute("PRAGMA secure_delete = ON");
    connection.execute("PRAGMA foreign_keys = ON");
}

DatabasePool::~DatabasePool() = default;

void DatabasePool::setDamageHandler(std::function<void(const DatabaseError &)> handler)
{
    m_damageHandler = std::move(handler);
}

void DatabasePool::checkForDamage(const DatabaseError &error)
{
    if (error.resultCode() != SQLITE_CORRUPT && error.resultCode() != SQLITE_NOTADB)
        return;
    if (!m_damageHandler || m_damageReported || !QCoreApplication::instance())
        return;
    m_damageReported = true;
    // Not now: the caller is still inside its transaction and gets the error first.
    auto handler = m_damageHandler;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [handler, error] { handler(error); }, Qt::QueuedConnection);
}

void DatabasePool::replaceFile(const std::function<void()> &between)
{
    if (m_writerBusy || m_idleReaders.size() != m_readers.size())
        throw DatabaseError(SQLITE_MISUSE, "the database is in use", {}, m_path.toStdString());
    m_quietPeriod.reset();
    m_merger.reset();     // after the step in progress
    m_background.reset(); // waits for the re-fetches that are running
    m_checkpointer.reset();
    m_idleReaders.clear();
    m_readers.clear();
    m_writer.reset();
    try {
        between();
    } catch (...) {
        open();
        throw;
    }
    open();
    m_damageReported = false;
}

void DatabasePool::announceAllTablesChanged()
{
    std::set<std::string> tables;
    try {
        read([&](Connection &db) {
            Statement statement(db, "SELECT name FROM sqlite_master WHERE type = 'table'");
            StatementRun run(statement);
            while (statement.step())
                tables.insert(statement.row().text(0).toStdString());
        });
    } catch (const DatabaseError &) {
        // Called from event handlers, where an exception would end the program. A damaged
        // file has been reported to the damage handler by the read, and its recovery
        // announces the fresh file; the observers have nothing newer to read until then.
        return;
    }
    m_observers->notify(tables);
}

void DatabasePool::mergeFullTextInBackground(const std::string &table)
{
    const std::string name = "\"" + table + "\"";
    write([&](Connection &db) {
        // An FTS5 table keeps its settings in its shadow table "<name>_config".
        const std::int64_t automerge = db.integerValue("SELECT coalesce((SELECT v FROM \"" + table +
                                                       "_config\" WHERE k = 'automerge'), -1)");
        if (automerge != 0)
            db.execute("INSERT INTO " + name + "(" + name + ", rank) VALUES('automerge', 0)");
    });
    if (!m_merger) {
        auto connection = std::make_unique<Connection>(m_path, Connection::Mode::readWrite,
                                                       m_configuration.busyTimeout);
        setUpWriting(*connection);
        m_merger = std::make_unique<FullTextMerger>(std::move(connection),
                                                    m_configuration.fullTextMerging);
    }
    m_merger->add(table);
}

void DatabasePool::waitForFullTextMerges()
{
    if (m_merger)
        m_merger->waitUntilIdle();
}

DatabasePool::WriterAccess::WriterAccess(DatabasePool &pool) : m_pool(pool)
{
    if (!pool.m_writer) // a file that could not be opened again after being replaced
        throw DatabaseError(SQLITE_CANTOPEN, "the database is not open", {},
                            pool.m_path.toStdString());
    if (pool.m_writerBusy) {
        throw DatabaseError(SQLITE_MISUSE, "database writes are not re-entrant", {},
                            pool.m_path.toStdString());
    }
    pool.m_writerBusy = true;
    pool.m_activity->begin();
}

Connection &DatabasePool::acquireReader()
{
    if (!m_writer)
        throw DatabaseError(SQLITE_CANTOPEN, "the database is not open", {}, m_path.toStdString());
    if (!m_idleReaders.empty()) {
        Connection *reader = m_idleReaders.back();
        m_idleReaders.pop_back();
        return *reader;
    }
    if (int(m_readers.size()) >= m_configuration.maximumReaderCount) {
        throw DatabaseError(SQLITE_BUSY, "all reader connections are in use", {},
                            m_path.toStdString());
    }
    auto reader = std::make_unique<Connection>(m_path, Connection::Mode::readOnly,
                                               m_configuration.busyTimeout);
    reader->execute("PRAGMA foreign_keys = ON");
    // A negative size counts KiB rather than pages.
    reader->execute("PRAGMA cache_size = " + std::to_string(-m_configuration.readerCacheSizeKiB));
    m_readers.push_back(std::move(reader));
    return *m_readers.back();
}

void DatabasePool::releaseReader(Connection &reader)
{
    m_idleReaders.push_back(&reader);
    if (m_quietPeriod)
        m_quietPeriod->note();
}

void DatabasePool::releaseIdleMemory()
{
    // Pages a later read needs come back from the file (or the system's file cache).
    for (Connection *reader : m_idleReaders)
        sqlite3_db_release_memory(reader->handle());
    if (!m_writerBusy && m_writer)
        sqlite3_db_release_memory(m_writer->handle());
    if (m_background)
        m_background->releaseIdleMemory();
    if (m_configuration.afterIdleRelease)
        m_configuration.afterIdleRelease();
}

DatabaseObservation DatabasePool::observeCommits(std::vector<std::string> tables,
                                                 std::function<void()> onCommit)
{
    auto registration = std::make_shared<ObserverRegistration>();
    registration->tables = std::move(tables);
    registration->onCommit = std::move(onCommit);
    m_observers->add(registration);
    return DatabaseObservation(m_observers, registration);
}

void DatabasePool::commitDidChange(const std::set<std::string> &tables)
{
    if (m_merger)
        m_merger->commitDidChange(tables);
    m_observers->notify(tables);
}

void DatabasePool::scheduleRefetch(const std::shared_ptr<ObserverRegistration> &registration)
{
    {
        std::lock_guard lock(registration->mutex);
        ++registration->requested;
        if (registration->fetching)
            return; // the running fetch sees the new count and fetches once more
        registration->fetching = true;
    }
    std::weak_ptr<ObserverRegistration> weakRegistration = registration;
    auto finish = [](ObserverRegistration &live) {
        std::lock_guard lock(live.mutex);
        live.fetching = false;
    };
    QuietPeriod *quietPeriod = m_quietPeriod.get(); // outlives the background threads
    m_background->run(
        [weakRegistration, finish, quietPeriod, activity = m_activity](Connection &db) {
            // A fetch of the whole history fills this connection's cache and the heap.
            struct NoteActivity
            {
                QuietPeriod *quietPeriod;
                PoolActivity &activity;
                ~NoteActivity()
                {
                    activity.end();
                    quietPeriod->note();
                }
            } noteWhenDone{quietPeriod, *activity};
            activity->begin();
            for (;;) {
                const auto live = weakRegistration.lock();
                if (!live)
                    return;
                if (!live->active || live->fetchFailed) {
                    finish(*live);
                    return;
                }
                std::uint64_t generation = 0;
                {
                    std::lock_guard lock(live->mutex);
                    generation = live->requested;
                }
                live->refetch(db, generation);
                std::lock_guard lock(live->mutex);
                if (live->requested == generation || live->fetchFailed) {
                    live->fetching = false;
                    return;
                }
            }
        },
        [weakRegistration, finish](const DatabaseError &error) {
            if (const auto live = weakRegistration.lock()) {
                live->fail(error);
                finish(*live);
            }
        });
}

void DatabasePool::postToMainThread(std::function<void()> call)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return; // the program is ending: nobody is left to deliver to
    QMetaObject::invokeMethod(application, std::move(call), Qt::QueuedConnection);
}

} // namespace tolvi
