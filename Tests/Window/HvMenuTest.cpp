// Menus: the item table follows the live Windows menu through appends,
// inserts and removals; chosen items are queued once each; marks, greying and
// key bindings reach Windows; the bar follows the main window.
#include <gtest/gtest.h>

#include "HvChar.h"
#include "HvGraphics.h"
#include "HvASyncLoad.h"
#include "HvChar.h"
#include "HvGraphics.h"
#include "HvInput.h"
#include "HvWindow.h"
#include "Harvo.h"
#include "HvMenu.h"
#include "HvTestLibrary.h"
#include "HvWinAPI.h"
#include "HvWindow.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace Harvo;

namespace {

// A library ended by an earlier test leaves its window state behind.
void ForgetEndedWindow()
{
    // Clears the handle only when its window no longer exists, so a live main window is kept. The
    // close state must read as running as well, because appending a menu item fails in other
    // states.
    if (WindowState.MainWindow != nullptr && !IsWindow(WindowState.MainWindow)) WindowState.MainWindow = nullptr;
    WindowState.CloseState = WINDOW_CLOSE_RUNNING;
}

// Brings the global menu state back to its start: no menu, no key bindings, no handlers and a bar
// that is neither hidden nor forced. The fixtures call it before and after a test, because
// MenuState outlives them.
void ResetMenu()
{
    SetMenuInUse(0);
    SetMenuKeyBindingsInUse(0);
    SetMenuSelectionHandler(nullptr);
    MenuState.IdHandler = nullptr;
    MenuState.Hidden = 0;
    MenuState.AlwaysShown = 0;
    MenuState.FullScreenMenuShown = 0;
}

class MenuTest : public testing::Test {
protected:
    void SetUp() override
    {
        WinAPI_EnsureLoaded();
        ForgetEndedWindow();
        ResetMenu();
    }
    void TearDown() override { ResetMenu(); }

    // File(1){Open(10), Save(11)}, Edit(2){Copy(20)}.
    void BuildTree()
    {
        // No call switches the menu on first: the first item placed creates the bar. Open and Save
        // then go under the item with id 1, which makes File a submenu.
        ASSERT_EQ(PlaceMenuItemW(0, nullptr, MENU_BAR_ID, 0, L"File", 1), 0);
        ASSERT_EQ(AppendMenuItemByIdW(1, L"Open", 10), 0);
        ASSERT_EQ(AppendMenuItemByIdW(1, L"Save", 11), 0);
        ASSERT_EQ(PlaceMenuItemW(0, nullptr, MENU_BAR_ID, 0, L"Edit", 2), 0);
        ASSERT_EQ(AppendMenuItemByIdW(2, L"Copy", 20), 0);
    }
};

struct TABLE_ENTRY {
    std::wstring Name;
    // Counted within the item's own parent menu, so File and Open can both be 0.
    int Position;
    int Id;
    bool OnBar;
};

// Takes a snapshot of the item table in its own order, with the parent reduced to whether it is
// the bar. Menu handles differ from run to run and could not be written into an expected list.
std::vector<TABLE_ENTRY> Table()
{
    std::vector<TABLE_ENTRY> entries;
    for (int i = 0; i < MenuState.ItemCount; i++) {
        const MENU_ITEM_RECORD& item = MenuState.Items[i];
        entries.push_back({item.Name, item.Position, item.Id, item.ParentMenu == MenuState.RootMenu});
    }
    return entries;
}

// Compares the table with the expected entries, then asks Windows for the text at the recorded
// parent and position. A position that was not moved along after an insert or a removal names the
// wrong live entry. Items are looked up by name, so the names in one list must differ.
void ExpectTable(const std::vector<TABLE_ENTRY>& expected)
{
    std::vector<TABLE_ENTRY> got = Table();
    // Stops here when the sizes differ, because the loop indexes both lists.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); i++) {
        EXPECT_EQ(got[i].Name, expected[i].Name) << i;
        EXPECT_EQ(got[i].Position, expected[i].Position) << expected[i].Name;
        EXPECT_EQ(got[i].Id, expected[i].Id) << expected[i].Name;
        EXPECT_EQ(got[i].OnBar, expected[i].OnBar) << expected[i].Name;
        MENU_ITEM_RECORD* item = Menu_FindItem(expected[i].Name.c_str(), -1);
        ASSERT_NE(item, nullptr);
        wchar_t live[64] = {};
        GetMenuStringW(item->ParentMenu, item->Position, live, 64, MF_BYPOSITION);
        EXPECT_EQ(std::wstring(live), expected[i].Name) << "the table's position names the live entry";
    }
}

