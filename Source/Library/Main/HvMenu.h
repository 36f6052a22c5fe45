// Menu bar and keyboard accelerators of the main window: the Windows menu tree,
// the table of its items by ID and name, the queue of chosen items.
#pragma once

#include "HvCommon.h"
#include "../Public/HarvoWindow.h"

namespace Harvo {

constexpr int MENU_ITEM_MAX = 128;
constexpr int MENU_SELECTED_MAX = 64;
constexpr int MENU_NAME_UNITS = 128;
// The ID by-name forms pass for a null name: the bar itself.
constexpr int MENU_BAR_ID = static_cast<int>(0xABABABAB);

struct MENU_ITEM_RECORD {
    HMENU ParentMenu;
    int16_t Position;
    uint16_t Id;
    wchar_t Name[MENU_NAME_UNITS];
};

struct MENU_STATE {
    int KeyTableInUse;
    HACCEL KeyTable;
    HMENU RootMenu;
    int Attached;
    int InUse;
    MENU_ID_HANDLER IdHandler;
    MENU_NAME_HANDLER NameHandler;
    int Hidden;
    int LastShown;
    int AlwaysShown;
    int FullScreenMenuShown;
    int Selected[MENU_SELECTED_MAX];
    int SelectedCount;
    MENU_ITEM_RECORD Items[MENU_ITEM_MAX];
    int ItemCount;
};

extern MENU_STATE MenuState;

MENU_ITEM_RECORD* Menu_FindItem(const wchar_t* name, int id);
int Menu_FindFreeId();
int Menu_RecordItem(HMENU menu, int position, int id, const wchar_t* name);
int Menu_RebuildItemTable(HMENU menu);
HMENU Menu_GetOrCreateSubmenu(const wchar_t* name, int id);
// 1 with the item's menu and position, 0 when nothing matches, -1 on failure.
int Menu_LocateInTree(const wchar_t* name, int id, HMENU menu, HMENU* outMenu, int* outPosition);
// 0 with state, ID, submenu and text (the shared name buffer); 1 for a separator; -1 on failure.
int Menu_QueryItemInfo(HMENU menu, int position, MENUITEMINFOW* out);
int Menu_ShouldBeShown();
void Menu_DestroyKeyTable();

// Window procedure: WM_COMMAND (after the tool bar declined it) and WM_SETCURSOR.
void Menu_OnCommand(int id);
void Menu_OnSetCursor(int hitTest);
// Message pass, after the drain, while AlwaysShown is 0.
void Window_UpdateFullScreenMenu();

// Window start-up: rebuilds the item table of a menu in use (before the window is created).
void Menu_PrepareForWindow();
// Window start-up: the menu the main window is created with (null in full screen or without a menu).
HMENU Menu_GetWindowCreationMenu();

} // namespace Harvo
