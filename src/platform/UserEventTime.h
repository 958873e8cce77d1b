#pragma once

#include <QtGlobal>

namespace tolvi {

// The display's time stamp of the latest user input the program itself received outside
// Qt's own event handling (a global shortcut's key press). Window managers with focus
// stealing prevention compare activation requests against such times: a window raised for
// a key press activates with that press's time, so typing reaches it at once.
namespace UserEventTime {
// 0 ("current time") until a press has been recorded. GUI thread only.
void record(quint32 time);
quint32 last();
} // namespace UserEventTime

} // namespace tolvi
