/*
 * Backs the settings pickers: it maps a stored value to the nearest listed option, formats
 * translucency as a whole percentage, and flips one modifier flag.
 */
#include "settings/SettingsOptions.h"

#include <algorithm>
#include <cmath>

namespace tolvi {

namespace {

// |a - b| without overflow for any two qint64 values.
quint64 distance(qint64 a, qint64 b)
{
    // Casting to unsigned before subtracting wraps modulo 2^64 and gives the exact gap. For
    // example, a = max and b = min give 2^64 - 1.
    return a >= b ? quint64(a) - quint64(b) : quint64(b) - quint64(a);
}

} // namespace

int nearestOptionIndex(qint64 value, std::span<const SettingsOption> options)
{
    int best = 0;
    for (int i = 1; i < int(options.size()); ++i) {
        // The strict < keeps the earlier option on a tie: 75 against 50 and 100 gives 50. A stored
        // 10 in the history list lies nearest the 0 option (Unlimited).
        if (distance(options[i].value, value) < distance(options[best].value, value))
            best = i;
    }
    return best;
}

QString translucencyPercentText(double translucency)
{
    double shown = translucency;
    if (std::isnan(shown))
        shown = 0;
    shown = std::clamp(shown, 0.0, 1.0);
    // Truncated, not rounded: 0.999 is 99%.
    const int whole = int(std::trunc(shown * 100.0));
    return QString::number(whole) + QLatin1Char('%');
}

MasterKeyModifiers toggledModifiers(MasterKeyModifiers current, int flag, bool shownSelected)
{
    MasterKeyModifiers result = current;
    if (shownSelected)
        result.remove(flag);
    else
        result.insert(flag);
    return result;
}

} // namespace tolvi
