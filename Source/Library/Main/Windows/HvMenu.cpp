// Menu bar and keyboard accelerators: a Windows menu tree on the main window,
// a table of its items addressed by ID or name, the queue of chosen items and
// the bar's hiding in exclusive full screen. Owns MENU_STATE; reads
// WindowState.
// Calls: HvGraphicsWin, HvInputWin, HvWinAPIWrap, HvWindowSettings,
// HvWindowStyle, ../HvGraphics, ../HvInput; reads the records of HvWindow,
// ../HvSystem.
#include "../HvMenu.h"

#include "../HvChar.h"
#include "../HvGraphics.h"
#include "../HvGraphicsPlatform.h"
#include "../HvInput.h"
#include "../HvMemory.h"
#include "../HvSystem.h"
#include "../HvWindow.h"
#include "Harvo.h"
#include "HvWinAPI.h"
#include "HvWinAPIWrap.h"

#include <cstring>
#include <cwchar>

namespace Harvo {

namespace {

// State, ID, submenu and type with text are asked for in one query, so the filled structure can be
// changed and written back without losing the other properties.
const UINT MENU_QUERY_MASK = MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_TYPE;
// The submenu bit is absent because a new entry starts without one; Menu_GetOrCreateSubmenu
// attaches a submenu when the entry gets its first child.
const UINT MENU_INSERT_MASK = MIIM_STATE | MIIM_ID | MIIM_TYPE;
const int FULL_SCREEN_MENU_THRESHOLD = 60;
// FullScreenMenuShown counts redraws up to this limit while the pointer stays over the bar, and
// starts again at 0 once the pointer has left it.
const int FULL_SCREEN_MENU_REDRAWS = 5;

// Item texts read back from Windows.
wchar_t MenuNameBuffer[MENU_NAME_UNITS];

int IsWindowMode()
{
    return WindowState.Settings.WindowMode != 0;
}

// This full-screen mode is handled like window mode wherever the bar is concerned: it is shown
// without hovering and the window style is applied again when it changes.
int IsFullScreenModeZero()
{
    return !IsWindowMode() && Graphics_GetFullScreenModeInEffect() == 0;
}

int IsExclusiveFullScreen()
{
    return !IsWindowMode() && Graphics_GetFullScreenModeInEffect() != 0;
}

// Copies at most MENU_NAME_UNITS - 1 units and terminates the result, so the destination must have
// room for MENU_NAME_UNITS. A null source gives an empty string, and longer names are cut.
void CopyName(wchar_t* destination, const wchar_t* source)
{
    int i = 0;
    if (source != nullptr) {
        for (; i < MENU_NAME_UNITS - 1 && source[i] != 0; i++) destination[i] = source[i];
    }
    destination[i] = 0;
}

// Can be called after any change to an item: Menu_ShouldBeShown also answers 0 when there is no
// main window, so nothing is drawn then.
void RedrawBar()
{
    if (!Menu_ShouldBeShown()) return;
    if (GraphicsState.HardwareFlag) Graphics_Platform_SetDialogBoxMode(1);
    WinAPI.DrawMenuBar(WindowState.MainWindow);
}

// The no-activate setting is raised for this one style application only and dropped straight
// after, so later applications are not affected by it.
void ApplyFrameWithoutActivation()
{
    Window_SetNoActivateOnApply(1);
    Window_ApplyWindowStyle(0);
    Window_SetNoActivateOnApply(0);
}

// Turns the Windows BOOL into the 0 or -1 used here. The position is an index, not an ID, and an
// index equal to the item count appends.
int InsertEntry(HMENU menu, int position, MENUITEMINFOW* info)
{
    info->cbSize = sizeof(*info);
    return InsertMenuItem_Wrap(menu, static_cast<UINT>(position), TRUE, info) ? 0 : -1;
}

// The count has to be zeroed first, because Menu_RebuildItemTable only appends and calls itself
// for submenus. With no root menu the table simply ends up empty.
int RebuildFromRoot()
{
    MenuState.ItemCount = 0;
    return Menu_RebuildItemTable(MenuState.RootMenu);
}

// Callers must still have InUse set, since SetMenuBarVisible returns at once without it. It also
// leaves Hidden set, so a caller that wants the old visibility has to save it beforehand.
void DestroyRoot()
{
    if (MenuState.RootMenu == nullptr) return;
    // Hiding comes before destroying so that a shown bar is taken off the window while its handle
    // is still valid.
    SetMenuBarVisible(0);
    WinAPI.DestroyMenu(MenuState.RootMenu);
    MenuState.RootMenu = nullptr;
}

// The ID by-name forms pass: any item for a name, the bar for a null name.
int ByNameId(const void* name)
{
    return name != nullptr ? -1 : MENU_BAR_ID;
}

} // namespace

// Only the first ItemCount entries of Items are valid. Separators have no entry, yet they count in
// the recorded positions of the items around them.
MENU_STATE MenuState;

// A non-null name decides alone and the ID is then ignored. Names are compared exactly, including
// case, and the first match in the table wins when there are duplicates. The pointer refers to a
// table slot, so it must not be kept across a rebuild.
MENU_ITEM_RECORD* Menu_FindItem(const wchar_t* name, int id)
{
    for (int i = 0; i < MenuState.ItemCount; i++) {
        MENU_ITEM_RECORD* item = &MenuState.Items[i];
        // The ID is cut to 16 bits, as it was when recorded, so 65537 finds the item with ID 1.
        if (name != nullptr ? wcscmp(item->Name, name) == 0 : item->Id == static_cast<uint16_t>(id)) return item;
    }
    return nullptr;
}

// The smallest ID at or above ItemCount that no item has (wrapping after 65535).
int Menu_FindFreeId()
{
    int id = MenuState.ItemCount;
    // With three items whose IDs are 0, 1 and 3, the search starts at 3, finds it taken and
    // returns 4.
    for (int tries = 0; tries < 0x10000; tries++, id = (id + 1) & 0xFFFF) {
        int used = 0;
        for (int i = 0; i < MenuState.ItemCount && !used; i++) used = MenuState.Items[i].Id == id;
        if (!used) return id;
    }
    return id;
}

// Fills the first free slot and raises the count last. A full table gives -1 and stays unchanged.
int Menu_RecordItem(HMENU menu, int position, int id, const wchar_t* name)
{
    if (MenuState.ItemCount >= MENU_ITEM_MAX) return -1;
    MENU_ITEM_RECORD* item = &MenuState.Items[MenuState.ItemCount];
    item->ParentMenu = menu;
    item->Position = static_cast<int16_t>(position);
    item->Id = static_cast<uint16_t>(id);
    // PlaceMenuItemW builds the name directly in this slot, in which case there is nothing to
    // copy.
    if (name != item->Name) CopyName(item->Name, name);
    MenuState.ItemCount++;
    return 0;
}

// Returns 0 for an ordinary item, 1 for a separator and -1 on failure. The text goes to the shared
// MenuNameBuffer, to which out->dwTypeData also points, so the next query overwrites it; callers
// must use or copy the name before that.
int Menu_QueryItemInfo(HMENU menu, int position, MENUITEMINFOW* out)
{
    memset(out, 0, sizeof(*out));
    out->cbSize = sizeof(*out);
    // The type alone is asked for first, so that separators are sorted out before any text is
    // requested.
    out->fMask = MIIM_TYPE;
    if (!GetMenuItemInfo_Wrap(menu, static_cast<UINT>(position), TRUE, out)) return -1;
    if (out->fType & MFT_SEPARATOR) return 1;
    memset(out, 0, sizeof(*out));
    out->cbSize = sizeof(*out);
    out->fMask = MENU_QUERY_MASK;
    out->fType = MFT_STRING;
    MenuNameBuffer[0] = 0;
    out->dwTypeData = MenuNameBuffer;
    // Windows counts this size in characters including the terminator, and changes the field on
    // return, so it is set anew for each query.
    out->cch = MENU_NAME_UNITS;
    if (!GetMenuItemInfo_Wrap(menu, static_cast<UINT>(position), TRUE, out)) return -1;
    MenuNameBuffer[MENU_NAME_UNITS - 1] = 0;
    return 0;
}

// Walks depth first, appending each item before the contents of its submenu. The caller clears
// ItemCount beforehand; clearing it here would wipe the parents' records during recursion.
int Menu_RebuildItemTable(HMENU menu)
{
    if (menu == nullptr) return 0;
    int count = WinAPI.GetMenuItemCount(menu);
    if (count < 0) return -1;
    for (int position = 0; position < count; position++) {
        MENUITEMINFOW info;
        int kind = Menu_QueryItemInfo(menu, position, &info);
        if (kind == -1) return -1;
        // A separator is skipped but the position still advances. In a menu of Open, separator,
        // Quit, the last is recorded at position 2, which is the index Windows expects.
        if (kind == 1) continue;
        // The name must be recorded before the descent below, because the recursive call reuses
        // MenuNameBuffer.
        Menu_RecordItem(menu, position, static_cast<int>(info.wID), MenuNameBuffer);
        if (info.hSubMenu != nullptr && Menu_RebuildItemTable(info.hSubMenu) == -1) return -1;
    }
    return 0;
}

// Returns the submenu under an item and makes an empty one if it has none, which is how a plain
// item becomes a parent. Null means the item is not in the table or a Windows call failed.
HMENU Menu_GetOrCreateSubmenu(const wchar_t* name, int id)
{
    MENU_ITEM_RECORD* item = Menu_FindItem(name, id);
    if (item == nullptr) return nullptr;
    HMENU submenu = WinAPI.GetSubMenu(item->ParentMenu, item->Position);
    if (submenu != nullptr) return submenu;
    submenu = WinAPI.CreateMenu();
    if (submenu == nullptr) return nullptr;
    MENUITEMINFOW info;
    // The item is read in full and written back with only the submenu handle changed, so its text,
    // state and ID stay as they were.
    if (Menu_QueryItemInfo(item->ParentMenu, item->Position, &info) == 0) {
        info.hSubMenu = submenu;
        if (SetMenuItemInfo_Wrap(item->ParentMenu, static_cast<UINT>(item->Position), TRUE, &info)) return submenu;
    }
    // Reached only when attaching failed. An attached submenu belongs to its parent menu and is
    // destroyed with it, but this one still has no owner.
    WinAPI.DestroyMenu(submenu);
    return nullptr;
}

// Searches the live Windows menu instead of the table. Returns 1 when found, 0 when not and -1 on
// an error or when menus are not in use; the two outputs are written only with 1.
int Menu_LocateInTree(const wchar_t* name, int id, HMENU menu, HMENU* outMenu, int* outPosition)
{
    if (!MenuState.InUse || menu == nullptr) return -1;
    int count = WinAPI.GetMenuItemCount(menu);
    if (count < 0) return -1;
    for (int position = 0; position < count; position++) {
        MENUITEMINFOW info;
        int kind = Menu_QueryItemInfo(menu, position, &info);
        if (kind == -1) return -1;
        if (kind == 1) continue;
        int match = name != nullptr ? wcscmp(MenuNameBuffer, name) == 0 : static_cast<int>(info.wID) == id;
        // The item itself is tested before its submenu, so a parent wins over a child with the
        // same name or ID.
        if (match) {
            *outMenu = menu;
            *outPosition = position;
            return 1;
        }
        if (info.hSubMenu == nullptr) continue;
        int found = Menu_LocateInTree(name, id, info.hSubMenu, outMenu, outPosition);
        // Both a match and an error end the whole walk; only 0 lets the search go on with the next
        // sibling.
        if (found != 0) return found;
    }
    return 0;
}

// Decides from the current state alone and changes nothing. The result is exactly 0 or 1, because
// SetMenuBarVisible compares it with LastShown.
int Menu_ShouldBeShown()
{
    if (WindowState.MainWindow == nullptr || !MenuState.InUse || MenuState.Hidden) return 0;
    if (MenuState.AlwaysShown || IsWindowMode() || IsFullScreenModeZero()) return 1;
    // In exclusive full screen without AlwaysShown, the bar depends on the pointer:
    // Menu_OnSetCursor or Window_UpdateFullScreenMenu sets this value.
    return MenuState.FullScreenMenuShown != 0;
}

// The handle is cleared as well, so a repeated call does nothing.
void Menu_DestroyKeyTable()
{
    if (MenuState.KeyTable != nullptr) WinAPI.DestroyAcceleratorTable(MenuState.KeyTable);
    MenuState.KeyTable = nullptr;
}

// Passes a chosen item on in three ways: the ID handler, then the name handler, then the queue
// read by PollMenuItemSelectionW. The handlers run first, so a handler that clears the selections
// still finds this command queued afterwards.
void Menu_OnCommand(int id)
{
    if (MenuState.InUse != 1) return;
    uint16_t command = static_cast<uint16_t>(id);
    if (MenuState.IdHandler != nullptr) MenuState.IdHandler(command);
    if (MenuState.NameHandler != nullptr) {
        char name[MENU_ITEM_NAME_BYTES];
        name[0] = 0;
        // If the item cannot be found, for example because the ID handler has just removed it, the
        // name handler still runs, with an empty name.
        if (CopyMenuItemName(command, name) != 0) name[0] = 0;
        MenuState.NameHandler(name, command);
    }
    // When the queue is full the new command is dropped and the waiting ones stay.
    if (MenuState.SelectedCount >= MENU_SELECTED_MAX) return;
    for (int i = 0; i < MenuState.SelectedCount; i++) {
        // An ID waits in the queue only once. Choosing 5, 7 and 5 before a poll leaves 5 and 7.
        if (MenuState.Selected[i] == command) return;
    }
    MenuState.Selected[MenuState.SelectedCount++] = command;
}

// Shows and hides the bar in exclusive full screen on the hardware path, going by which part of
// the window the pointer is over.
void Menu_OnSetCursor(int hitTest)
{
    if (!GraphicsState.HardwareFlag || !IsExclusiveFullScreen() || MenuState.InUse != 1) return;
    if (hitTest == HTMENU || hitTest == HTCAPTION) {
        // Starting from 0, five calls over the bar each redraw it and raise the count to 5; the
        // sixth returns here.
        if (MenuState.FullScreenMenuShown >= FULL_SCREEN_MENU_REDRAWS) return;
        Graphics_Platform_SetDialogBoxMode(1);
        WinAPI.DrawMenuBar(WindowState.MainWindow);
        MenuState.FullScreenMenuShown++;
        SetCursorVisible(-1);
        return;
    }
    // HTNOWHERE does not count as leaving the bar, so the dialog mode and the count stay as they
    // are.
    if (MenuState.FullScreenMenuShown > 0 && hitTest != HTNOWHERE) {
        Graphics_Platform_SetDialogBoxMode(0);
        MenuState.FullScreenMenuShown = 0;
    }
}

void Window_UpdateFullScreenMenu()
{
    if (!IsExclusiveFullScreen()) return;
    int x = 0;
    int y = 0;
    GetMouseCursorPosition(&x, &y);
    if (GraphicsState.HardwareFlag) {
        // The menu is attached here even though it may not be visible yet, so Attached can be 1
        // while LastShown is 0. ClearMenuItems allows for this combination.
        if (MenuState.RootMenu != nullptr && !MenuState.Attached) {
            WinAPI.SetMenu(WindowState.MainWindow, MenuState.RootMenu);
            MenuState.Attached = 1;
        }
        if (y > FULL_SCREEN_MENU_THRESHOLD) SetCursorVisible(Window_GetCursorDisplaySetting());
        return;
    }
    // Without hardware drawing the pointer height decides directly: 59 shows the bar and 60 hides
    // it.
    MenuState.FullScreenMenuShown = y < FULL_SCREEN_MENU_THRESHOLD ? 1 : 0;
    SetCursorVisible(Window_GetCursorDisplaySetting());
    // Passing the current setting leaves Hidden unchanged; the call is made so that the new
    // FullScreenMenuShown is evaluated and the menu is attached or detached.
    SetMenuBarVisible(IsMenuBarVisible());
}

// A new window starts without this menu, so the notes about the previous window are reset.
// Otherwise SetMenuBarVisible would take the bar as already attached and skip it.
void Menu_PrepareForWindow()
{
    MenuState.Attached = 0;
    MenuState.LastShown = 0;
    if (!MenuState.InUse || SystemFlags.NoWindow) return;
    RebuildFromRoot();
}

// Null means that the window is to be created without a menu.
HMENU Menu_GetWindowCreationMenu()
{
    if (!IsWindowMode() || !MenuState.InUse || MenuState.Hidden || MenuState.RootMenu == nullptr) return nullptr;
    // A menu given at window creation is already attached and shown, and recording that here keeps
    // SetMenuBarVisible from attaching it a second time.
    MenuState.Attached = 1;
    MenuState.LastShown = 1;
    return MenuState.RootMenu;
}

// All append and insert forms end here. Placement 0 appends inside the given item and placement 1
// inserts before it. Returns 0, or -1 when nothing could be added.
int PlaceMenuItemW(int placement, const wchar_t* itemName, int itemId, int separator, const wchar_t* newName,
                   int newId)
{
    WinAPI_EnsureLoaded();
    // The table must have a free slot, because the new name is written into it before the item is
    // recorded.
    if (WindowState.CloseState != 0 || MenuState.ItemCount >= MENU_ITEM_MAX) return -1;
    // The first placement switches menus on by itself, so a separate SetMenuInUse call is not
    // required.
    if (!MenuState.InUse && SetMenuInUse(1) != 0) return -1;
    HMENU target = MenuState.RootMenu;
    int position = 0;
    if (placement == 0) {
        // MENU_BAR_ID and an unknown item both leave the root as target, so the entry then goes to
        // the end of the bar.
        if (itemId != MENU_BAR_ID && Menu_FindItem(itemName, itemId) != nullptr) {
            target = Menu_GetOrCreateSubmenu(itemName, itemId);
            if (target == nullptr) return -1;
        }
        position = WinAPI.GetMenuItemCount(target);
    } else if (placement == 1) {
        MENU_ITEM_RECORD* item = Menu_FindItem(itemName, itemId);
        if (item != nullptr) {
            target = item->ParentMenu;
            position = item->Position;
        } else {
            // If the item to insert before is unknown, the entry goes to the end of the bar.
            position = WinAPI.GetMenuItemCount(target);
        }
    } else {
        return -1;
    }
    // GetMenuItemCount answers -1 on failure, which must not be passed on as a position.
    if (position < 0) return -1;

    MENUITEMINFOW info;
    memset(&info, 0, sizeof(info));
    // A separator gets neither an ID nor a record, so it cannot be found by name or ID later.
    if (separator == 1) {
        info.fMask = MIIM_TYPE;
        info.fType = MFT_SEPARATOR;
        if (InsertEntry(target, position, &info) != 0) return -1;
    } else {
        if (newId == -1) newId = Menu_FindFreeId();
        // The name is built in the next free slot. It stays outside the valid range until
        // Menu_RecordItem raises ItemCount, so a failed insertion leaves no entry behind.
        wchar_t* name = MenuState.Items[MenuState.ItemCount].Name;
        CopyName(name, newName);
        info.fMask = MENU_INSERT_MASK;
        info.fType = MFT_STRING;
        info.wID = static_cast<UINT>(newId);
        info.dwTypeData = name;
        info.cch = static_cast<UINT>(wcslen(name));
        if (InsertEntry(target, position, &info) != 0) return -1;
        Menu_RecordItem(target, position, newId, name);
    }
    // When the bar receives its very first entry, the window style is applied again so that the
    // frame takes the bar into account.
    if ((IsWindowMode() || IsFullScreenModeZero()) && target == MenuState.RootMenu &&
        WinAPI.GetMenuItemCount(MenuState.RootMenu) == 1) {
        ApplyFrameWithoutActivation();
    }
    RedrawBar();
    // Inserting moves the following siblings: placing an entry before B in A, B, C moves B from
    // position 1 to 2, so recorded positions are out of date. Appending moves nothing and needs no
    // rebuild.
    if (placement == 1) RebuildFromRoot();
    return 0;
}

// The item is looked up in the live menu, and the table is rebuilt afterwards because later
// siblings move up by one.
int RemoveMenuItemW(const wchar_t* name, int id)
{
    WinAPI_EnsureLoaded();
    if (!MenuState.InUse) return -1;
    HMENU menu = nullptr;
    int position = 0;
    if (Menu_LocateInTree(name, id, MenuState.RootMenu, &menu, &position) != 1) return -1;
    // DeleteMenu also destroys a submenu under the item, so its children disappear with it.
    WinAPI.DeleteMenu(menu, static_cast<UINT>(position), MF_BYPOSITION);
    RebuildFromRoot();
    RedrawBar();
    return 0;
}

int ChangeMenuItemEnabledW(const wchar_t* name, int id, int flag)
{
    WinAPI_EnsureLoaded();
    MENU_ITEM_RECORD* item = MenuState.InUse ? Menu_FindItem(name, id) : nullptr;
    if (item == nullptr) return -1;
    // Only a flag of exactly 1 enables the item; other values gray it.
    WinAPI.EnableMenuItem(item->ParentMenu, static_cast<UINT>(item->Position),
                          MF_BYPOSITION | (flag == 1 ? MF_ENABLED : MF_GRAYED));
    RedrawBar();
    return 0;
}

// Mark 0 removes the mark, 1 sets a check and 2 a radio mark. Another value writes the item back
// with its state and type unchanged.
int ChangeMenuItemMarkW(const wchar_t* name, int id, int mark)
{
    WinAPI_EnsureLoaded();
    MENU_ITEM_RECORD* item = MenuState.InUse ? Menu_FindItem(name, id) : nullptr;
    if (item == nullptr) return -1;
    MENUITEMINFOW info;
    if (Menu_QueryItemInfo(item->ParentMenu, item->Position, &info) != 0) return -1;
    if (mark == 0) {
        info.fState &= ~static_cast<UINT>(MFS_CHECKED);
        info.fType &= ~static_cast<UINT>(MFT_RADIOCHECK);
    } else if (mark == 1) {
        info.fType &= ~static_cast<UINT>(MFT_RADIOCHECK);
        info.fState |= MFS_CHECKED;
    } else if (mark == 2) {
        // MFT_STRING is zero, so the entry remains a text item although the type is assigned
        // outright.
        info.fType = MFT_RADIOCHECK;
        info.fState |= MFS_CHECKED;
    }
    // The structure still holds everything the query returned, and its text pointer still refers
    // to MenuNameBuffer, so the item keeps its name.
    SetMenuItemInfo_Wrap(item->ParentMenu, static_cast<UINT>(item->Position), TRUE, &info);
    RedrawBar();
    return 0;
}

// A Windows accelerator table cannot be extended, so a larger one is built from the old entries
// plus the new one. Earlier bindings are copied unchanged, and one item can therefore have several
// keys.
int BindMenuItemKeyW(const wchar_t* name, int id, int key, int ctrl, int alt, int shift)
{
    WinAPI_EnsureLoaded();
    MENU_ITEM_RECORD* item = MenuState.InUse ? Menu_FindItem(name, id) : nullptr;
    if (item == nullptr) return -1;
    if (!MenuState.KeyTableInUse) {
        SetMenuKeyBindingsInUse(1);
        // SetMenuKeyBindingsInUse refuses to switch on during shutdown, so the flag is read again
        // instead of assuming success.
        if (!MenuState.KeyTableInUse) return -1;
    }
    // With a null destination the call returns the number of entries, which gives the size of the
    // new array.
    int old = MenuState.KeyTable != nullptr ? CopyAcceleratorTable_Wrap(MenuState.KeyTable, nullptr, 0) : 0;
    if (old < 0) old = 0;
    int count = old + 1;
    ACCEL* entries = static_cast<ACCEL*>(Memory_Alloc(sizeof(ACCEL) * static_cast<size_t>(count), HV_HERE));
    if (entries == nullptr) return -1;
    if (old > 0) CopyAcceleratorTable_Wrap(MenuState.KeyTable, entries, old);
    ACCEL& entry = entries[count - 1];
    // FVIRTKEY makes Windows read the key as a virtual-key code, and the Ctrl, Alt and Shift flags
    // take effect only together with it.
    entry.fVirt = static_cast<BYTE>(FVIRTKEY | FNOINVERT | (ctrl ? FCONTROL : 0) | (alt ? FALT : 0) |
                                    (shift ? FSHIFT : 0));
    entry.key = static_cast<WORD>(Input_ConvertDikToVirtualKey(key));
    // The key sends the item's own ID, so it arrives as the same command as a choice with the
    // mouse.
    entry.cmd = item->Id;
    HACCEL table = CreateAcceleratorTable_Wrap(entries, count);
    Memory_Free(entries);
    if (table == nullptr) return -1;
    // The old table goes only once the new one exists, so a failure above leaves the existing
    // bindings working.
    Menu_DestroyKeyTable();
    MenuState.KeyTable = table;
    return 0;
}

// Returns 1 and removes the selection when the item has been chosen, so one choice is reported by
// one poll. A non-null name replaces the given ID.
int PollMenuItemSelectionW(const wchar_t* name, int id)
{
    if (!MenuState.InUse) return -1;
    if (name != nullptr) id = FindMenuItemIdW(name);
    for (int i = 0; i < MenuState.SelectedCount; i++) {
        if (MenuState.Selected[i] != id) continue;
        // Closes the gap and keeps the order of the rest. With 5, 7, 9 waiting, polling 7 moves 3
        // - 1 - 1 = 1 entry and leaves 5, 9.
        memmove(&MenuState.Selected[i], &MenuState.Selected[i + 1],
                sizeof(MenuState.Selected[0]) * static_cast<size_t>(MenuState.SelectedCount - i - 1));
        MenuState.SelectedCount--;
        return 1;
    }
    return 0;
}

// If several items share the name, the ID of the first in the table is returned. The -1 passed to
// the search has no effect, since the name is not null here.
int FindMenuItemIdW(const wchar_t* name)
{
    if (!MenuState.InUse || name == nullptr) return -1;
    MENU_ITEM_RECORD* item = Menu_FindItem(name, -1);
    return item != nullptr ? item->Id : -1;
}

// The table only tells where the item is; the text itself is read from Windows. The buffer must
// hold MENU_NAME_UNITS units, the most that Menu_QueryItemInfo can leave in MenuNameBuffer.
int CopyMenuItemNameW(int id, wchar_t* buffer)
{
    WinAPI_EnsureLoaded();
    MENU_ITEM_RECORD* item = MenuState.InUse ? Menu_FindItem(nullptr, id) : nullptr;
    if (item == nullptr || buffer == nullptr) return -1;
    MENUITEMINFOW info;
    if (Menu_QueryItemInfo(item->ParentMenu, item->Position, &info) != 0) return -1;
    wcscpy(buffer, MenuNameBuffer);
    return 0;
}

// Converted into at most MENU_ITEM_NAME_BYTES, enough for 127 units in any narrow code.
int CopyMenuItemName(int id, char* buffer)
{
    wchar_t name[MENU_NAME_UNITS];
    if (buffer == nullptr || CopyMenuItemNameW(id, name) != 0) return -1;
    buffer[0] = 0;
    CharCode_ConvertString(name, -1, CharCode_GetWCharCode(), buffer, MENU_ITEM_NAME_BYTES, CharCode_GetCharCode());
    return 0;
}

int IsAnyMenuItemSelected()
{
    return MenuState.SelectedCount != 0 ? 1 : 0;
}

int ClearMenuItemSelections()
{
    MenuState.SelectedCount = 0;
    return 0;
}

// Starting or stopping empties both the item table and the selection queue. Asking for the state
// already in force returns early and keeps them.
int SetMenuInUse(int flag)
{
    WinAPI_EnsureLoaded();
    // Reduced to 0 or 1 so that the comparison with InUse works for any non-zero flag.
    flag = flag != 0 ? 1 : 0;
    if (flag == MenuState.InUse) return 0;
    if (flag == 0) {
        // This must come before InUse is cleared, because the hiding inside it does nothing once
        // menus are out of use.
        DestroyRoot();
        MenuState.InUse = 0;
    } else {
        if (MenuState.RootMenu == nullptr) {
            MenuState.RootMenu = WinAPI.CreateMenu();
            if (MenuState.RootMenu == nullptr) return -1;
        }
        // InUse and LastShown are set before the call below: it returns at once without the first
        // and compares the wanted state with the second.
        MenuState.InUse = 1;
        MenuState.LastShown = 0;
        SetMenuBarVisible(1);
    }
    MenuState.SelectedCount = 0;
    MenuState.ItemCount = 0;
    return 0;
}

int IsMenuInUse()
{
    return MenuState.InUse;
}

// Replaces the root with an empty menu, which also discards all submenus. The new root is created
// first, so a failure keeps the old menu intact.
int ClearMenuItems()
{
    WinAPI_EnsureLoaded();
    if (!MenuState.InUse) return -1;
    HMENU fresh = WinAPI.CreateMenu();
    if (fresh == nullptr) return -1;
    // Saved because hiding the bar below changes Hidden.
    int visible = IsMenuBarVisible();
    HWND window = WindowState.MainWindow;
    if (MenuState.RootMenu != nullptr) {
        SetMenuBarVisible(0);
        // The bar may be attached without being shown here, and then hiding it returns early and
        // leaves it on the window. It has to be detached before the menu is destroyed.
        if (IsExclusiveFullScreen() && MenuState.Attached) {
            WinAPI.SetMenu(window, nullptr);
            MenuState.Attached = 0;
        }
        WinAPI.DestroyMenu(MenuState.RootMenu);
    }
    MenuState.RootMenu = fresh;
    SetMenuBarVisible(visible);
    if (IsExclusiveFullScreen() && !MenuState.Attached && MenuState.LastShown) {
        WinAPI.SetMenu(window, fresh);
        MenuState.Attached = 1;
    }
    MenuState.SelectedCount = 0;
    MenuState.ItemCount = 0;
    return 0;
}

// The resource is loaded before anything is changed, so a missing one leaves the present menu in
// place. Only the low 16 bits of the number are used.
int ReadMenuResource(int resourceId)
{
    WinAPI_EnsureLoaded();
    HMENU menu = LoadMenu_Wrap(Window_GetResourceModule(), MAKEINTRESOURCEW(resourceId & 0xFFFF));
    if (menu == nullptr) return -1;
    if (SetMenuInUse(1) != 0) {
        // Until it is stored as the root, the loaded menu belongs to this function and must be
        // freed on failure.
        WinAPI.DestroyMenu(menu);
        return -1;
    }
    // By now a root exists even if menus have just been switched on, and it gives way to the
    // loaded one.
    if (MenuState.RootMenu != nullptr) {
        SetMenuBarVisible(0);
        WinAPI.DestroyMenu(MenuState.RootMenu);
    }
    MenuState.RootMenu = menu;
    // Both notes refer to the old menu; resetting them makes the next call attach the new one.
    MenuState.LastShown = 0;
    MenuState.Attached = 0;
    SetMenuBarVisible(1);
    RebuildFromRoot();
    return 0;
}

// Takes the menu from the module of the running process and keeps the previous visibility, whereas
// ReadMenuResource always shows the bar. A resource ID of -1 removes the menu and leaves the ID
// handler as it was.
int ReadMenuResourceWithHandler(int resourceId, MENU_ID_HANDLER handler)
{
    WinAPI_EnsureLoaded();
    // Read before DestroyRoot, which sets Hidden.
    int visible = IsMenuBarVisible();
    DestroyRoot();
    MenuState.Attached = 0;
    if (resourceId == -1) {
        MenuState.InUse = 0;
    } else {
        HMENU menu = LoadMenu_Wrap(GetModuleHandle_Wrap(nullptr), MAKEINTRESOURCEW(resourceId & 0xFFFF));
        if (menu == nullptr) return -1;
        MenuState.RootMenu = menu;
        MenuState.InUse = 1;
        MenuState.LastShown = 0;
        SetMenuBarVisible(visible);
        MenuState.IdHandler = handler;
    }
    RebuildFromRoot();
    return 0;
}

int SetMenuSelectionHandler(MENU_NAME_HANDLER handler)
{
    MenuState.NameHandler = handler;
    return 0;
}

// Central switch for attaching and detaching the bar. Other functions also call it with an
// unchanged flag or after changing the root, because the result depends on the window mode and
// pointer as well as on the flag.
int SetMenuBarVisible(int flag)
{
    WinAPI_EnsureLoaded();
    if (!MenuState.InUse) return 0;
    // The wish is stored even when there is no window yet, and Menu_GetWindowCreationMenu takes it
    // into account later.
    MenuState.Hidden = flag == 0 ? 1 : 0;
    HWND window = WindowState.MainWindow;
    if (window == nullptr) return 0;
    int shown = Menu_ShouldBeShown();
    if (shown == MenuState.LastShown) return 0;
    // Attached is checked separately from the shown state, since Window_UpdateFullScreenMenu may
    // already have put the menu on the window.
    if (shown && !MenuState.Attached) {
        WinAPI.SetMenu(window, MenuState.RootMenu);
        MenuState.Attached = 1;
    } else if (!shown && MenuState.Attached) {
        WinAPI.SetMenu(window, nullptr);
        MenuState.Attached = 0;
    }
    if (IsWindowMode() || IsFullScreenModeZero()) Window_ApplyWindowStyle(0);
    WinAPI.UpdateWindow(window);
    MenuState.LastShown = shown;
    return 0;
}

int IsMenuBarVisible()
{
    return MenuState.Hidden ? 0 : 1;
}

// Auto-hide is the opposite of AlwaysShown. Only the setting changes here; it counts the next time
// Menu_ShouldBeShown is asked.
int SetMenuFullScreenAutoHide(int flag)
{
    MenuState.AlwaysShown = flag == 0 ? 1 : 0;
    return 0;
}

// Switching off destroys the table and with it all bindings. Switching on creates no table; the
// first BindMenuItemKeyW does that.
int SetMenuKeyBindingsInUse(int flag)
{
    WinAPI_EnsureLoaded();
    if (WindowState.CloseState == WINDOW_CLOSE_SHUTDOWN) flag = 0;
    MenuState.KeyTableInUse = flag != 0 ? 1 : 0;
    if (!MenuState.KeyTableInUse) Menu_DestroyKeyTable();
    return 0;
}

// ---- Narrow and length forms: names converted to UTF-16, then the W bodies.

#define HV_MENU_TEXT(var, text, length) \
    APP_TEXT_W var; \
    if (var.Convert(text, length) != 0) return -1

int PlaceMenuItem(int placement, const char* itemName, int itemId, int separator, const char* newName, int newId)
{
    return PlaceMenuItemLen(placement, itemName, APP_TEXT_TO_TERMINATOR, itemId, separator, newName,
                            APP_TEXT_TO_TERMINATOR, newId);
}

// Both texts are converted before the menu is touched, so a failed conversion returns -1 without a
// change. The converted strings live in local objects, which last until the W call has returned.
int PlaceMenuItemLen(int placement, const char* itemName, size_t itemNameLength, int itemId, int separator,
                     const char* newName, size_t newNameLength, int newId)
{
    HV_MENU_TEXT(item, itemName, itemNameLength);
    HV_MENU_TEXT(name, newName, newNameLength);
    return PlaceMenuItemW(placement, item.Text, itemId, separator, name.Text, newId);
}

int AppendMenuItemById(int parentId, const char* newName, int newId)
{
    return AppendMenuItemByIdLen(parentId, newName, APP_TEXT_TO_TERMINATOR, newId);
}

int AppendMenuItemByIdLen(int parentId, const char* newName, size_t newNameLength, int newId)
{
    HV_MENU_TEXT(name, newName, newNameLength);
    return AppendMenuItemByIdW(parentId, name.Text, newId);
}

int AppendMenuItemByIdW(int parentId, const wchar_t* newName, int newId)
{
    // The null name makes PlaceMenuItemW go by the parent ID; MENU_BAR_ID as parent appends to the
    // bar itself.
    return PlaceMenuItemW(0, nullptr, parentId, 0, newName, newId);
}

int AppendMenuItemByName(const char* parentName, const char* newName)
{
    return AppendMenuItemByNameLen(parentName, APP_TEXT_TO_TERMINATOR, newName, APP_TEXT_TO_TERMINATOR);
}

int AppendMenuItemByNameLen(const char* parentName, size_t parentNameLength, const char* newName,
                            size_t newNameLength)
{
    HV_MENU_TEXT(parent, parentName, parentNameLength);
    HV_MENU_TEXT(name, newName, newNameLength);
    return AppendMenuItemByNameW(parent.Text, name.Text);
}

int AppendMenuItemByNameW(const wchar_t* parentName, const wchar_t* newName)
{
    // The -1 at the end lets PlaceMenuItemW choose a free ID. A null parent name becomes
    // MENU_BAR_ID and so means the bar.
    return PlaceMenuItemW(0, parentName, ByNameId(parentName), 0, newName, -1);
}

int AppendMenuSeparatorById(int parentId)
{
    return PlaceMenuItemW(0, nullptr, parentId, 1, nullptr, -1);
}

int AppendMenuSeparatorByName(const char* parentName)
{
    return AppendMenuSeparatorByNameLen(parentName, APP_TEXT_TO_TERMINATOR);
}

int AppendMenuSeparatorByNameLen(const char* parentName, size_t parentNameLength)
{
    HV_MENU_TEXT(parent, parentName, parentNameLength);
    return AppendMenuSeparatorByNameW(parent.Text);
}

int AppendMenuSeparatorByNameW(const wchar_t* parentName)
{
    return PlaceMenuItemW(0, parentName, ByNameId(parentName), 1, nullptr, -1);
}

int InsertMenuItemBeforeId(int itemId, const char* newName, int newId)
{
    HV_MENU_TEXT(name, newName, APP_TEXT_TO_TERMINATOR);
    // The name of the existing item is null, so only itemId selects the place. An unknown ID puts
    // the new entry at the end of the bar.
    return PlaceMenuItemW(1, nullptr, itemId, 0, name.Text, newId);
}

int InsertMenuItemBeforeName(const char* itemName, const char* newName)
{
    return InsertMenuItemBeforeNameLen(itemName, APP_TEXT_TO_TERMINATOR, newName, APP_TEXT_TO_TERMINATOR);
}

int InsertMenuItemBeforeNameLen(const char* itemName, size_t itemNameLength, const char* newName,
                                size_t newNameLength)
{
    HV_MENU_TEXT(item, itemName, itemNameLength);
    HV_MENU_TEXT(name, newName, newNameLength);
    return InsertMenuItemBeforeNameW(item.Text, name.Text);
}

int InsertMenuItemBeforeNameW(const wchar_t* itemName, const wchar_t* newName)
{
    return PlaceMenuItemW(1, itemName, ByNameId(itemName), 0, newName, -1);
}

int InsertMenuSeparatorBeforeId(int itemId)
{
    return PlaceMenuItemW(1, nullptr, itemId, 1, nullptr, -1);
}

int InsertMenuSeparatorBeforeName(const char* itemName)
{
    return InsertMenuSeparatorBeforeNameLen(itemName, APP_TEXT_TO_TERMINATOR);
}

int InsertMenuSeparatorBeforeNameLen(const char* itemName, size_t itemNameLength)
{
    HV_MENU_TEXT(item, itemName, itemNameLength);
    return InsertMenuSeparatorBeforeNameW(item.Text);
}

int InsertMenuSeparatorBeforeNameW(const wchar_t* itemName)
{
    return PlaceMenuItemW(1, itemName, ByNameId(itemName), 1, nullptr, -1);
}

// The general, by-ID and by-name forms of an operation on one existing item,
// with its extra arguments; by-name forms pass the ID given as byNameId.
#define HV_MENU_ITEM_FORMS(Name, byNameId, Params, Args)                                   \
    int Name(const char* name, int id HV_UNPACK Params)                                    \
    {                                                                                      \
        return Name##Len(name, APP_TEXT_TO_TERMINATOR, id HV_UNPACK Args);                 \
    }                                                                                      \
    int Name##Len(const char* name, size_t nameLength, int id HV_UNPACK Params)            \
    {                                                                                      \
        HV_MENU_TEXT(wide, name, nameLength);                                              \
        return Name##W(wide.Text, id HV_UNPACK Args);                                      \
    }                                                                                      \
    int Name##ById(int id HV_UNPACK Params)                                                \
    {                                                                                      \
        return Name##W(nullptr, id HV_UNPACK Args);                                        \
    }                                                                                      \
    int Name##ByName(const char* name HV_UNPACK Params)                                    \
    {                                                                                      \
        return Name##ByNameLen(name, APP_TEXT_TO_TERMINATOR HV_UNPACK Args);               \
    }                                                                                      \
    int Name##ByNameLen(const char* name, size_t nameLength HV_UNPACK Params)              \
    {                                                                                      \
        HV_MENU_TEXT(wide, name, nameLength);                                              \
        return Name##W(wide.Text, byNameId HV_UNPACK Args);                                \
    }                                                                                      \
    int Name##ByNameW(const wchar_t* name HV_UNPACK Params)                                \
    {                                                                                      \
        return Name##W(name, byNameId HV_UNPACK Args);                                     \
    }

// Removes the parentheses around an argument list. The lists begin with their own comma, so (, int
// flag) adds a second parameter while () adds nothing and leaves no stray comma.
#define HV_UNPACK(...) __VA_ARGS__
// Each use defines six forwarding functions around a W body written above. The second argument is
// the ID for by-name forms, which the W body consults only if it receives a null name.
HV_MENU_ITEM_FORMS(RemoveMenuItem, -1, (), ())
HV_MENU_ITEM_FORMS(ChangeMenuItemEnabled, -1, (, int flag), (, flag))
HV_MENU_ITEM_FORMS(ChangeMenuItemMark, -1, (, int mark), (, mark))
HV_MENU_ITEM_FORMS(BindMenuItemKey, 0, (, int key, int ctrl, int alt, int shift), (, key, ctrl, alt, shift))
HV_MENU_ITEM_FORMS(PollMenuItemSelection, -1, (), ())
#undef HV_UNPACK
#undef HV_MENU_ITEM_FORMS

int FindMenuItemId(const char* name)
{
    return FindMenuItemIdLen(name, APP_TEXT_TO_TERMINATOR);
}

int FindMenuItemIdLen(const char* name, size_t nameLength)
{
    HV_MENU_TEXT(wide, name, nameLength);
    return FindMenuItemIdW(wide.Text);
}

int FindMenuItemIdByName(const char* name)
{
    return FindMenuItemId(name);
}

#undef HV_MENU_TEXT

} // namespace Harvo
