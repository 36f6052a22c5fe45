// Tool bar of the main window: a common-control tool bar with one strip bitmap
// of equal button images, its buttons and their polled state.
#pragma once

#include "HvCommon.h"
#include "../Public/HarvoWindow.h"

namespace Harvo {

constexpr int TOOLBAR_BUTTON_MAX = 64;
// Tool-bar command IDs are the button IDs plus this, apart from menu item IDs.
constexpr int TOOLBAR_COMMAND_BASE = 0x500;

enum TOOLBAR_BUTTON_TYPE {
    TOOLBAR_BUTTON_PUSH = 0,
    TOOLBAR_BUTTON_CHECK = 1,
    TOOLBAR_BUTTON_GROUP = 2,
    TOOLBAR_BUTTON_SEPARATOR = 3,
};

struct TOOLBAR_BUTTON_RECORD {
    int Id;
    int ImageIndex;
    int Type;
    int State;
    int Clicked;
};

struct TOOLBAR_STATE {
    int Exists;
    HWND Window;
    HBITMAP Bitmap;
    int ButtonCount;
    TOOLBAR_BUTTON_RECORD Buttons[TOOLBAR_BUTTON_MAX];
};

extern TOOLBAR_STATE ToolbarState;

// Height of the tool bar window in pixels, 0 without one.
int Window_GetToolbarHeight();
// Index of the first non-separator entry with the ID; -1 when none or without a tool bar.
int Toolbar_FindButton(int id);
// Window procedure, WM_COMMAND: 1 when the tool bar takes the command word, else 0 (the menu's turn).
int Toolbar_OnCommand(int command);
// Window procedure, WM_SIZE of the main window: passed on to the tool bar window.
void Toolbar_OnParentSize(WPARAM first, LPARAM second);

} // namespace Harvo