TEST_F(MenuTest, TableFollowsAppendsInsertsAndRemovals)
{
    BuildTree();
    ExpectTable({{L"File", 0, 1, true}, {L"Open", 0, 10, false}, {L"Save", 1, 11, false}, {L"Edit", 1, 2, true},
                 {L"Copy", 0, 20, false}});

    ASSERT_EQ(AppendMenuItemByNameW(L"Edit", L"Paste"), 0);
    MENU_ITEM_RECORD* paste = Menu_FindItem(L"Paste", -1);
    ASSERT_NE(paste, nullptr);
    // The name given to the append call is that of the parent, so Paste joins Copy under Edit.
    EXPECT_EQ(paste->ParentMenu, Menu_FindItem(L"Copy", -1)->ParentMenu);
    EXPECT_EQ(paste->Position, 1);
    ASSERT_EQ(RemoveMenuItemByNameW(L"Paste"), 0);

    // A separator has no entry in the table but takes a place in the live menu, so Open moves from
    // 0 to 1.
    ASSERT_EQ(InsertMenuSeparatorBeforeId(10), 0);
    ASSERT_EQ(InsertMenuItemBeforeNameW(L"Save", L"New"), 0);
    // The insert by name passes no id, so the one assigned has to be looked up.
    int newId = FindMenuItemIdW(L"New");
    ExpectTable({{L"File", 0, 1, true}, {L"Open", 1, 10, false}, {L"New", 2, newId, false}, {L"Save", 3, 11, false},
                 {L"Edit", 1, 2, true}, {L"Copy", 0, 20, false}});

    // Removing a submenu takes its items out of the table too, and Edit moves up from 1 to 0.
    ASSERT_EQ(RemoveMenuItemById(1), 0);
    ExpectTable({{L"Edit", 0, 2, true}, {L"Copy", 0, 20, false}});
    EXPECT_EQ(GetMenuItemCount(MenuState.RootMenu), 1);
}

TEST_F(MenuTest, UnknownTargetsMeanTheBar)
{
    BuildTree();
    // An unknown id, a null name and an unknown insert position are no errors; the item goes to
    // the end of the bar.
    ASSERT_EQ(AppendMenuItemByIdW(999, L"Help", 30), 0);
    ASSERT_EQ(AppendMenuItemByNameW(nullptr, L"Tools"), 0);
    ASSERT_EQ(InsertMenuItemBeforeNameW(L"Nothing", L"Last"), 0);
    int count = GetMenuItemCount(MenuState.RootMenu);
    wchar_t text[16];
    const wchar_t* expected[] = {L"File", L"Edit", L"Help", L"Tools", L"Last"};
    ASSERT_EQ(count, 5);
    for (int i = 0; i < count; i++) {
        GetMenuStringW(MenuState.RootMenu, i, text, 16, MF_BYPOSITION);
        EXPECT_STREQ(text, expected[i]);
    }
    // A first argument of 2 is refused, even though the target id 1 exists.
    EXPECT_EQ(PlaceMenuItemW(2, nullptr, 1, 0, L"Bad", 40), -1);
}

TEST_F(MenuTest, AutomaticIdIsTheSmallestFreeFromTheCount)
{
    // The search for an id starts at the number of items and goes up. Three items 0, 1 and 2 give
    // 3; items 3 and 4 give 2, which is free; items 1, 2 and 3 start at 3, which is taken, and
    // give 4.
    struct CASE {
        std::vector<int> Ids;
        int Expected;
    } cases[] = {{{0, 1, 2}, 3}, {{3, 4}, 2}, {{}, 0}, {{1, 2, 3}, 4}};
    for (const CASE& c : cases) {
        // Each case needs an empty table, because the count of items is the starting point.
        ResetMenu();
        for (int id : c.Ids) ASSERT_EQ(PlaceMenuItemW(0, nullptr, MENU_BAR_ID, 0, L"x", id), 0);
        ASSERT_EQ(PlaceMenuItemW(0, nullptr, MENU_BAR_ID, 0, L"auto", -1), 0);
        EXPECT_EQ(FindMenuItemIdW(L"auto"), c.Expected);
    }
}

