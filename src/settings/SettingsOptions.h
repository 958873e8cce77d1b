#pragma once

#include "system/MasterKeyModifiers.h"

#include <QString>

#include <array>
#include <span>

namespace tolvi {

// One entry of a settings picker: the stored value and the text the picker shows for it.
struct SettingsOption
{
    qint64 value;
    const char16_t *label;

    QString text() const { return QString::fromUtf16(label); }
};

// The history-limit picker, in the order that decides ties; 0 keeps every item.
inline constexpr std::array<SettingsOption, 7> historyLimitOptions{{
    {50, u"50 items"},
    {100, u"100 items"},
    {200, u"200 items"},
    {500, u"500 items"},
    {1000, u"1,000 items"},
    {2000, u"2,000 items"},
    {0, u"Unlimited"},
}};

// The retention picker in days, in the order that decides ties; 0 keeps items forever.
inline constexpr std::array<SettingsOption, 7> retentionOptions{{
    {1, u"1 day"},
    {7, u"1 week"},
    {30, u"1 month"},
    {90, u"3 months"},
    {180, u"6 months"},
    {365, u"1 year"},
    {0, u"Forever"},
}};

// The option a picker shows for a stored value: the nearest one, the earlier on a tie. Any
// stored value is fine, the extremes of qint64 included. An empty list gives 0.
int nearestOptionIndex(qint64 value, std::span<const SettingsOption> options);

// The translucency label: the value times 100 truncated toward zero, then "%". A value that
// is not a number or lies outside 0...1 (only by editing the preferences by hand) is shown as
// the nearest end of that range.
QString translucencyPercentText(double translucency);

// The quick-paste modifier buttons, in the order they are shown; each is labelled with its
// key's name ("Super", "Alt", "Ctrl", "Shift").
inline constexpr std::array<int, 4> modifierButtons{
    MasterKeyModifiers::command,
    MasterKeyModifiers::option,
    MasterKeyModifiers::control,
    MasterKeyModifiers::shift,
};

// What a tap on a modifier button makes of the stored set: a button drawn unselected adds
// its flag, one drawn selected removes it. Every other bit, unknown ones included, stays.
MasterKeyModifiers toggledModifiers(MasterKeyModifiers current, int flag, bool shownSelected);

} // namespace tolvi
