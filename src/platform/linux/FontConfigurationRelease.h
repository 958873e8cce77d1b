#pragma once

namespace tolvi {

// Keeps the application's teardown from loading every font only to free it.
//
// Qt's font database, destroyed with the application, frees the current font configuration by
// asking for it, and asking loads one when there is none yet. The tray program that showed no
// window never loaded one, and read every font cache of the system at exit (30 to 120 ms)
// only to free it again. Destroyed after the program's windows and before the application,
// this object frees the current configuration, if there is one, by putting an empty one in
// its place, which is what the teardown then frees. Nothing may draw text after it.
class FontConfigurationRelease
{
public:
    FontConfigurationRelease() = default;
    ~FontConfigurationRelease();
    FontConfigurationRelease(const FontConfigurationRelease &) = delete;
    FontConfigurationRelease &operator=(const FontConfigurationRelease &) = delete;
};

} // namespace tolvi