TEST_F(MenuTest, LongNamesAreCutTo127Units)
{
    std::wstring name(200, L'n');
    ASSERT_EQ(AppendMenuItemByIdW(-1, name.c_str(), 5), 0);
    // The stored name is cut but the one searched for is not, so the full name of 200 units no
    // longer matches.
    EXPECT_EQ(FindMenuItemIdW(name.c_str()), -1);
    EXPECT_EQ(FindMenuItemIdW(name.substr(0, 127).c_str()), 5);
    wchar_t copy[MENU_NAME_UNITS];
    ASSERT_EQ(CopyMenuItemNameW(5, copy), 0);
    EXPECT_EQ(std::wstring(copy), name.substr(0, 127));
}

TEST_F(MenuTest, HighIdsAddressTheLowWordExceptInTheLiveTree)
{
    BuildTree();
    // 65546 has 10 as its low word. Changing the enabled state uses that word alone, while removal
    // compares the whole id and fails. The next line shows that item 10 was still there.
    EXPECT_EQ(ChangeMenuItemEnabledById(65536 + 10, 1), 0);
    EXPECT_EQ(RemoveMenuItemById(65536 + 10), -1);
    EXPECT_EQ(RemoveMenuItemById(10), 0);
    EXPECT_EQ(Menu_FindItem(nullptr, 10), nullptr);
}

// The handlers capture nothing, so they leave their results in these vectors, which the tests
// clear before use.
std::vector<int> HandledIds;
std::vector<std::string> HandledNames;

TEST_F(MenuTest, ChoicesAreQueuedOnceAndHandlersAlwaysRun)
{
    BuildTree();
    HandledIds.clear();
    MenuState.IdHandler = [](uint16_t id) { HandledIds.push_back(id); };
    // The handler runs for each of the three commands, but an id that is already pending is not
    // queued again.
    for (int i = 0; i < 3; i++) Menu_OnCommand(10);
    EXPECT_EQ(HandledIds.size(), 3u);
    EXPECT_EQ(IsAnyMenuItemSelected(), 1);
    // Polling takes the choice out of the queue, so the second call finds nothing.
    EXPECT_EQ(PollMenuItemSelectionById(10), 1);
    EXPECT_EQ(PollMenuItemSelectionById(10), 0);
    // With a menu in use an unknown name gives 0, the same as an item that was not chosen.
    EXPECT_EQ(PollMenuItemSelectionByNameW(L"Nothing"), 0);

    // The queue is empty here, so these 64 ids fill it. Item 11 is the 65th: its handler still
    // runs, which makes 3 + 64 + 1 = 68 calls.
    for (int id = 100; id < 164; id++) Menu_OnCommand(id);
    Menu_OnCommand(11);
    ASSERT_EQ(HandledIds.size(), 68u);
    EXPECT_EQ(HandledIds.back(), 11);
    EXPECT_EQ(PollMenuItemSelectionById(11), 0) << "a 65th pending choice is lost";
    EXPECT_EQ(PollMenuItemSelectionById(100), 1);
    EXPECT_EQ(PollMenuItemSelectionById(101), 1);
    // After 100 and 101 have been taken out, 102 has moved to the front.
    EXPECT_EQ(MenuState.Selected[0], 102) << "later entries move down in order";
    EXPECT_EQ(ClearMenuItemSelections(), 0);
    EXPECT_EQ(IsAnyMenuItemSelected(), 0);
}

// A name of 127 units that takes three bytes each in UTF-8 reaches the handler whole.
TEST_F(MenuTest, NameHandlerGetsTheWholeNarrowName)
{
    std::wstring name(127, L'\x65E5');
    ASSERT_EQ(AppendMenuItemByIdW(-1, name.c_str(), 8), 0);
    HandledNames.clear();
    SetMenuSelectionHandler([](const char* text, uint16_t) { HandledNames.push_back(text); });
    Menu_OnCommand(8);
    ASSERT_EQ(HandledNames.size(), 1u);
    // With no target the conversion just returns the size needed, terminator included. It is asked
    // for the narrow code in effect; in UTF-8 the 127 characters need 381 bytes and one for the
    // terminator.
    int needed = CharCode_ConvertString(name.c_str(), -1, CHAR_CODE_UTF16LE, nullptr, 0, CharCode_GetCharCode());
    EXPECT_EQ(HandledNames[0].size() + 1, static_cast<size_t>(needed));
    EXPECT_LE(needed, MENU_ITEM_NAME_BYTES);
    char copy[MENU_ITEM_NAME_BYTES];
    EXPECT_EQ(CopyMenuItemName(8, copy), 0);
    EXPECT_EQ(HandledNames[0], copy);
}

