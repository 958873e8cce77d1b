#pragma once

#include <QMetaType>
#include <Qt>

#include <initializer_list>

namespace tolvi {

// The modifier set of the quick-paste shortcuts, stored as its bare raw value.
struct MasterKeyModifiers
{
    int rawValue = 0;

    static constexpr int command = 1;
    static constexpr int option = 2;
    static constexpr int control = 4;
    static constexpr int shift = 8;

    constexpr MasterKeyModifiers() = default;
    constexpr explicit MasterKeyModifiers(int raw) : rawValue(raw) {}
    constexpr MasterKeyModifiers(std::initializer_list<int> members)
    {
        for (int member : members)
            rawValue |= member;
    }
    static constexpr MasterKeyModifiers defaultSet() { return MasterKeyModifiers(command); }

    constexpr bool contains(int member) const { return (rawValue & member) == member; }
    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr void insert(int member) { rawValue |= member; }
    constexpr void remove(int member) { rawValue &= ~member; }
    constexpr void toggle(int member) { rawValue ^= member; }
    constexpr bool operator==(const MasterKeyModifiers &) const = default;

    // The event modifier flag values: command 1<<20, option 1<<19, control 1<<18,
    // shift 1<<17; bits above shift carry nothing.
    constexpr quint64 eventModifierFlags() const
    {
        quint64 flags = 0;
        if (contains(command))
            flags |= quint64(1) << 20;
        if (contains(option))
            flags |= quint64(1) << 19;
        if (contains(control))
            flags |= quint64(1) << 18;
        if (contains(shift))
            flags |= quint64(1) << 17;
        return flags;
    }

    // The same set as Qt keyboard modifiers: command is the Super key.
    Qt::KeyboardModifiers qtModifiers() const
    {
        Qt::KeyboardModifiers result;
        if (contains(command))
            result |= Qt::MetaModifier;
        if (contains(option))
            result |= Qt::AltModifier;
        if (contains(control))
            result |= Qt::ControlModifier;
        if (contains(shift))
            result |= Qt::ShiftModifier;
        return result;
    }
};

} // namespace tolvi

Q_DECLARE_METATYPE(tolvi::MasterKeyModifiers)
