#pragma once

#include <QtGlobal>

#include <array>
#include <optional>

namespace tolvi {

// One physical key: its virtual key code in the ANSI layout (what stored shortcuts hold), its
// X keycode under the evdev keycodes that Xorg and Xvfb use, and what the US layout types
// for it without modifiers (0 when nothing printable).
struct KeyCodeRow
{
    int virtualKeyCode;
    quint8 xKeycode;
    char usCharacter;
};

inline constexpr std::array<KeyCodeRow, 113> keyCodeTable{{
    // Letters.
    {0, 38, 'a'},
    {1, 39, 's'},
    {2, 40, 'd'},
    {3, 41, 'f'},
    {4, 43, 'h'},
    {5, 42, 'g'},
    {6, 52, 'z'},
    {7, 53, 'x'},
    {8, 54, 'c'},
    {9, 55, 'v'},
    {11, 56, 'b'},
    {12, 24, 'q'},
    {13, 25, 'w'},
    {14, 26, 'e'},
    {15, 27, 'r'},
    {16, 29, 'y'},
    {17, 28, 't'},
    {31, 32, 'o'},
    {32, 30, 'u'},
    {34, 31, 'i'},
    {35, 33, 'p'},
    {37, 46, 'l'},
    {38, 44, 'j'},
    {40, 45, 'k'},
    {45, 57, 'n'},
    {46, 58, 'm'},
    // Digits 1-9 and 0: the virtual key codes are not in order, the X keycodes are.
    {18, 10, '1'},
    {19, 11, '2'},
    {20, 12, '3'},
    {21, 13, '4'},
    {23, 14, '5'},
    {22, 15, '6'},
    {26, 16, '7'},
    {28, 17, '8'},
    {25, 18, '9'},
    {29, 19, '0'},
    // Punctuation.
    {24, 21, '='},
    {27, 20, '-'},
    {30, 35, ']'},
    {33, 34, '['},
    {39, 48, '\''},
    {41, 47, ';'},
    {42, 51, '\\'},
    {43, 59, ','},
    {44, 61, '/'},
    {47, 60, '.'},
    {50, 49, '`'},
    // The extra key of ISO keyboards, beside the left Shift.
    {10, 94, '<'},
    // Editing and whitespace.
    {36, 36, 0},
    {48, 23, 0},
    {49, 65, ' '},
    {51, 22, 0},
    {53, 9, 0},
    {117, 119, 0},
    {114, 118, 0},
    {115, 110, 0},
    {119, 115, 0},
    {116, 112, 0},
    {121, 117, 0},
    // Arrows.
    {123, 113, 0},
    {124, 114, 0},
    {125, 116, 0},
    {126, 111, 0},
    // Modifier keys.
    {55, 133, 0},
    {54, 134, 0},
    {56, 50, 0},
    {60, 62, 0},
    {58, 64, 0},
    {61, 108, 0},
    {59, 37, 0},
    {62, 105, 0},
    {57, 66, 0},
    // Function keys.
    {122, 67, 0},
    {120, 68, 0},
    {99, 69, 0},
    {118, 70, 0},
    {96, 71, 0},
    {97, 72, 0},
    {98, 73, 0},
    {100, 74, 0},
    {101, 75, 0},
    {109, 76, 0},
    {103, 95, 0},
    {111, 96, 0},
    {105, 191, 0},
    {107, 192, 0},
    {113, 193, 0},
    {106, 194, 0},
    {64, 195, 0},
    {79, 196, 0},
    {80, 197, 0},
    {90, 198, 0},
    // Keypad.
    {65, 91, '.'},
    {67, 63, '*'},
    {69, 86, '+'},
    {71, 77, 0},
    {75, 106, '/'},
    {76, 104, 0},
    {78, 82, '-'},
    {81, 125, '='},
    {82, 90, '0'},
    {83, 87, '1'},
    {84, 88, '2'},
    {85, 89, '3'},
    {86, 83, '4'},
    {87, 84, '5'},
    {88, 85, '6'},
    {89, 79, '7'},
    {91, 80, '8'},
    {92, 81, '9'},
    // Media keys.
    {72, 123, 0},
    {73, 122, 0},
    {74, 121, 0},
}};

constexpr std::optional<KeyCodeRow> keyCodeRowForVirtual(int virtualKeyCode)
{
    for (const KeyCodeRow &row : keyCodeTable) {
        if (row.virtualKeyCode == virtualKeyCode)
            return row;
    }
    return std::nullopt;
}

constexpr std::optional<KeyCodeRow> keyCodeRowForX(quint32 xKeycode)
{
    for (const KeyCodeRow &row : keyCodeTable) {
        if (row.xKeycode == xKeycode)
            return row;
    }
    return std::nullopt;
}

} // namespace tolvi