// Reads the state and type flags that Windows holds for an item. It addresses the entry by the
// table's position, so a wrong position shows here as well. The id must exist, since the found
// item is used without a check.
UINT LiveState(int id, UINT* type)
{
    MENU_ITEM_RECORD* item = Menu_FindItem(nullptr, id);
    MENUITEMINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_STATE | MIIM_FTYPE;
    // TRUE makes the second argument a position instead of a command id.
    GetMenuItemInfoW(item->ParentMenu, item->Position, TRUE, &info);
    if (type != nullptr) *type = info.fType;
    return info.fState;
}

TEST_F(MenuTest, MarksAndGreyingReachTheMenu)
{
    BuildTree();
    // The order matters: 0 after 2 must remove the radio type along with the mark, or the plain
    // mark 1 that follows would still appear as a radio dot. 3 acts like 1.
    struct CASE {
        int Mark;
        bool Checked;
        bool Radio;
    } cases[] = {{2, true, true}, {0, false, false}, {1, true, false}, {3, true, false}, {0, false, false}};
    for (const CASE& c : cases) {
        EXPECT_EQ(ChangeMenuItemMarkById(10, c.Mark), 0);
        UINT type = 0;
        UINT state = LiveState(10, &type);
        EXPECT_EQ((state & MFS_CHECKED) != 0, c.Checked) << c.Mark;
        EXPECT_EQ((type & MFT_RADIOCHECK) != 0, c.Radio) << c.Mark;
    }
    wchar_t text[16];
    GetMenuStringW(Menu_FindItem(nullptr, 10)->ParentMenu, 0, text, 16, MF_BYPOSITION);
    EXPECT_STREQ(text, L"Open") << "the item keeps its text";

    // Here 2 greys an item and 1 enables it again.
    EXPECT_EQ(ChangeMenuItemEnabledById(11, 2), 0);
    EXPECT_NE(LiveState(11, nullptr) & MFS_GRAYED, 0u);
    EXPECT_EQ(ChangeMenuItemEnabledByNameW(L"Save", 1), 0);
    EXPECT_EQ(LiveState(11, nullptr) & MFS_GRAYED, 0u);
    EXPECT_EQ(ChangeMenuItemEnabledByNameW(L"Nothing", 1), -1);
}

TEST_F(MenuTest, KeyBindingsBuildTheAcceleratorTable)
{
    BuildTree();
    struct CASE {
        int Id;
        int Ctrl, Alt, Shift;
        // Expected accelerator flags: 0x03 is FVIRTKEY with FNOINVERT, to which Shift adds 0x04,
        // Ctrl 0x08 and Alt 0x10. Ctrl with Shift is therefore 0x0F and Alt alone 0x13.
        BYTE Virt;
    } cases[] = {{10, 1, 0, 1, 0x0F}, {11, 0, 1, 0, 0x13}, {20, 0, 0, 0, 0x03}};
    // The same key is bound three times, so just the modifiers tell the bindings apart.
    for (const CASE& c : cases) EXPECT_EQ(BindMenuItemKeyById(c.Id, 0x1E, c.Ctrl, c.Alt, c.Shift), 0);
    ASSERT_NE(MenuState.KeyTable, nullptr);
    ACCEL entries[8] = {};
    // The count of 3 shows that a later binding keeps the earlier ones in the table.
    ASSERT_EQ(CopyAcceleratorTableW(MenuState.KeyTable, entries, 8), 3);
    for (int i = 0; i < 3; i++) {
        // The mask drops bit 0x80, which is none of the key flags.
        EXPECT_EQ(entries[i].fVirt & 0x7F, cases[i].Virt) << i;
        EXPECT_EQ(entries[i].cmd, cases[i].Id) << i;
    }
    EXPECT_EQ(BindMenuItemKeyByNameW(L"Nothing", 0x1E, 0, 0, 0), -1);

    EXPECT_EQ(SetMenuKeyBindingsInUse(0), 0);
    EXPECT_EQ(MenuState.KeyTable, nullptr);
    WindowState.CloseState = WINDOW_CLOSE_SHUTDOWN;
    // Returns 0 although nothing is switched on, so the result does not tell whether bindings are
    // active. Binding a key in this state does fail.
    EXPECT_EQ(SetMenuKeyBindingsInUse(1), 0);
    EXPECT_EQ(MenuState.KeyTableInUse, 0) << "bindings stay off while the window is ending";
    EXPECT_EQ(BindMenuItemKeyById(10, 0x1E, 0, 0, 0), -1);
    WindowState.CloseState = WINDOW_CLOSE_RUNNING;
}

