// Tool bar: a "ToolbarWindow32" child of the main window with one strip bitmap
// (from a file or a bitmap resource), push, check and group buttons and
// separators, and the polling of their state. Owns TOOLBAR_STATE; reads
// WindowState.
// Calls: HvBaseImageWin, HvResource, HvWinAPIWrap, HvWindow, HvWindowStyle,
// ../HvGraphics.
#include "../HvToolbar.h"

#include "../HvGraphics.h"
#include "../HvLog.h"
#include "../HvMemory.h"
#include "../HvResource.h"
#include "../HvWindow.h"
#include "Harvo.h"
#include "HvWinAPI.h"
#include "HvWinAPIWrap.h"

#include <cstring>

namespace Harvo {

namespace {

// Indexed by the type number that AppendToolbarButton has checked to lie between 0 and 3, so the
// order here must follow those numbers. Entry 3 is the separator.
const BYTE BUTTON_STYLES[4] = {TBSTYLE_BUTTON, TBSTYLE_CHECK, TBSTYLE_CHECKGROUP, TBSTYLE_SEP};
// State when added, by state (rows) for push buttons and separators, then check and group buttons.
const BYTE ADD_STATES[4][2] = {
    {TBSTATE_ENABLED, TBSTATE_ENABLED},
    {TBSTATE_ENABLED, TBSTATE_ENABLED | TBSTATE_CHECKED},
    {TBSTATE_INDETERMINATE, TBSTATE_INDETERMINATE},
    {TBSTATE_PRESSED, TBSTATE_CHECKED},
};

LRESULT SendToToolbar(UINT message, WPARAM first, LPARAM second)
{
    return SendMessage_Wrap(ToolbarState.Window, message, first, second);
}

int AddButton(int image, int command, BYTE state, BYTE style)
{
    TBBUTTON button;
    memset(&button, 0, sizeof(button));
    button.iBitmap = image;
    button.idCommand = command;
    button.fsState = state;
    button.fsStyle = style;
    SendToToolbar(TB_ADDBUTTONS, 1, reinterpret_cast<LPARAM>(&button));
    return 0;
}

void AppendRecord(int id, int image, int type, int state)
{
    // The capacity is not tested here: the callers compare ButtonCount with TOOLBAR_BUTTON_MAX
    // first. Records are appended in step with AddButton, so a record's index is also the button's
    // index in the control.
    TOOLBAR_BUTTON_RECORD& record = ToolbarState.Buttons[ToolbarState.ButtonCount++];
    record.Id = id;
    record.ImageIndex = image;
    record.Type = type;
    record.State = state;
    record.Clicked = 0;
}

// Gives the bits for TB_SETSTATE, which are not the ones ADD_STATES uses: state 1 on a push button
// is enabled and pressed here, but plain enabled when the button is added. A state outside 0 to 3
// gives 0, which disables the button.
BYTE ChangedState(int type, int state)
{
    switch (state) {
    case 0: return TBSTATE_ENABLED;
    case 1: return type == TOOLBAR_BUTTON_PUSH ? TBSTATE_ENABLED | TBSTATE_PRESSED : TBSTATE_ENABLED | TBSTATE_CHECKED;
    case 2: return TBSTATE_INDETERMINATE;
    case 3: return TBSTATE_INDETERMINATE | TBSTATE_PRESSED;
    default: return 0;
    }
}

HBITMAP BitmapFromResource(int resourceId)
{
    BITMAPINFO* info = nullptr;
    void* rows = nullptr;
    // Once the load succeeds, both blocks belong to this function. They are freed below whether or
    // not a bitmap could be made from them.
    if (Window_LoadBitmapResource(resourceId, &info, &rows) != 0) return nullptr;
    HBITMAP bitmap = CreateDIBGraph(info, rows, 0, nullptr);
    Memory_Free(info);
    Memory_Free(rows);
    return bitmap;
}

void RemoveToolbar()
{
    // WM_CLOSE makes the control destroy its window. The bitmap is deleted after that, since a
    // living toolbar would still draw from it.
    SendToToolbar(WM_CLOSE, 0, 0);
    ToolbarState.Window = nullptr;
    if (ToolbarState.Bitmap != nullptr) WinAPI.DeleteObject(ToolbarState.Bitmap);
    ToolbarState.Bitmap = nullptr;
    ToolbarState.Exists = 0;
}

int CreateToolbarWindow(HBITMAP bitmap, int imageCount)
{
    WinAPI.InitCommonControls();
    // Created with no size: the control sizes itself to the parent's width when it gets WM_SIZE,
    // see Toolbar_OnParentSize.
    HWND window = CreateWindowEx_Wrap(0, TOOLBARCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                                      WindowState.MainWindow, nullptr, WindowState.Instance, nullptr);
    if (window == nullptr) {
        Log_AddTextW(L"ツールバーウインドウの作成に失敗しました\n");
        return -1;
    }
    ToolbarState.Window = window;
    // The control has to know the size of TBBUTTON before the first button is added, so this
    // message comes straight after creation.
    SendToToolbar(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    ToolbarState.Exists = 1;
    // The null instance tells the control that the second field is a bitmap handle and not a
    // resource id.
    TBADDBITMAP add = {nullptr, reinterpret_cast<UINT_PTR>(bitmap)};
    SendToToolbar(TB_ADDBITMAP, static_cast<WPARAM>(imageCount), reinterpret_cast<LPARAM>(&add));
    // From here on ToolbarState owns the bitmap. On the failure return above it still belongs to
    // the caller, which deletes it.
    ToolbarState.Bitmap = bitmap;
    ToolbarState.ButtonCount = 0;
    return 0;
}

void ReplaceBitmap(HBITMAP bitmap, int imageCount)
{
    TBREPLACEBITMAP replace;
    memset(&replace, 0, sizeof(replace));
    replace.nIDOld = reinterpret_cast<UINT_PTR>(ToolbarState.Bitmap);
    replace.nIDNew = reinterpret_cast<UINT_PTR>(bitmap);
    replace.nButtons = imageCount;
    SendToToolbar(TB_REPLACEBITMAP, 0, reinterpret_cast<LPARAM>(&replace));
    // The old strip may go only after the control has switched to the new one. The handle in
    // ToolbarState serves as the old id above, so it is overwritten last.
    WinAPI.DeleteObject(ToolbarState.Bitmap);
    ToolbarState.Bitmap = bitmap;
}

int LogMissingButton(int id)
{
    Log_AddFormatW(L"指定のＩＤ %d を持ったツールバーのボタンがありませんでした\n", id);
    return -1;
}

} // namespace

TOOLBAR_STATE ToolbarState;

int Window_GetToolbarHeight()
{
    if (!ToolbarState.Exists) return 0;
    RECT rect;
    // A failed query counts as height 0, the same answer as for no toolbar.
    if (!WinAPI.GetWindowRect(ToolbarState.Window, &rect)) return 0;
    return rect.bottom - rect.top;
}

int Toolbar_FindButton(int id)
{
    if (!ToolbarState.Exists) return -1;
    for (int i = 0; i < ToolbarState.ButtonCount; i++) {
        const TOOLBAR_BUTTON_RECORD& button = ToolbarState.Buttons[i];
        // Separators are stored with id 0 or an id of their own, so they are passed over;
        // otherwise a search for button 0 could stop at a gap. With duplicate ids the first button
        // wins.
        if (button.Type != TOOLBAR_BUTTON_SEPARATOR && button.Id == id) return i;
    }
    return -1;
}

int Toolbar_OnCommand(int command)
{
    // Toolbar commands are the button id plus TOOLBAR_COMMAND_BASE. Lower numbers are some other
    // control's or menu's, and the result 0 leaves them to the caller.
    if (!ToolbarState.Exists || command < TOOLBAR_COMMAND_BASE) return 0;
    int index = Toolbar_FindButton(command - TOOLBAR_COMMAND_BASE);
    if (index < 0) return 0;
    TOOLBAR_BUTTON_RECORD& button = ToolbarState.Buttons[index];
    // The click is latched until PollToolbarButton collects it. Check and group buttons need no
    // latch, as their state is read from the control itself.
    if (button.Type == TOOLBAR_BUTTON_PUSH) button.Clicked = 1;
    return 1;
}

void Toolbar_OnParentSize(WPARAM first, LPARAM second)
{
    if (ToolbarState.Exists) SendToToolbar(WM_SIZE, first, second);
}

// An image count below 1 is refused before anything changes.
int ConfigureToolbarW(const wchar_t* bitmapName, int imageCount, int resourceId)
{
    WinAPI_EnsureLoaded();
    if (WinAPI.WinmmModule == nullptr) return -1;
    // No file name together with a negative resource id is the request to take the toolbar away.
    int removing = bitmapName == nullptr && resourceId < 0;
    if (removing && !ToolbarState.Exists) return 0;
    if (!WindowState.Settings.WindowMode && Graphics_GetFullScreenModeInEffect() != 0) return 0;
    if (!removing && imageCount <= 0) return -1;
    // The buttons go before the new strip is loaded. If the load then fails, an existing toolbar
    // stays, with its old strip and no buttons.
    RemoveAllToolbarButtons();
    if (removing) {
        RemoveToolbar();
        Window_FitSize();
        return 0;
    }
    HBITMAP bitmap = bitmapName != nullptr ? BaseImage_CreateDIBFromFileW(bitmapName, 0, nullptr) : nullptr;
    // The resource is the fallback when no file was named or when the file could not be read.
    if (bitmap == nullptr && resourceId != -1) bitmap = BitmapFromResource(resourceId);
    if (bitmap == nullptr) {
        Log_AddTextW(L"ツールバーのボタン用のビットマップファイルの読み込みに失敗しました\n");
        return -1;
    }
    BITMAP size;
    memset(&size, 0, sizeof(size));
    WinAPI.GetObjectW(bitmap, sizeof(size), &size);
    if (!ToolbarState.Exists) {
        if (CreateToolbarWindow(bitmap, imageCount) != 0) {
            WinAPI.DeleteObject(bitmap);
            return -1;
        }
    } else {
        ReplaceBitmap(bitmap, imageCount);
    }
    // One image is an equal share of the strip: a strip 256 wide and 32 high with 8 images gives
    // 32 by 32. The count was checked above, so the division cannot be by zero.
    SendToToolbar(TB_SETBITMAPSIZE, 0, MAKELONG(size.bmWidth / imageCount, size.bmHeight));
    int style = Window_GetStyleNumber();
    // Window styles 6 to 10 are kept as they are; any other one is changed to 6 when a toolbar is
    // set up. The window is fitted afterwards, so the fit sees the final style.
    if (style < 6 || style > 10) SelectWindowStyle(6);
    Window_FitSize();
    return 0;
}

int ConfigureToolbar(const char* bitmapName, int imageCount, int resourceId)
{
    return ConfigureToolbarLen(bitmapName, APP_TEXT_TO_TERMINATOR, imageCount, resourceId);
}

int ConfigureToolbarLen(const char* bitmapName, size_t bitmapNameLength, int imageCount, int resourceId)
{
    APP_TEXT_W name;
    if (name.Convert(bitmapName, bitmapNameLength) != 0) return -1;
    return ConfigureToolbarW(name.Text, imageCount, resourceId);
}

int AppendToolbarButton(int type, int state, int imageIndex, int id)
{
    if (!ToolbarState.Exists) return -1;
    if (ToolbarState.ButtonCount >= TOOLBAR_BUTTON_MAX) {
        Log_AddFormatW(L"ツールバーのボタンの数が最大数の %d に達している為ボタンを追加できませんでした\n",
                       TOOLBAR_BUTTON_MAX);
        return -1;
    }
    if (type < 0 || type > 3) {
        Log_AddFormatW(L"ツールバーのボタン追加関数において Type の値が不正な値 %d となっています\n", type);
        return -1;
    }
    if (state < 0 || state > 3) {
        Log_AddFormatW(L"ツールバーのボタン追加関数において State の値が不正な値 %d となっています\n", state);
        return -1;
    }
    // Selects the column of ADD_STATES: state 1 adds a check or group button already checked,
    // while a push button with state 1 is added as merely enabled.
    int checkable = type == TOOLBAR_BUTTON_CHECK || type == TOOLBAR_BUTTON_GROUP;
    AddButton(imageIndex, id + TOOLBAR_COMMAND_BASE, ADD_STATES[state][checkable], BUTTON_STYLES[type]);
    AppendRecord(id, imageIndex, type, state);
    return 0;
}

int AppendToolbarSeparator()
{
    if (!ToolbarState.Exists) return -1;
    if (ToolbarState.ButtonCount >= TOOLBAR_BUTTON_MAX) {
        Log_AddFormatW(L"ツールバーのアイテムの数が最大数の %d に達している為隙間を追加できませんでした\n",
                       TOOLBAR_BUTTON_MAX);
        return -1;
    }
    AddButton(0, 0, TBSTATE_ENABLED, TBSTYLE_SEP);
    AppendRecord(0, 0, TOOLBAR_BUTTON_SEPARATOR, 0);
    return 0;
}

int RemoveAllToolbarButtons()
{
    if (!ToolbarState.Exists) return -1;
    // Index 0 is deleted each time because the remaining buttons move down by one. Deleting by a
    // rising index would skip every other button.
    for (int i = 0; i < ToolbarState.ButtonCount; i++) SendToToolbar(TB_DELETEBUTTON, 0, 0);
    ToolbarState.ButtonCount = 0;
    return 0;
}

int PollToolbarButton(int id)
{
    if (!ToolbarState.Exists) return -1;
    int index = Toolbar_FindButton(id);
    if (index < 0) return LogMissingButton(id);
    TOOLBAR_BUTTON_RECORD& button = ToolbarState.Buttons[index];
    if (button.Type == TOOLBAR_BUTTON_PUSH) {
        // A push button whose recorded state is not 0 does not report clicks: state 1 reads as
        // held down on each poll, states 2 and 3 as not pressed.
        if (button.State != 0) return button.State == 1 ? 1 : 0;
        // Reading consumes the click. Several clicks between two polls count as one.
        int clicked = button.Clicked;
        button.Clicked = 0;
        return clicked;
    }
    if (button.Type == TOOLBAR_BUTTON_CHECK || button.Type == TOOLBAR_BUTTON_GROUP) {
        LRESULT state = SendToToolbar(TB_GETSTATE, static_cast<WPARAM>(id + TOOLBAR_COMMAND_BASE), 0);
        // The control answers -1 for an unknown command. That value has all its bits set and would
        // read as checked without the first test.
        return state != -1 && (state & (TBSTATE_CHECKED | TBSTATE_PRESSED)) != 0 ? 1 : 0;
    }
    return 0;
}

int ChangeToolbarButtonState(int id, int state)
{
    if (!ToolbarState.Exists) return -1;
    int index = Toolbar_FindButton(id);
    if (index < 0) return LogMissingButton(id);
    TOOLBAR_BUTTON_RECORD& button = ToolbarState.Buttons[index];
    button.State = state;
    // A click that came in before the change is dropped, so the next poll reflects the new state
    // only.
    button.Clicked = 0;
    SendToToolbar(TB_SETSTATE, static_cast<WPARAM>(id + TOOLBAR_COMMAND_BASE),
                  MAKELONG(ChangedState(button.Type, state), 0));
    return 0;
}

} // namespace Harvo
