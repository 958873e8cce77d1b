#pragma once

#include "platform/SyntheticInput.h"

struct xcb_connection_t;

namespace tolvi {

// Synthetic keystrokes through the XTEST extension on the program's own X connection.
// Without the xcb platform or without XTEST nothing can be posted.
class X11SyntheticInput final : public SyntheticInput
{
public:
    // Posts through the program's own connection (Qt's, under the xcb platform).
    X11SyntheticInput() = default;
    // Posts through the given connection, which must outlive this object.
    explicit X11SyntheticInput(xcb_connection_t *connection);

    bool isAvailable() const override;
    bool postPasteChord(PasteChord chord) override;

    static X11SyntheticInput &shared();

private:
    xcb_connection_t *connection() const;

    xcb_connection_t *m_connection = nullptr;
};

} // namespace tolvi