TEST_F(MenuTest, OperationsWithoutMenuFail)
{
    EXPECT_EQ(IsMenuInUse(), 0);
    EXPECT_EQ(RemoveMenuItemById(1), -1);
    EXPECT_EQ(ChangeMenuItemMarkById(1, 1), -1);
    // Without a menu, polling gives -1 instead of 0, so a caller can tell a missing menu from an
    // item that was not chosen.
    EXPECT_EQ(PollMenuItemSelectionById(1), -1);
    EXPECT_EQ(FindMenuItemIdW(L"File"), -1);
    EXPECT_EQ(ClearMenuItems(), -1);
    wchar_t name[MENU_NAME_UNITS];
    EXPECT_EQ(CopyMenuItemNameW(1, name), -1);
    // Once closing has been requested, an append no longer creates the bar on its own.
    WindowState.CloseState = WINDOW_CLOSE_REQUESTED;
    EXPECT_EQ(AppendMenuItemByIdW(-1, L"File", 1), -1);
    WindowState.CloseState = WINDOW_CLOSE_RUNNING;
    // Fills the table to its limit; the first append also creates the menu again.
    for (int i = 0; i < MENU_ITEM_MAX; i++) ASSERT_EQ(AppendMenuItemByIdW(-1, L"i", i), 0);
    EXPECT_EQ(AppendMenuItemByIdW(-1, L"full", 500), -1);
    EXPECT_EQ(AppendMenuSeparatorById(0), -1) << "a full table refuses separators too";
}

TEST_F(MenuTest, NarrowFormsAddressByConvertedNames)
{
    wchar_t probe[4] = {};
    // One letter and its terminator are two UTF-16 units, hence 4 bytes. Any other result means
    // that narrow names cannot be converted here, and the checks below would say nothing about
    // menus.
    if (CharCode_ConvertString("a", -1, CharCode_GetCharCode(), probe, sizeof(probe), CHAR_CODE_UTF16LE) != 4) {
        GTEST_SKIP() << "narrow-to-wide conversion not available";
    }
    ASSERT_EQ(AppendMenuItemByName(nullptr, "View"), 0);
    // The lengths limit both texts: the first finds View, the second stores Zoom in as Zoom.
    ASSERT_EQ(AppendMenuItemByNameLen("View", 4, "Zoom in", 4), 0);
    EXPECT_GE(FindMenuItemId("Zoom"), 0);
    EXPECT_EQ(FindMenuItemIdByName("Zoom in"), -1);
    EXPECT_EQ(RemoveMenuItemByName("Zoom"), 0);
    // The first four bytes of Viewer are View, so both calls must find the same item.
    EXPECT_EQ(FindMenuItemIdLen("Viewer", 4), FindMenuItemIdW(L"View"));
}

// Callback for EnumResourceNamesW. TRUE goes on past a resource that has a text name. For a
// numbered one the pointer itself is the number; it is stored through found, and FALSE ends the
// search.
BOOL CALLBACK TakeFirstMenu(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found)
{
    if (!IS_INTRESOURCE(name)) return TRUE;
    *reinterpret_cast<int*>(found) = static_cast<int>(reinterpret_cast<uintptr_t>(name));
    return FALSE;
}

// Counts items the way the table does: separators are left out, and a submenu counts once for
// itself plus its contents. Recursion follows the live menu, so the count does not depend on the
// table.
int CountLiveItems(HMENU menu)
{
    int count = 0;
    for (int i = 0; i < GetMenuItemCount(menu); i++) {
        MENUITEMINFOW info = {};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE | MIIM_SUBMENU;
        GetMenuItemInfoW(menu, i, TRUE, &info);
        if (info.fType & MFT_SEPARATOR) continue;
        count++;
        if (info.hSubMenu != nullptr) count += CountLiveItems(info.hSubMenu);
    }
    return count;
}

// The first numbered menu resource of a system module; -1 when none has one.
int FindSystemMenu(HMODULE* module)
{
    // The id tells whether something was found. The return value of the enumeration cannot,
    // because the callback ends a successful search with FALSE.
    int id = -1;
    for (const wchar_t* name : {L"shell32.dll", L"comctl32.dll", L"comdlg32.dll", L"user32.dll"}) {
        *module = LoadLibraryW(name);
        // A module that cannot be loaded is passed over. The one that is found stays loaded, since
        // the caller reads its menu.
        if (*module == nullptr) continue;
        EnumResourceNamesW(*module, MAKEINTRESOURCEW(4), TakeFirstMenu, reinterpret_cast<LONG_PTR>(&id));
        if (id >= 0) break;
    }
    return id;
}

