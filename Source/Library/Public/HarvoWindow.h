// Public functions: the main window's menu bar with keyboard accelerators, its
// tool bar, its shape and layered mode, program resources and the image shown
// while the application is inactive.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Harvo {

// ---- Menu bar. Items are addressed by name (when not null) or by ID.

// Bytes a menu item's name can take in the application's character code, terminator included.
constexpr int MENU_ITEM_NAME_BYTES = 384;

typedef void (*MENU_ID_HANDLER)(uint16_t id);
typedef void (*MENU_NAME_HANDLER)(const char* name, uint16_t id);

// Placement 0 appends under the named item (or the bar), 1 inserts in front of it; 0 / -1.
int PlaceMenuItem(int placement, const char* itemName, int itemId, int separator, const char* newName, int newId);
int PlaceMenuItemLen(int placement, const char* itemName, size_t itemNameLength, int itemId, int separator,
                     const char* newName, size_t newNameLength, int newId);
int PlaceMenuItemW(int placement, const wchar_t* itemName, int itemId, int separator, const wchar_t* newName,
                   int newId);
int AppendMenuItemById(int parentId, const char* newName, int newId);
int AppendMenuItemByIdLen(int parentId, const char* newName, size_t newNameLength, int newId);
int AppendMenuItemByIdW(int parentId, const wchar_t* newName, int newId);
int AppendMenuItemByName(const char* parentName, const char* newName);
int AppendMenuItemByNameLen(const char* parentName, size_t parentNameLength, const char* newName,
                            size_t newNameLength);
int AppendMenuItemByNameW(const wchar_t* parentName, const wchar_t* newName);
int AppendMenuSeparatorById(int parentId);
int AppendMenuSeparatorByName(const char* parentName);
int AppendMenuSeparatorByNameLen(const char* parentName, size_t parentNameLength);
int AppendMenuSeparatorByNameW(const wchar_t* parentName);
int InsertMenuItemBeforeId(int itemId, const char* newName, int newId);
int InsertMenuItemBeforeName(const char* itemName, const char* newName);
int InsertMenuItemBeforeNameLen(const char* itemName, size_t itemNameLength, const char* newName,
                                size_t newNameLength);
int InsertMenuItemBeforeNameW(const wchar_t* itemName, const wchar_t* newName);
int InsertMenuSeparatorBeforeId(int itemId);
int InsertMenuSeparatorBeforeName(const char* itemName);
int InsertMenuSeparatorBeforeNameLen(const char* itemName, size_t itemNameLength);
int InsertMenuSeparatorBeforeNameW(const wchar_t* itemName);

int RemoveMenuItem(const char* name, int id);
int RemoveMenuItemLen(const char* name, size_t nameLength, int id);
int RemoveMenuItemW(const wchar_t* name, int id);
int RemoveMenuItemById(int id);
int RemoveMenuItemByName(const char* name);
int RemoveMenuItemByNameLen(const char* name, size_t nameLength);
int RemoveMenuItemByNameW(const wchar_t* name);

// Flag 1 enables the item, anything else greys it.
int ChangeMenuItemEnabled(const char* name, int id, int flag);
int ChangeMenuItemEnabledLen(const char* name, size_t nameLength, int id, int flag);
int ChangeMenuItemEnabledW(const wchar_t* name, int id, int flag);
int ChangeMenuItemEnabledById(int id, int flag);
int ChangeMenuItemEnabledByName(const char* name, int flag);
int ChangeMenuItemEnabledByNameLen(const char* name, size_t nameLength, int flag);
int ChangeMenuItemEnabledByNameW(const wchar_t* name, int flag);

// Mark 0 none, 1 check mark, 2 radio mark.
int ChangeMenuItemMark(const char* name, int id, int mark);
int ChangeMenuItemMarkLen(const char* name, size_t nameLength, int id, int mark);
int ChangeMenuItemMarkW(const wchar_t* name, int id, int mark);
int ChangeMenuItemMarkById(int id, int mark);
int ChangeMenuItemMarkByName(const char* name, int mark);
int ChangeMenuItemMarkByNameLen(const char* name, size_t nameLength, int mark);
int ChangeMenuItemMarkByNameW(const wchar_t* name, int mark);

