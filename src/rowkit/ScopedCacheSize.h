#pragma once

namespace tolvi {

class Connection;

// Gives a connection a larger page cache for one piece of work. A large delete on a small
// cache writes the same pages to the log again and again as they are pushed out and read
// back; what the larger cache held is handed back to the allocator when the scope ends.
class ScopedCacheSize
{
public:
    ScopedCacheSize(Connection &connection, int kibibytes);
    ~ScopedCacheSize();
    ScopedCacheSize(const ScopedCacheSize &) = delete;
    ScopedCacheSize &operator=(const ScopedCacheSize &) = delete;

private:
    Connection &m_connection;
    long long m_previous;
};

} // namespace tolvi
