/*
 * Builds a probe that includes the database date header and returns 0 when converting a
 * default-constructed value gives null text.
 */
#include "database/DatabaseDate.h"

int layeringProbe()
{
    return tolvi::DatabaseDate::toText({}).isNull() ? 0 : 1;
}