TEST_F(MenuTest, ResourceMenusReplaceTheBar)
{
    HMODULE module = nullptr;
    int id = FindSystemMenu(&module);
    if (id < 0) GTEST_SKIP() << "no system module with menu resources";
    BuildTree();
    // Leaves a choice pending, to see whether it outlasts the change of menus.
    Menu_OnCommand(10);
    HMENU old = MenuState.RootMenu;
    SetResourceModule(module);
    EXPECT_EQ(ReadMenuResource(0x7FF3), -1);
    EXPECT_EQ(MenuState.RootMenu, old) << "a missing resource changes nothing";
    ASSERT_EQ(ReadMenuResource(id), 0);
    SetResourceModule(nullptr);
    EXPECT_NE(MenuState.RootMenu, old);
    // Replacing the menu also destroys the old handle, so a copy kept elsewhere is no longer
    // valid.
    EXPECT_FALSE(IsMenu(old));
    // A large resource can have more items than the table holds, so the count stops at
    // MENU_ITEM_MAX.
    EXPECT_EQ(MenuState.ItemCount, std::min(CountLiveItems(MenuState.RootMenu), MENU_ITEM_MAX));
    EXPECT_EQ(PollMenuItemSelectionById(10), 1) << "pending choices survive";

    // Here the old menu is dropped before the resource is looked up. After a failure there is no
    // bar, yet the menu still counts as in use; ReadMenuResource above kept the old one.
    EXPECT_EQ(ReadMenuResourceWithHandler(0x7FF3, nullptr), -1);
    EXPECT_EQ(MenuState.RootMenu, nullptr) << "the old menu is already gone";
    EXPECT_EQ(IsMenuInUse(), 1);
    // Id -1 reads nothing and switches the menu off, which counts as success.
    EXPECT_EQ(ReadMenuResourceWithHandler(-1, nullptr), 0);
    EXPECT_EQ(IsMenuInUse(), 0);
}

// Any switch-on value is "on": a second one while the menu is in use keeps
// its items and pending choices.
TEST_F(MenuTest, SwitchingOnAgainKeepsTheMenu)
{
    BuildTree();
    Menu_OnCommand(10);
    for (int flag : {1, 2, -1}) {
        SCOPED_TRACE(flag);
        EXPECT_EQ(SetMenuInUse(flag), 0);
        EXPECT_EQ(IsMenuInUse(), 1);
        EXPECT_EQ(FindMenuItemIdW(L"Save"), 11);
    }
    EXPECT_EQ(PollMenuItemSelectionById(10), 1);
}

// Runs menu tests on a real main window. The menu is reset before the library starts, so the
// window opens without a bar, and again before the library ends, while there is still a window to
// take the bar from.
class MenuOnWindow : public HarvoTest::StartedLibrary {
protected:
    void SetUp() override
    {
        ResetMenu();
        HarvoTest::StartedLibrary::SetUp();
    }
    void TearDown() override
    {
        ResetMenu();
        HarvoTest::StartedLibrary::TearDown();
    }
};

TEST_F(MenuOnWindow, BarFollowsVisibilityAndClearing)
{
    HWND window = WindowState.MainWindow;
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(AppendMenuItemByIdW(-1, L"Game", 1), 0);
    // Appending the first item puts the bar on the window at once, without a separate call.
    EXPECT_EQ(GetMenu(window), MenuState.RootMenu);
    // Hiding only detaches the bar. The menu itself lives on and is set again when the bar is
    // shown.
    EXPECT_EQ(SetMenuBarVisible(0), 0);
    EXPECT_EQ(GetMenu(window), nullptr);
    EXPECT_EQ(IsMenuBarVisible(), 0);
    EXPECT_EQ(SetMenuBarVisible(1), 0);
    EXPECT_EQ(GetMenu(window), MenuState.RootMenu);

    Menu_OnCommand(1);
    // Clearing drops items and pending choices but leaves an empty bar on the window. Switching
    // the menu off is what removes it.
    ASSERT_EQ(ClearMenuItems(), 0);
    EXPECT_EQ(GetMenu(window), MenuState.RootMenu);
    EXPECT_EQ(GetMenuItemCount(MenuState.RootMenu), 0);
    EXPECT_EQ(IsAnyMenuItemSelected(), 0);
    EXPECT_EQ(SetMenuInUse(0), 0);
    EXPECT_EQ(GetMenu(window), nullptr);
}

