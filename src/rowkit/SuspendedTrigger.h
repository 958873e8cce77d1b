#pragma once

#include <string>

namespace tolvi {

class Connection;

// Takes a trigger out of the schema for a bulk change and puts back exactly the same
// definition. Both happen inside the caller's write transaction, so a failure in between
// rolls the removal back with everything else and no other connection ever sees the
// schema without the trigger.
class SuspendedTrigger
{
public:
    // Drops the trigger `name`; throws DatabaseError when there is no such trigger.
    SuspendedTrigger(Connection &connection, const std::string &name);
    // Creates the trigger again from its stored definition.
    void restore();

private:
    Connection &m_connection;
    std::string m_definition;
};

} // namespace tolvi
