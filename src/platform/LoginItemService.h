#pragma once

#include <stdexcept>
#include <string>

namespace tolvi {

// Registering or unregistering the program to start at login failed; the message names the
// file and the reason.
class LoginItemError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Whether the desktop starts this program when the user logs in.
class LoginItemService
{
public:
    enum class Status {
        enabled,
        // Not registered, or registered and then switched off by the user's desktop.
        notRegistered,
    };

    virtual ~LoginItemService() = default;
    virtual Status status() const = 0;
    // Throw LoginItemError when the desktop's record could not be written or removed.
    virtual void registerSelf() = 0;
    virtual void unregisterSelf() = 0;
};

} // namespace tolvi