// Software rendering in exclusive full screen: the bar shows while the cursor is near the top.
TEST_F(MenuOnWindow, FullScreenBarFollowsTheCursor)
{
    HWND window = WindowState.MainWindow;
    ASSERT_EQ(AppendMenuItemByIdW(-1, L"Game", 1), 0);
    // Resolution mode 2 shows the screen 1:1 at the display's corner: positions are desktop positions.
    POINT origin = {0, 0};
    POINT at = {0, 0};
    // The test needs the real cursor and reads it back, because the system can refuse to move it
    // or hold it at another place.
    if (!SetCursorPos(origin.x + 20, origin.y + 100) || !GetCursorPos(&at) || at.y != origin.y + 100) {
        GTEST_SKIP() << "cursor cannot be moved onto the window";
    }
    // The state of full screen is written straight into the globals, so the display mode does not
    // change. The loop uses EXPECT, so the lines that restore the values run even after a failure.
    WindowState.Settings.WindowMode = 0;
    GraphicsState.FullScreenResolutionModeInEffect = 2;
    int hardware = GraphicsState.HardwareFlag;
    GraphicsState.HardwareFlag = 0;
    struct CASE {
        // The limit lies at 60: row 59 shows the bar, row 60 hides it. The cases alternate, so
        // both changes are seen.
        int Y;
        bool Shown;
    } cases[] = {{100, false}, {59, true}, {60, false}, {10, true}};
    for (const CASE& c : cases) {
        SetCursorPos(origin.x + 20, origin.y + c.Y);
        Window_UpdateFullScreenMenu();
        EXPECT_EQ(GetMenu(window) != nullptr, c.Shown) << c.Y;
    }
    GraphicsState.HardwareFlag = hardware;
    GraphicsState.FullScreenResolutionModeInEffect = 0;
    WindowState.Settings.WindowMode = 1;
}

// A menu set up before the window: the window starts with the bar shown or
// hidden as asked, and later switches reach it.
class MenuBeforeWindow : public HarvoTest::StartedLibrary {
protected:
    // Leaves out the base class's SetUp on purpose: the test has to build the menu first and then
    // starts and ends the library itself, once per round.
    void SetUp() override { ResetMenu(); }
    void TearDown() override { ResetMenu(); }
};

TEST_F(MenuBeforeWindow, TheWindowStartsWithTheBarAsAsked)
{
    for (int visible : {0, 1}) {
        SCOPED_TRACE(visible);
        WinAPI_EnsureLoaded();
        ForgetEndedWindow();
        ResetMenu();
        ASSERT_EQ(AppendMenuItemByIdW(-1, L"Game", 1), 0);
        // No window exists yet, so the wish is only recorded and has to be applied when the window
        // is created.
        SetMenuBarVisible(visible);
        StartedLibrary::SetUp();
        HWND window = WindowState.MainWindow;
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(GetMenu(window), visible ? MenuState.RootMenu : nullptr);
        // The opposite setting must now act on the live window at once.
        SetMenuBarVisible(!visible);
        EXPECT_EQ(GetMenu(window), visible ? nullptr : MenuState.RootMenu);
        // Ends the library so that the next round gets a new window; ForgetEndedWindow then clears
        // the old handle.
        StartedLibrary::TearDown();
    }
}

