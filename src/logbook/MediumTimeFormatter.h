#pragma once

#include <QDateTime>
#include <QString>

#include <memory>
#include <mutex>

namespace tolvi {

// The time of day as the user's locale writes it at medium length ("3:04:05 PM").
class MediumTimeFormatter
{
public:
    MediumTimeFormatter();
    ~MediumTimeFormatter();
    QString format(const QDateTime &time) const;

    static const MediumTimeFormatter &shared();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    mutable std::mutex m_mutex; // an ICU formatter may not format on two threads at once
};

} // namespace tolvi