// Binds a library key code with modifier flags to the item's ID.
int BindMenuItemKey(const char* name, int id, int key, int ctrl, int alt, int shift);
int BindMenuItemKeyLen(const char* name, size_t nameLength, int id, int key, int ctrl, int alt, int shift);
int BindMenuItemKeyW(const wchar_t* name, int id, int key, int ctrl, int alt, int shift);
int BindMenuItemKeyById(int id, int key, int ctrl, int alt, int shift);
int BindMenuItemKeyByName(const char* name, int key, int ctrl, int alt, int shift);
int BindMenuItemKeyByNameLen(const char* name, size_t nameLength, int key, int ctrl, int alt, int shift);
int BindMenuItemKeyByNameW(const wchar_t* name, int key, int ctrl, int alt, int shift);

// 1 once per choice of the item, 0 when it was not chosen, -1 without a menu.
int PollMenuItemSelection(const char* name, int id);
int PollMenuItemSelectionLen(const char* name, size_t nameLength, int id);
int PollMenuItemSelectionW(const wchar_t* name, int id);
int PollMenuItemSelectionById(int id);
int PollMenuItemSelectionByName(const char* name);
int PollMenuItemSelectionByNameLen(const char* name, size_t nameLength);
int PollMenuItemSelectionByNameW(const wchar_t* name);

// The ID of the named item, or -1.
int FindMenuItemId(const char* name);
int FindMenuItemIdLen(const char* name, size_t nameLength);
int FindMenuItemIdW(const wchar_t* name);
int FindMenuItemIdByName(const char* name);

// The item's text; the buffer holds MENU_ITEM_NAME_BYTES bytes (128 units for the W form); 0 / -1.
int CopyMenuItemName(int id, char* buffer);
int CopyMenuItemNameW(int id, wchar_t* buffer);
int IsAnyMenuItemSelected();
int ClearMenuItemSelections();
int SetMenuInUse(int flag);
int IsMenuInUse();
// Replaces the bar by an empty one; key bindings and handlers stay.
int ClearMenuItems();
int ReadMenuResource(int resourceId);
// Resource ID -1 removes the menu.
int ReadMenuResourceWithHandler(int resourceId, MENU_ID_HANDLER handler);
int SetMenuSelectionHandler(MENU_NAME_HANDLER handler);
int SetMenuBarVisible(int flag);
int IsMenuBarVisible();
// Flag 0 keeps the bar shown in exclusive full screen too.
int SetMenuFullScreenAutoHide(int flag);
int SetMenuKeyBindingsInUse(int flag);

// ---- Tool bar.

// Creates the tool bar or gives it a new strip bitmap (file, else resource);
// a null name with a negative resource ID removes it; 0 / -1.
int ConfigureToolbar(const char* bitmapName, int imageCount, int resourceId);
int ConfigureToolbarLen(const char* bitmapName, size_t bitmapNameLength, int imageCount, int resourceId);
int ConfigureToolbarW(const wchar_t* bitmapName, int imageCount, int resourceId);
// Type 0 push, 1 check, 2 group, 3 separator; state 0 up, 1 down, 2 disabled, 3 disabled and down.
int AppendToolbarButton(int type, int state, int imageIndex, int id);
int AppendToolbarSeparator();
int RemoveAllToolbarButtons();
// Push button: 1 once per click (or while held down by state 1); check or group button: 1 while down.
int PollToolbarButton(int id);
int ChangeToolbarButtonState(int id, int state);

// ---- Window shape and layered window.

// The window is cut to the non-zero pixels of the bitmap; a null name removes the shape.
int SetWindowShapeFromFile(const char* fileName);
int SetWindowShapeFromFileLen(const char* fileName, size_t fileNameLength);
int SetWindowShapeFromFileW(const wchar_t* fileName);
// The window is cut to the pixels of the draw screen that differ from the transparent colour.
int SetWindowShapeFromScreen();
int HasWindowShape();
int UseLayeredWindowColorKey(int flag);
int UseLayeredWindowAlpha(int flag);
int SetLayeredWindowClickThrough(int flag);

// ---- Program resources and the inactive-window image.

// Name and type may be integer identifiers (pointer values up to 0xFFFF); 0 / -1.
int LocateProgramResource(const char* name, const char* type, void** data, size_t* size);
int LocateProgramResourceLen(const char* name, size_t nameLength, const char* type, size_t typeLength, void** data,
                             size_t* size);
int SetInactiveImageFromFile(const char* fileName);
int SetInactiveImageFromFileLen(const char* fileName, size_t fileNameLength);
int SetInactiveImageFromFileW(const wchar_t* fileName);
int SetInactiveImageFromMemory(const void* image, size_t size);

} // namespace Harvo