// Hardware rendering in exclusive full screen keeps the bar set on the window
// while it is not shown; a menu read in its place is the one set next.
TEST_F(MenuOnWindow, MenuReadInFullScreenIsTheOneSetOnTheWindow)
{
    // A menu resource with an item named Open and id 10, which is checked after reading. As a
    // constant it can be used in the lambdas without a capture, so they still convert to plain
    // function pointers.
    const int OWN_MENU = 301;
    const struct {
        const char* Name;
        int (*Read)();
    } cases[] = {
        {"ReadMenuResource", [] { return ReadMenuResource(OWN_MENU); }},
        {"ReadMenuResourceWithHandler", [] { return ReadMenuResourceWithHandler(OWN_MENU, nullptr); }},
    };
    HWND window = WindowState.MainWindow;
    int hardware = GraphicsState.HardwareFlag;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The menu with Game is the one to be replaced, so finding Open afterwards shows that the
        // new one was read.
        ASSERT_EQ(AppendMenuItemByIdW(-1, L"Game", 1), 0);
        WindowState.Settings.WindowMode = 0;
        GraphicsState.FullScreenResolutionModeInEffect = 2;
        GraphicsState.HardwareFlag = 1;
        SetMenuBarVisible(1);
        Window_UpdateFullScreenMenu();
        EXPECT_EQ(GetMenu(window), MenuState.RootMenu) << "set while not shown";
        EXPECT_EQ(c.Read(), 0);
        // The read has replaced RootMenu, so the update must set the new handle on the window and
        // not the one it set before.
        Window_UpdateFullScreenMenu();
        EXPECT_EQ(GetMenu(window), MenuState.RootMenu);
        EXPECT_EQ(FindMenuItemIdW(L"Open"), 10);
        GraphicsState.HardwareFlag = hardware;
        GraphicsState.FullScreenResolutionModeInEffect = 0;
        WindowState.Settings.WindowMode = 1;
        // Switched off at the end of a round, so the second function starts from a menu of its
        // own.
        SetMenuInUse(0);
    }
}

// Switching the window mode takes the bar off and puts it back as the menu
// records it: a hidden bar stays hidden, and hardware full screen sets the bar again.
TEST_F(MenuOnWindow, ModeSwitchesKeepTheBarAsRecorded)
{
    HWND window = WindowState.MainWindow;
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(AppendMenuItemByIdW(-1, L"Game", 1), 0);
    int hardware = GraphicsState.HardwareFlag;
    GraphicsState.FullScreenResolutionModeInEffect = 2;
    GraphicsState.HardwareFlag = 1;
    // Entering full screen takes the bar off. The update that follows sets it again because
    // hardware rendering is on.
    Window_SetWindowModeFlag(0);
    EXPECT_EQ(GetMenu(window), nullptr);
    Window_UpdateFullScreenMenu();
    EXPECT_EQ(GetMenu(window), MenuState.RootMenu) << "hardware full screen keeps the bar set";

    GraphicsState.FullScreenResolutionModeInEffect = 0;
    Window_SetWindowModeFlag(1);
    EXPECT_EQ(GetMenu(window), MenuState.RootMenu);
    ASSERT_EQ(SetMenuBarVisible(0), 0);
    // A full round trip with the bar hidden: going back to a window must follow the recorded wish
    // instead of putting the bar back.
    Window_SetWindowModeFlag(0);
    Window_SetWindowModeFlag(1);
    EXPECT_EQ(GetMenu(window), nullptr) << "a hidden bar stays hidden";
    ASSERT_EQ(SetMenuBarVisible(1), 0);
    EXPECT_EQ(GetMenu(window), MenuState.RootMenu);
    GraphicsState.HardwareFlag = hardware;
    WindowState.Settings.WindowMode = 1;
}

// Hardware rendering in exclusive full screen: the top 8 pixels hit the menu, so the bar can be reached.
TEST_F(MenuOnWindow, FullScreenTopStripHitsTheMenu)
{
    HWND window = WindowState.MainWindow;
    ASSERT_NE(window, nullptr);
    int hardware = GraphicsState.HardwareFlag;
    // Rows above 8, including negative ones, hit the menu, but just with hardware rendering in
    // full screen. The last two cases change one condition each and must not hit.
    struct CASE {
        int WindowMode;
        int Hardware;
        int Y;
        bool Menu;
    } cases[] = {{0, 1, 0, true}, {0, 1, 7, true}, {0, 1, -3, true}, {0, 1, 8, false},
                 {0, 0, 3, false}, {1, 1, 3, false}};
    for (const CASE& c : cases) {
        WindowState.Settings.WindowMode = c.WindowMode;
        GraphicsState.FullScreenResolutionModeInEffect = 2;
        GraphicsState.HardwareFlag = c.Hardware;
        // The message carries screen coordinates in 16-bit halves. Row -3 travels as 65533 and
        // must be read back as signed to fall into the strip.
        LRESULT hit = SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(20, c.Y));
        EXPECT_EQ(hit == HTMENU, c.Menu) << c.WindowMode << " " << c.Hardware << " " << c.Y;
    }
    GraphicsState.HardwareFlag = hardware;
    GraphicsState.FullScreenResolutionModeInEffect = 0;
    WindowState.Settings.WindowMode = 1;
}

} // namespace
