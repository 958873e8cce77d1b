/*
 * Keeps the latest recorded time stamp in one unguarded variable, starting at 0.
 */
#include "platform/UserEventTime.h"

namespace tolvi::UserEventTime {

namespace {
quint32 latest = 0;
}

void record(quint32 time)
{
    latest = time;
}

quint32 last()
{
    return latest;
}

} // namespace tolvi::UserEventTime
