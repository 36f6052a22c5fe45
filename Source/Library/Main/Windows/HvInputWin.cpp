// Input devices, Windows half: the keyboard refresh from the Windows key state
// through the table of (virtual key, key code) pairs, and the mouse buttons.
#include "../HvInput.h"

#include "../HvSystem.h"
#include "../HvWindow.h"
#include "HvWinAPI.h"

#include <cstring>

namespace Harvo {

namespace {

struct KEY_PAIR {
    uint16_t VirtualKey;
    uint16_t KeyCode;
};

const KEY_PAIR KeyTable[] = {
    {65, 30}, {66, 48}, {67, 46}, {68, 32}, {69, 18}, {70, 33}, {71, 34}, {72, 35}, {73, 23}, {74, 36},
    {75, 37}, {76, 38}, {77, 50}, {78, 49}, {79, 24}, {80, 25}, {81, 16}, {82, 19}, {83, 31}, {84, 20},
    {85, 22}, {86, 47}, {87, 17}, {88, 45}, {89, 21}, {90, 44},
    {48, 11}, {49, 2}, {50, 3}, {51, 4}, {52, 5}, {53, 6}, {54, 7}, {55, 8}, {56, 9}, {57, 10},
    {37, 203}, {38, 200}, {39, 205}, {40, 208},
    {187, 39}, {186, 146}, {219, 26}, {221, 27}, {192, 145}, {226, 43}, {188, 51}, {222, 144}, {223, 41},
    {189, 12}, {220, 125}, {190, 52}, {191, 53},
    {46, 211}, {27, 1}, {32, 57}, {8, 14}, {9, 15}, {13, 28},
    {144, 69}, {96, 82}, {97, 79}, {98, 80}, {99, 81}, {100, 75}, {101, 76}, {102, 77}, {103, 71}, {104, 72},
    {105, 73}, {106, 55}, {107, 78}, {109, 74}, {110, 83}, {111, 181}, {13, 156},
    {160, 42}, {161, 54}, {162, 29}, {163, 157},
    {33, 201}, {34, 209}, {35, 207}, {36, 199}, {45, 210},
    {164, 56}, {165, 184}, {145, 70}, {93, 221}, {20, 58}, {44, 183}, {19, 197}, {91, 219}, {92, 220},
    {244, 148}, {28, 121}, {29, 123}, {242, 112},
    {112, 59}, {113, 60}, {114, 61}, {115, 62}, {116, 63}, {117, 64}, {118, 65}, {119, 66}, {120, 67},
    {121, 68}, {122, 87}, {123, 88},
};
static_assert(sizeof(KeyTable) / sizeof(KeyTable[0]) == 110, "the key table holds 110 rows");

int IsVistaOrLater()
{
    return WindowState.Settings.SystemVersion > 263;
}

} // namespace

int Input_Platform_UpdateKeyboardState(int processMessages)
{
    WinAPI_EnsureLoaded();
    INPUT_STATE& s = InputState;
    if (WinAPI.GetCurrentThreadId() != WindowState.MainThreadId) return 0;
    uint32_t now = WinAPI.timeGetTime();
    if (now == s.LastKeyboardRefresh) return 0;
    s.LastKeyboardRefresh = now;
    if (processMessages && System_DispatchWindowMessages() != 0) return 0;
    BYTE keys[256];
    if (!WinAPI.GetKeyboardState(keys)) return 0;
    memset(s.KeyboardState, 0, sizeof(s.KeyboardState));
    for (const KEY_PAIR& pair : KeyTable) s.KeyboardState[pair.KeyCode] = keys[pair.VirtualKey];
    s.MouseButtonBytes[0] = (keys[VK_LBUTTON] & 0x80) != 0;
    s.MouseButtonBytes[1] = (keys[VK_RBUTTON] & 0x80) != 0;
    s.MouseButtonBytes[2] = (keys[VK_MBUTTON] & 0x80) != 0;
    if (IsVistaOrLater()) {
        s.MouseButtonBytes[3] = (keys[VK_XBUTTON1] & 0x80) != 0;
        s.MouseButtonBytes[4] = (keys[VK_XBUTTON2] & 0x80) != 0;
    }
    s.MouseBytesValid = 1;
    return 1;
}

int Input_Platform_GetMouseButtons()
{
    Input_UpdateKeyboardState(1);
    const INPUT_STATE& s = InputState;
    int bytes[5] = {};
    if (s.MouseBytesValid) {
        for (int i = 0; i < 5; i++) bytes[i] = s.MouseButtonBytes[i];
    } else {
        WinAPI_EnsureLoaded();
        BYTE keys[256] = {};
        WinAPI.GetKeyboardState(keys);
        const int virtualKeys[5] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1, VK_XBUTTON2};
        for (int i = 0; i < 5; i++) bytes[i] = (keys[virtualKeys[i]] & 0x80) != 0;
    }
    int buttons = (bytes[0] ? 1 : 0) | (bytes[1] ? 2 : 0) | (bytes[2] ? 4 : 0);
    if (IsVistaOrLater()) buttons |= (bytes[3] ? 8 : 0) | (bytes[4] ? 16 : 0);
    return buttons;
}

// Key code 156 (numeric Enter) shares virtual key 13 with Enter.
int Input_ConvertDikToVirtualKey(int keyCode)
{
    for (const KEY_PAIR& pair : KeyTable) {
        if (pair.KeyCode == keyCode) return pair.VirtualKey;
    }
    return 0xFFFF;
}

} // namespace Harvo
