// Text-converting wrappers of the Windows API table: the UTF-16 path passes
// everything through; the ANSI path converts texts and records through stack
// buffers (heap blocks for long texts) and converts text results back.
// Owns the shared menu-text buffer.
// Calls: ../HvASyncLoad.
#include "HvWinAPIWrap.h"

#include "../HvASyncLoad.h"
#include "../HvChar.h"
#include "../HvGraphics.h"
#include "../HvInput.h"
#include "../HvWindow.h"
#include "../HvMemory.h"
#include "../HvString.h"

#include <cstddef>
#include <cstring>

namespace Harvo {

namespace {

const size_t TEXT_STACK_BYTES = 512;
const int PATH_STACK_BYTES = 1024;
const int TEMP_PATH_BYTES = 261;
const int MENU_TEXT_BYTES = 1024;

// The narrow text of a wrapper's menu item, received on the ANSI path.
char MenuTextBuffer[MENU_TEXT_BYTES];

int IsIntegerResource(const void* text)
{
    return reinterpret_cast<uintptr_t>(text) <= 0xFFFF;
}

void* TakeHeapBlock(size_t size)
{
    if (WinAPIWrap_HeapStats.FailAfter > 0 && --WinAPIWrap_HeapStats.FailAfter == 0) return nullptr;
    void* block = Memory_Alloc(size, HV_HERE);
    if (block == nullptr) return nullptr;
    WinAPIWrap_HeapStats.Taken++;
    WinAPIWrap_HeapStats.Live++;
    WinAPIWrap_HeapStats.LastSize = size;
    return block;
}

void ReleaseHeapBlock(void* block)
{
    if (block == nullptr) return;
    Memory_Free(block);
    WinAPIWrap_HeapStats.Live--;
}

size_t WideLength(const wchar_t* text, size_t limit)
{
    size_t length = 0;
    while (length < limit && text[length] != 0) length++;
    return length;
}

size_t NarrowLength(const char* text, size_t limit)
{
    size_t length = 0;
    while (length < limit && text[length] != 0) length++;
    return length;
}

// One text argument in the narrow code: null and integer identifiers pass as they are.
struct NARROW_TEXT {
    char Stack[TEXT_STACK_BYTES];
    char* Heap = nullptr;
    const char* Text = nullptr;

    NARROW_TEXT() = default;
    NARROW_TEXT(const NARROW_TEXT&) = delete;
    NARROW_TEXT& operator=(const NARROW_TEXT&) = delete;
    ~NARROW_TEXT() { ReleaseHeapBlock(Heap); }

    // 0, or -1 when the heap block cannot be had.
    int Convert(const wchar_t* text)
    {
        if (IsIntegerResource(text)) {
            Text = reinterpret_cast<const char*>(text);
            return 0;
        }
        size_t length = WideLength(text, SIZE_MAX / 8);
        if (length > 0x7FFFFFF0) return -1;
        size_t capacity = length * 6 + 16;
        char* buffer = Stack;
        if (capacity > TEXT_STACK_BYTES) {
            Heap = static_cast<char*>(TakeHeapBlock(capacity));
            if (Heap == nullptr) return -1;
            buffer = Heap;
        }
        buffer[0] = 0;
        CharCode_ConvertString(text, static_cast<int>(length), CharCode_GetWCharCode(), buffer, capacity,
                               CharCode_GetCharCode());
        Text = buffer;
        return 0;
    }
};

// Narrow text into a fixed narrow field, cut at the field's size.
void ToNarrowField(char* destination, size_t destinationBytes, const wchar_t* source, size_t sourceUnits)
{
    memset(destination, 0, destinationBytes);
    CharCode_ConvertString(source, static_cast<int>(WideLength(source, sourceUnits)), CharCode_GetWCharCode(),
                           destination, destinationBytes, CharCode_GetCharCode());
}

// A narrow text back into wide memory of the given byte capacity.
int ToWide(wchar_t* destination, size_t destinationBytes, const char* source, size_t sourceBytes)
{
    if (destinationBytes < sizeof(wchar_t)) return 0;
    destination[0] = 0;
    return CharCode_ConvertString(source, static_cast<int>(NarrowLength(source, sourceBytes)),
                                  CharCode_GetCharCode(), destination, destinationBytes, CharCode_GetWCharCode());
}

// A path the ANSI form wrote, returned as the wide form would: units written
// without the terminator, or the size needed with it when the buffer is short.
DWORD ReturnPath(DWORD narrowResult, const char* narrow, DWORD length, LPWSTR buffer)
{
    if (narrowResult == 0) return 0;
    int neededBytes = CharCode_ConvertString(narrow, -1, CharCode_GetCharCode(), nullptr, 0, CharCode_GetWCharCode());
    DWORD neededUnits = neededBytes <= 0 ? 0 : static_cast<DWORD>(neededBytes) / sizeof(wchar_t);
    if (neededUnits == 0) return 0;
    if (buffer == nullptr || length < neededUnits) return neededUnits;
    ToWide(buffer, static_cast<size_t>(length) * sizeof(wchar_t), narrow, SIZE_MAX);
    return neededUnits - 1;
}

// DEVMODE: every field but the two names has the same layout in both forms.
static_assert(sizeof(DEVMODEW) - offsetof(DEVMODEW, dmLogPixels) == sizeof(DEVMODEA) - offsetof(DEVMODEA, dmLogPixels),
              "display-mode tails differ");

void DevModeToNarrow(DEVMODEA* narrow, const DEVMODEW* wide)
{
    memset(narrow, 0, sizeof(*narrow));
    memcpy(&narrow->dmSpecVersion, &wide->dmSpecVersion,
           offsetof(DEVMODEW, dmFormName) - offsetof(DEVMODEW, dmSpecVersion));
    memcpy(&narrow->dmLogPixels, &wide->dmLogPixels, sizeof(DEVMODEW) - offsetof(DEVMODEW, dmLogPixels));
    ToNarrowField(reinterpret_cast<char*>(narrow->dmDeviceName), sizeof(narrow->dmDeviceName), wide->dmDeviceName,
                  CCHDEVICENAME);
    ToNarrowField(reinterpret_cast<char*>(narrow->dmFormName), sizeof(narrow->dmFormName), wide->dmFormName,
                  CCHFORMNAME);
    narrow->dmSize = sizeof(DEVMODEA);
    narrow->dmDriverExtra = 0;
}

void DevModeToWide(DEVMODEW* wide, const DEVMODEA* narrow)
{
    memcpy(&wide->dmSpecVersion, &narrow->dmSpecVersion,
           offsetof(DEVMODEA, dmFormName) - offsetof(DEVMODEA, dmSpecVersion));
    memcpy(&wide->dmLogPixels, &narrow->dmLogPixels, sizeof(DEVMODEA) - offsetof(DEVMODEA, dmLogPixels));
    ToWide(wide->dmDeviceName, sizeof(wide->dmDeviceName), reinterpret_cast<const char*>(narrow->dmDeviceName),
           sizeof(narrow->dmDeviceName));
    ToWide(wide->dmFormName, sizeof(wide->dmFormName), reinterpret_cast<const char*>(narrow->dmFormName),
           sizeof(narrow->dmFormName));
}

void FindDataToWide(WIN32_FIND_DATAW* wide, const WIN32_FIND_DATAA* narrow)
{
    wide->dwFileAttributes = narrow->dwFileAttributes;
    wide->ftCreationTime = narrow->ftCreationTime;
    wide->ftLastAccessTime = narrow->ftLastAccessTime;
    wide->ftLastWriteTime = narrow->ftLastWriteTime;
    wide->nFileSizeHigh = narrow->nFileSizeHigh;
    wide->nFileSizeLow = narrow->nFileSizeLow;
    wide->dwReserved0 = narrow->dwReserved0;
    wide->dwReserved1 = narrow->dwReserved1;
    ToWide(wide->cFileName, sizeof(wide->cFileName), narrow->cFileName, sizeof(narrow->cFileName));
    ToWide(wide->cAlternateFileName, sizeof(wide->cAlternateFileName), narrow->cAlternateFileName,
           sizeof(narrow->cAlternateFileName));
}

// The fields shared by both menu-item forms; the text pointer is the caller's business.
template <typename To, typename From>
void CopyMenuItemFields(To* to, const From* from)
{
    to->cbSize = sizeof(To);
    to->fMask = from->fMask;
    to->fType = from->fType;
    to->fState = from->fState;
    to->wID = from->wID;
    to->hSubMenu = from->hSubMenu;
    to->hbmpChecked = from->hbmpChecked;
    to->hbmpUnchecked = from->hbmpUnchecked;
    to->dwItemData = from->dwItemData;
    to->cch = from->cch;
    to->hbmpItem = from->hbmpItem;
}

int IsStringItem(const MENUITEMINFOW* info)
{
    return (info->fMask & MIIM_TYPE) != 0 && info->fType == MFT_STRING;
}

// Insert and set share one body: a string item's text goes in converted.
template <typename NarrowCall>
BOOL PutMenuItemNarrow(LPCMENUITEMINFOW info, NarrowCall call)
{
    if (info == nullptr) return call(nullptr);
    MENUITEMINFOA narrow;
    memset(&narrow, 0, sizeof(narrow));
    CopyMenuItemFields(&narrow, info);
    NARROW_TEXT text;
    if (IsStringItem(info) && info->dwTypeData != nullptr) {
        if (text.Convert(info->dwTypeData) != 0) return 0;
        narrow.dwTypeData = const_cast<char*>(text.Text);
    } else {
        narrow.dwTypeData = reinterpret_cast<char*>(info->dwTypeData);
    }
    return call(&narrow);
}

// A class record's menu and class names converted; every other field copied.
template <typename Narrow, typename Wide, typename NarrowCall>
ATOM RegisterClassNarrow(const Wide* wide, Narrow narrow, NarrowCall call)
{
    NARROW_TEXT menuName;
    NARROW_TEXT className;
    if (wide->lpszMenuName != nullptr && menuName.Convert(wide->lpszMenuName) != 0) return 0;
    if (wide->lpszClassName != nullptr && className.Convert(wide->lpszClassName) != 0) return 0;
    narrow.style = wide->style;
    narrow.lpfnWndProc = wide->lpfnWndProc;
    narrow.cbClsExtra = wide->cbClsExtra;
    narrow.cbWndExtra = wide->cbWndExtra;
    narrow.hInstance = wide->hInstance;
    narrow.hIcon = wide->hIcon;
    narrow.hCursor = wide->hCursor;
    narrow.hbrBackground = wide->hbrBackground;
    narrow.lpszMenuName = menuName.Text;
    narrow.lpszClassName = className.Text;
    return call(&narrow);
}

// A 16-byte id as four 32-bit values: its first field, the second and third
// fields as the low and high halves of one value, then the two halves of the
// last field, little-endian.
void PutGuid(intptr_t* slots, const GUID& id)
{
    uint32_t last[2];
    memcpy(last, id.Data4, sizeof(last));
    slots[0] = static_cast<intptr_t>(id.Data1);
    slots[1] = static_cast<intptr_t>(id.Data2 | static_cast<uint32_t>(id.Data3) << 16);
    slots[2] = static_cast<intptr_t>(last[0]);
    slots[3] = static_cast<intptr_t>(last[1]);
}

GUID GetGuid(const intptr_t* slots)
{
    GUID id;
    id.Data1 = static_cast<uint32_t>(slots[0]);
    id.Data2 = static_cast<uint16_t>(slots[1]);
    id.Data3 = static_cast<uint16_t>(static_cast<uint32_t>(slots[1]) >> 16);
    const uint32_t last[2] = {static_cast<uint32_t>(slots[2]), static_cast<uint32_t>(slots[3])};
    memcpy(id.Data4, last, sizeof(last));
    return id;
}

// Slots: class id 0-3, outer object 4, context 5, interface id 6-9, result pointer 10.
int CoCreateInstance_ASyncCallback(ASYNC_MAIN_THREAD_CALL* call)
{
    return CoCreateInstance_ASync(GetGuid(&call->Data[0]), reinterpret_cast<LPUNKNOWN>(call->Data[4]),
                                  static_cast<DWORD>(call->Data[5]), GetGuid(&call->Data[6]),
                                  reinterpret_cast<LPVOID*>(call->Data[10]), 0);
}

} // namespace

int WinAPIWrap_ForceAnsi = 0;
WINAPI_WRAP_HEAP_STATS WinAPIWrap_HeapStats = {0, 0, 0, 0};

int WinAPIWrap_UseUnicode()
{
    return WinAPI.UseUnicode != 0 && WinAPIWrap_ForceAnsi == 0;
}

APP_TEXT_W::~APP_TEXT_W()
{
    if (Heap != nullptr) Memory_Free(Heap);
}

int APP_TEXT_W::Convert(const char* text, size_t length)
{
    if (text == nullptr) {
        Text = nullptr;
        return 0;
    }
    const int code = CharCode_GetCharCode();
    // Measured in the code's own units: two- and four-byte units hold zero bytes.
    if (length == APP_TEXT_TO_TERMINATOR) length = static_cast<size_t>(CharCode_StrLength(code, text));
    if (length > 0x3FFFFFF0) return -1;
    // A four-byte unit may become a surrogate pair.
    const size_t units = length * (CharCode_GetUnitSize(code) == 4 ? 2 : 1);
    wchar_t* buffer = Stack;
    size_t capacity = sizeof(Stack);
    if (units + 16 > sizeof(Stack) / sizeof(Stack[0])) {
        capacity = units * 2 + 32;
        Heap = static_cast<wchar_t*>(Memory_Alloc(capacity, HV_HERE));
        if (Heap == nullptr) return -1;
        buffer = Heap;
    }
    buffer[0] = 0;
    CharCode_ConvertString(text, static_cast<int>(length), code, buffer, capacity, CharCode_GetWCharCode());
    Text = buffer;
    return 0;
}

#define HV_WRAP_CHOOSE(name) (WinAPIWrap_UseUnicode() ? WinAPI.name##W : WinAPI.name##A)

int CopyAcceleratorTable_Wrap(HACCEL table, LPACCEL entries, int count)
{
    return HV_WRAP_CHOOSE(CopyAcceleratorTable)(table, entries, count);
}

HACCEL CreateAcceleratorTable_Wrap(LPACCEL entries, int count)
{
    return HV_WRAP_CHOOSE(CreateAcceleratorTable)(entries, count);
}

LRESULT DefWindowProc_Wrap(HWND window, UINT message, WPARAM first, LPARAM second)
{
    return HV_WRAP_CHOOSE(DefWindowProc)(window, message, first, second);
}

LRESULT DispatchMessage_Wrap(const MSG* message)
{
    return HV_WRAP_CHOOSE(DispatchMessage)(message);
}

BOOL GetMessage_Wrap(LPMSG message, HWND window, UINT first, UINT last)
{
    return HV_WRAP_CHOOSE(GetMessage)(message, window, first, last);
}

LONG_PTR GetWindowLongPtr_Wrap(HWND window, int index)
{
    return HV_WRAP_CHOOSE(GetWindowLongPtr)(window, index);
}

LONG GetWindowLong_Wrap(HWND window, int index)
{
    return HV_WRAP_CHOOSE(GetWindowLong)(window, index);
}

BOOL IsDialogMessage_Wrap(HWND dialog, LPMSG message)
{
    return HV_WRAP_CHOOSE(IsDialogMessage)(dialog, message);
}

HCURSOR LoadCursor_Wrap(HINSTANCE instance, LPCWSTR name)
{
    if (WinAPIWrap_UseUnicode()) return WinAPI.LoadCursorW(instance, name);
    return WinAPI.LoadCursorA(instance, reinterpret_cast<LPCSTR>(name));
}

HICON LoadIcon_Wrap(HINSTANCE instance, LPCWSTR name)
{
    if (WinAPIWrap_UseUnicode()) return WinAPI.LoadIconW(instance, name);
    return WinAPI.LoadIconA(instance, reinterpret_cast<LPCSTR>(name));
}

HMENU LoadMenu_Wrap(HINSTANCE instance, LPCWSTR name)
{
    if (WinAPIWrap_UseUnicode()) return WinAPI.LoadMenuW(instance, name);
    return WinAPI.LoadMenuA(instance, reinterpret_cast<LPCSTR>(name));
}

BOOL PeekMessage_Wrap(LPMSG message, HWND window, UINT first, UINT last, UINT remove)
{
    return HV_WRAP_CHOOSE(PeekMessage)(message, window, first, last, remove);
}

BOOL PostMessage_Wrap(HWND window, UINT message, WPARAM first, LPARAM second)
{
    return HV_WRAP_CHOOSE(PostMessage)(window, message, first, second);
}

BOOL PostThreadMessage_Wrap(DWORD thread, UINT message, WPARAM first, LPARAM second)
{
    return HV_WRAP_CHOOSE(PostThreadMessage)(thread, message, first, second);
}

LRESULT SendMessage_Wrap(HWND window, UINT message, WPARAM first, LPARAM second)
{
    return HV_WRAP_CHOOSE(SendMessage)(window, message, first, second);
}

ULONG_PTR SetClassLongPtr_Wrap(HWND window, int index, LONG_PTR value)
{
    return HV_WRAP_CHOOSE(SetClassLongPtr)(window, index, value);
}

DWORD SetClassLong_Wrap(HWND window, int index, LONG value)
{
    return HV_WRAP_CHOOSE(SetClassLong)(window, index, value);
}

LONG_PTR SetWindowLongPtr_Wrap(HWND window, int index, LONG_PTR value)
{
    return HV_WRAP_CHOOSE(SetWindowLongPtr)(window, index, value);
}

LONG SetWindowLong_Wrap(HWND window, int index, LONG value)
{
    return HV_WRAP_CHOOSE(SetWindowLong)(window, index, value);
}

BOOL SystemParametersInfo_Wrap(UINT action, UINT first, PVOID second, UINT winIni)
{
    return HV_WRAP_CHOOSE(SystemParametersInfo)(action, first, second, winIni);
}

int TranslateAccelerator_Wrap(HWND window, HACCEL table, LPMSG message)
{
    return HV_WRAP_CHOOSE(TranslateAccelerator)(window, table, message);
}

#undef HV_WRAP_CHOOSE

int EnumFontFamiliesEx_Wrap(HDC dc, LPLOGFONTW font, FONTENUMPROCW procedure, LPARAM data, DWORD flags)
{
    if (!WinAPIWrap_UseUnicode()) return -1;
    return WinAPI.EnumFontFamiliesExW(dc, font, procedure, data, flags);
}

DWORD GetCharacterPlacement_Wrap(HDC dc, LPCWSTR text, int count, int maxExtent, LPGCP_RESULTSW results, DWORD flags)
{
    if (!WinAPIWrap_UseUnicode()) return 0;
    return WinAPI.GetCharacterPlacementW(dc, text, count, maxExtent, results, flags);
}

// Lower-cases A to Z in at most length units, stopping at a terminator; the length.
DWORD CharLowerBuff_Wrap(LPWSTR text, DWORD length)
{
    if (WinAPIWrap_UseUnicode()) return WinAPI.CharLowerBuffW(text, length);
    if (text == nullptr) return length;
    for (DWORD i = 0; i < length && text[i] != 0; i++) {
        if (text[i] >= L'A' && text[i] <= L'Z') text[i] = static_cast<wchar_t>(text[i] + (L'a' - L'A'));
    }
    return length;
}

// A code-unit comparison: -1, 0 or 1.
int lstrcmp_Wrap(LPCWSTR a, LPCWSTR b)
{
    if (WinAPIWrap_UseUnicode()) return WinAPI.lstrcmpW(a, b);
    return CharCode_StrCompare(CharCode_GetWCharCode(), a, b);
}

LPWSTR lstrcpy_Wrap(LPWSTR destination, LPCWSTR source)
{
    if (WinAPIWrap_UseUnicode()) return WinAPI.lstrcpyW(destination, source);
    CharCode_StrCopy(CharCode_GetWCharCode(), destination, source);
    return destination;
}

// Copies at most count - 1 units and always terminates within count units.
LPWSTR lstrcpyn_Wrap(LPWSTR destination, LPCWSTR source, int count)
{
    if (WinAPIWrap_UseUnicode()) return WinAPI.lstrcpynW(destination, source, count);
    if (count <= 0) return destination;
    int i = 0;
    for (; i < count - 1 && source[i] != 0; i++) destination[i] = source[i];
    destination[i] = 0;
    return destination;
}

int lstrlen_Wrap(LPCWSTR text)
{
    if (WinAPIWrap_UseUnicode()) return WinAPI.lstrlenW(text);
    if (text == nullptr) return 0;
    return CharCode_StrLength(CharCode_GetWCharCode(), text);
}

HANDLE CreateFile_Wrap(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD creation,
                       DWORD flags, HANDLE templateFile)
{
    if (WinAPIWrap_UseUnicode()) return WinAPI.CreateFileW(path, access, share, security, creation, flags, templateFile);
    NARROW_TEXT narrow;
    if (narrow.Convert(path) != 0) return nullptr;
    return WinAPI.CreateFileA(narrow.Text, access, share, security, creation, flags, templateFile);
}

BOOL DeleteFile_Wrap(LPCWSTR path)
{
    if (WinAPIWrap_UseUnicode()) return WinAPI.DeleteFileW(path);
    NARROW_TEXT narrow;
    if (narrow.Convert(path) != 0) return 0;
    return WinAPI.DeleteFileA(narrow.Text);
}

BOOL SetCurrentDirectory_Wrap(LPCWSTR path)
{
    if (WinAPIWrap_UseUnicode()) return WinAPI.SetCurrentDirectoryW(path);
    NARROW_TEXT narrow;
    if (narrow.Convert(path) != 0) return 0;
    return WinAPI.SetCurrentDirectoryA(narrow.Text);
}

HMODULE GetModuleHandle_Wrap(LPCWSTR name)
{
    if (WinAPIWrap_UseUnicode()) return WinAPI.GetModuleHandleW(name);
    NARROW_TEXT narrow;
    if (narrow.Convert(name) != 0) return nullptr;
    return WinAPI.GetModuleHandleA(narrow.Text);
}

HFONT CreateFont_Wrap(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                      DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                      DWORD quality, DWORD pitchAndFamily, LPCWSTR faceName)
{
    if (WinAPIWrap_UseUnicode()) {
        return WinAPI.CreateFontW(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                                  outPrecision, clipPrecision, quality, pitchAndFamily, faceName);
    }
    NARROW_TEXT narrow;
    if (narrow.Convert(faceName) != 0) return nullptr;
    return WinAPI.CreateFontA(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                              outPrecision, clipPrecision, quality, pitchAndFamily, narrow.Text);
}

HWND CreateWindowEx_Wrap(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                         int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter)
{
    if (WinAPIWrap_UseUnicode()) {
        return WinAPI.CreateWindowExW(exStyle, className, windowName, style, x, y, width, height, parent, menu, instance,
                                      parameter);
    }
    NARROW_TEXT narrowClass;
    NARROW_TEXT narrowName;
    if (narrowClass.Convert(className) != 0 || narrowName.Convert(windowName) != 0) return nullptr;
    return WinAPI.CreateWindowExA(exStyle, narrowClass.Text, narrowName.Text, style, x, y, width, height, parent, menu,
                                  instance, parameter);
}

HWND FindWindow_Wrap(LPCWSTR className, LPCWSTR windowName)
{
    if (WinAPIWrap_UseUnicode()) return WinAPI.FindWindowW(className, windowName);
    NARROW_TEXT narrowClass;
    NARROW_TEXT narrowName;
    if (narrowClass.Convert(className) != 0 || narrowName.Convert(windowName) != 0) return nullptr;
    return WinAPI.FindWindowA(narrowClass.Text, narrowName.Text);
}

HRSRC FindResource_Wrap(HMODULE module, LPCWSTR name, LPCWSTR type)
{
    if (WinAPIWrap_UseUnicode()) return WinAPI.FindResourceW(module, name, type);
    NARROW_TEXT narrowName;
    NARROW_TEXT narrowType;
    if (narrowName.Convert(name) != 0 || narrowType.Convert(type) != 0) return nullptr;
    return WinAPI.FindResourceA(module, narrowName.Text, narrowType.Text);
}

int MessageBox_Wrap(HWND window, LPCWSTR text, LPCWSTR caption, UINT type)
{
    if (WinAPIWrap_UseUnicode()) return WinAPI.MessageBoxW(window, text, caption, type);
    NARROW_TEXT narrowText;
    NARROW_TEXT narrowCaption;
    if (narrowText.Convert(text) != 0 || narrowCaption.Convert(caption) != 0) return 0;
    return WinAPI.MessageBoxA(window, narrowText.Text, narrowCaption.Text, type);
}

void OutputDebugString_Wrap(LPCWSTR text)
{
    if (WinAPIWrap_UseUnicode()) {
        WinAPI.OutputDebugStringW(text);
        return;
    }
    NARROW_TEXT narrow;
    if (narrow.Convert(text) != 0) return;
    WinAPI.OutputDebugStringA(narrow.Text);
}

UINT RegisterWindowMessage_Wrap(LPCWSTR name)
{
    if (WinAPIWrap_UseUnicode()) return WinAPI.RegisterWindowMessageW(name);
    NARROW_TEXT narrow;
    if (narrow.Convert(name) != 0) return 0;
    return WinAPI.RegisterWindowMessageA(narrow.Text);
}

BOOL SetWindowText_Wrap(HWND window, LPCWSTR text)
{
    if (WinAPIWrap_UseUnicode()) return WinAPI.SetWindowTextW(window, text);
    NARROW_TEXT narrow;
    if (narrow.Convert(text) != 0) return 0;
    return WinAPI.SetWindowTextA(window, narrow.Text);
}

BOOL UnregisterClass_Wrap(LPCWSTR className, HINSTANCE instance)
{
    if (WinAPIWrap_UseUnicode()) return WinAPI.UnregisterClassW(className, instance);
    NARROW_TEXT narrow;
    if (narrow.Convert(className) != 0) return 0;
    return WinAPI.UnregisterClassA(narrow.Text, instance);
}

BOOL TextOut_Wrap(HDC dc, int x, int y, LPCWSTR text, int count)
{
    if (WinAPIWrap_UseUnicode()) return WinAPI.TextOutW(dc, x, y, text, count);
    NARROW_TEXT narrow;
    if (narrow.Convert(text) != 0) return 0;
    return WinAPI.TextOutA(dc, x, y, narrow.Text, count);
}

BOOL GetTextExtentPoint32_Wrap(HDC dc, LPCWSTR text, int count, LPSIZE size)
{
    if (WinAPIWrap_UseUnicode()) return WinAPI.GetTextExtentPoint32W(dc, text, count, size);
    NARROW_TEXT narrow;
    if (narrow.Convert(text) != 0) return 0;
    return WinAPI.GetTextExtentPoint32A(dc, narrow.Text, count, size);
}

LONG RegOpenKey_Wrap(HKEY key, LPCWSTR subKey, PHKEY result)
{
    if (WinAPIWrap_UseUnicode()) return WinAPI.RegOpenKeyW(key, subKey, result);
    NARROW_TEXT narrow;
    if (narrow.Convert(subKey) != 0) return -1;
    return WinAPI.RegOpenKeyA(key, narrow.Text, result);
}

LONG RegOpenKeyEx_Wrap(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result)
{
    if (WinAPIWrap_UseUnicode()) return WinAPI.RegOpenKeyExW(key, subKey, options, access, result);
    NARROW_TEXT narrow;
    if (narrow.Convert(subKey) != 0) return -1;
    return WinAPI.RegOpenKeyExA(key, narrow.Text, options, access, result);
}

LONG RegQueryValueEx_Wrap(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize)
{
    if (WinAPIWrap_UseUnicode()) return WinAPI.RegQueryValueExW(key, valueName, reserved, type, data, dataSize);
    NARROW_TEXT narrow;
    if (narrow.Convert(valueName) != 0) return -1;
    return WinAPI.RegQueryValueExA(key, narrow.Text, reserved, type, data, dataSize);
}

LONG RegEnumKey_Wrap(HKEY key, DWORD index, LPWSTR name, DWORD nameSize)
{
    if (WinAPIWrap_UseUnicode()) return WinAPI.RegEnumKeyW(key, index, name, nameSize);
    if (name == nullptr || nameSize == 0) return WinAPI.RegEnumKeyA(key, index, nullptr, nameSize);
    char* narrow = static_cast<char*>(TakeHeapBlock(nameSize));
    if (narrow == nullptr) return -1;
    narrow[0] = 0;
    LONG result = WinAPI.RegEnumKeyA(key, index, narrow, nameSize);
    ToWide(name, static_cast<size_t>(nameSize) * sizeof(wchar_t), narrow, nameSize);
    ReleaseHeapBlock(narrow);
    return result;
}

HDC CreateDC_Wrap(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const DEVMODEW* mode)
{
    if (WinAPIWrap_UseUnicode()) return WinAPI.CreateDCW(driver, device, output, mode);
    NARROW_TEXT narrowDriver;
    NARROW_TEXT narrowDevice;
    NARROW_TEXT narrowOutput;
    if (narrowDriver.Convert(driver) != 0 || narrowDevice.Convert(device) != 0 || narrowOutput.Convert(output) != 0) {
        return nullptr;
    }
    DEVMODEA narrowMode;
    if (mode != nullptr) DevModeToNarrow(&narrowMode, mode);
    return WinAPI.CreateDCA(narrowDriver.Text, narrowDevice.Text, narrowOutput.Text,
                            mode != nullptr ? &narrowMode : nullptr);
}

LONG ChangeDisplaySettings_Wrap(DEVMODEW* mode, DWORD flags)
{
    if (WinAPIWrap_UseUnicode()) return WinAPI.ChangeDisplaySettingsW(mode, flags);
    if (mode == nullptr) return WinAPI.ChangeDisplaySettingsA(nullptr, flags);
    DEVMODEA narrow;
    DevModeToNarrow(&narrow, mode);
    return WinAPI.ChangeDisplaySettingsA(&narrow, flags);
}

BOOL EnumDisplaySettings_Wrap(LPCWSTR device, DWORD modeIndex, DEVMODEW* mode)
{
    if (WinAPIWrap_UseUnicode()) return WinAPI.EnumDisplaySettingsW(device, modeIndex, mode);
    NARROW_TEXT narrowDevice;
    if (narrowDevice.Convert(device) != 0) return 0;
    DEVMODEA narrow;
    memset(&narrow, 0, sizeof(narrow));
    narrow.dmSize = sizeof(DEVMODEA);
    BOOL result = WinAPI.EnumDisplaySettingsA(narrowDevice.Text, modeIndex, &narrow);
    if (mode != nullptr) DevModeToWide(mode, &narrow);
    return result;
}

BOOL EnumDisplayDevices_Wrap(LPCWSTR device, DWORD index, PDISPLAY_DEVICEW displayDevice, DWORD flags)
{
    if (WinAPIWrap_UseUnicode()) return WinAPI.EnumDisplayDevicesW(device, index, displayDevice, flags);
    NARROW_TEXT narrowDevice;
    if (narrowDevice.Convert(device) != 0) return 0;
    if (displayDevice == nullptr) return WinAPI.EnumDisplayDevicesA(narrowDevice.Text, index, nullptr, flags);
    DISPLAY_DEVICEA narrow;
    memset(&narrow, 0, sizeof(narrow));
    narrow.cb = sizeof(narrow);
    BOOL result = WinAPI.EnumDisplayDevicesA(narrowDevice.Text, index, &narrow, flags);
    displayDevice->cb = narrow.cb;
    displayDevice->StateFlags = narrow.StateFlags;
    ToWide(displayDevice->DeviceName, sizeof(displayDevice->DeviceName), narrow.DeviceName, sizeof(narrow.DeviceName));
    ToWide(displayDevice->DeviceString, sizeof(displayDevice->DeviceString), narrow.DeviceString,
           sizeof(narrow.DeviceString));
    ToWide(displayDevice->DeviceID, sizeof(displayDevice->DeviceID), narrow.DeviceID, sizeof(narrow.DeviceID));
    ToWide(displayDevice->DeviceKey, sizeof(displayDevice->DeviceKey), narrow.DeviceKey, sizeof(narrow.DeviceKey));
    return result;
}

HANDLE FindFirstFile_Wrap(LPCWSTR pattern, LPWIN32_FIND_DATAW data)
{
    if (WinAPIWrap_UseUnicode()) return WinAPI.FindFirstFileW(pattern, data);
    NARROW_TEXT narrow;
    if (narrow.Convert(pattern) != 0) return nullptr;
    WIN32_FIND_DATAA narrowData;
    memset(&narrowData, 0, sizeof(narrowData));
    HANDLE result = WinAPI.FindFirstFileA(narrow.Text, &narrowData);
    if (data != nullptr) FindDataToWide(data, &narrowData);
    return result;
}

BOOL FindNextFile_Wrap(HANDLE find, LPWIN32_FIND_DATAW data)
{
    if (WinAPIWrap_UseUnicode()) return WinAPI.FindNextFileW(find, data);
    WIN32_FIND_DATAA narrowData;
    memset(&narrowData, 0, sizeof(narrowData));
    BOOL result = WinAPI.FindNextFileA(find, &narrowData);
    if (data != nullptr) FindDataToWide(data, &narrowData);
    return result;
}

BOOL GetMonitorInfo_Wrap(HMONITOR monitor, LPMONITORINFO info)
{
    if (WinAPIWrap_UseUnicode()) return WinAPI.GetMonitorInfoW(monitor, info);
    if (info == nullptr || info->cbSize < sizeof(MONITORINFOEXW)) return WinAPI.GetMonitorInfoA(monitor, info);
    MONITORINFOEXA narrow;
    memset(&narrow, 0, sizeof(narrow));
    narrow.cbSize = sizeof(narrow);
    BOOL result = WinAPI.GetMonitorInfoA(monitor, &narrow);
    MONITORINFOEXW* wide = reinterpret_cast<MONITORINFOEXW*>(info);
    wide->rcMonitor = narrow.rcMonitor;
    wide->rcWork = narrow.rcWork;
    wide->dwFlags = narrow.dwFlags;
    ToWide(wide->szDevice, sizeof(wide->szDevice), narrow.szDevice, sizeof(narrow.szDevice));
    return result;
}

BOOL GetTextMetrics_Wrap(HDC dc, LPTEXTMETRICW metrics)
{
    if (WinAPIWrap_UseUnicode()) return WinAPI.GetTextMetricsW(dc, metrics);
    TEXTMETRICA narrow;
    memset(&narrow, 0, sizeof(narrow));
    BOOL result = WinAPI.GetTextMetricsA(dc, &narrow);
    if (metrics == nullptr) return result;
    metrics->tmHeight = narrow.tmHeight;
    metrics->tmAscent = narrow.tmAscent;
    metrics->tmDescent = narrow.tmDescent;
    metrics->tmInternalLeading = narrow.tmInternalLeading;
    metrics->tmExternalLeading = narrow.tmExternalLeading;
    metrics->tmAveCharWidth = narrow.tmAveCharWidth;
    metrics->tmMaxCharWidth = narrow.tmMaxCharWidth;
    metrics->tmWeight = narrow.tmWeight;
    metrics->tmOverhang = narrow.tmOverhang;
    metrics->tmDigitizedAspectX = narrow.tmDigitizedAspectX;
    metrics->tmDigitizedAspectY = narrow.tmDigitizedAspectY;
    metrics->tmFirstChar = static_cast<BYTE>(narrow.tmFirstChar);
    metrics->tmLastChar = static_cast<BYTE>(narrow.tmLastChar);
    metrics->tmDefaultChar = static_cast<BYTE>(narrow.tmDefaultChar);
    metrics->tmBreakChar = static_cast<BYTE>(narrow.tmBreakChar);
    metrics->tmItalic = narrow.tmItalic;
    metrics->tmUnderlined = narrow.tmUnderlined;
    metrics->tmStruckOut = narrow.tmStruckOut;
    metrics->tmPitchAndFamily = narrow.tmPitchAndFamily;
    metrics->tmCharSet = narrow.tmCharSet;
    return result;
}

BOOL GetVersionEx_Wrap(LPOSVERSIONINFOW info)
{
    if (info == nullptr) return 0;
    if (WinAPIWrap_UseUnicode()) return WinAPI.GetVersionExW(info);
    OSVERSIONINFOA narrow;
    memset(&narrow, 0, sizeof(narrow));
    narrow.dwOSVersionInfoSize = sizeof(narrow);
    BOOL result = WinAPI.GetVersionExA(&narrow);
    info->dwOSVersionInfoSize = narrow.dwOSVersionInfoSize;
    info->dwMajorVersion = narrow.dwMajorVersion;
    info->dwMinorVersion = narrow.dwMinorVersion;
    info->dwBuildNumber = narrow.dwBuildNumber;
    info->dwPlatformId = narrow.dwPlatformId;
    ToWide(info->szCSDVersion, sizeof(info->szCSDVersion), narrow.szCSDVersion, sizeof(narrow.szCSDVersion));
    return result;
}

BOOL VerifyVersionInfo_Wrap(LPOSVERSIONINFOEXW info, DWORD typeMask, DWORDLONG conditionMask)
{
    if (WinAPIWrap_UseUnicode()) return WinAPI.VerifyVersionInfoW(info, typeMask, conditionMask);
    OSVERSIONINFOEXA narrow;
    memset(&narrow, 0, sizeof(narrow));
    narrow.dwOSVersionInfoSize = sizeof(narrow);
    narrow.dwMajorVersion = info->dwMajorVersion;
    narrow.dwMinorVersion = info->dwMinorVersion;
    narrow.dwBuildNumber = info->dwBuildNumber;
    narrow.dwPlatformId = info->dwPlatformId;
    narrow.wServicePackMajor = info->wServicePackMajor;
    narrow.wServicePackMinor = info->wServicePackMinor;
    narrow.wSuiteMask = info->wSuiteMask;
    narrow.wProductType = info->wProductType;
    narrow.wReserved = info->wReserved;
    ToNarrowField(narrow.szCSDVersion, sizeof(narrow.szCSDVersion), info->szCSDVersion, 128);
    return WinAPI.VerifyVersionInfoA(&narrow, typeMask, conditionMask);
}

ATOM RegisterClassEx_Wrap(const WNDCLASSEXW* windowClass)
{
    if (WinAPIWrap_UseUnicode()) return WinAPI.RegisterClassExW(windowClass);
    WNDCLASSEXA narrow;
    memset(&narrow, 0, sizeof(narrow));
    narrow.cbSize = sizeof(narrow);
    narrow.hIconSm = windowClass->hIconSm;
    return RegisterClassNarrow(windowClass, narrow,
                               [](WNDCLASSEXA* record) { return WinAPI.RegisterClassExA(record); });
}

ATOM RegisterClass_Wrap(const WNDCLASSW* windowClass)
{
    if (WinAPIWrap_UseUnicode()) return WinAPI.RegisterClassW(windowClass);
    WNDCLASSA narrow;
    memset(&narrow, 0, sizeof(narrow));
    return RegisterClassNarrow(windowClass, narrow, [](WNDCLASSA* record) { return WinAPI.RegisterClassA(record); });
}

BOOL InsertMenuItem_Wrap(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info)
{
    if (WinAPIWrap_UseUnicode()) return WinAPI.InsertMenuItemW(menu, item, byPosition, info);
    return PutMenuItemNarrow(info, [&](LPMENUITEMINFOA narrow) {
        return WinAPI.InsertMenuItemA(menu, item, byPosition, narrow);
    });
}

BOOL SetMenuItemInfo_Wrap(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info)
{
    if (WinAPIWrap_UseUnicode()) return WinAPI.SetMenuItemInfoW(menu, item, byPosition, info);
    return PutMenuItemNarrow(info, [&](LPMENUITEMINFOA narrow) {
        return WinAPI.SetMenuItemInfoA(menu, item, byPosition, narrow);
    });
}

// A string item's text comes through the shared buffer, bounded by its size;
// a null text goes to the system as it is, which then only reports the length.
BOOL GetMenuItemInfo_Wrap(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOW info)
{
    if (WinAPIWrap_UseUnicode()) return WinAPI.GetMenuItemInfoW(menu, item, byPosition, info);
    if (info == nullptr) return WinAPI.GetMenuItemInfoA(menu, item, byPosition, nullptr);
    MENUITEMINFOA narrow;
    memset(&narrow, 0, sizeof(narrow));
    CopyMenuItemFields(&narrow, info);
    int stringItem = IsStringItem(info) && info->dwTypeData != nullptr;
    UINT callerUnits = info->cch;
    if (stringItem) {
        MenuTextBuffer[0] = 0;
        narrow.dwTypeData = MenuTextBuffer;
        narrow.cch = callerUnits < static_cast<UINT>(MENU_TEXT_BYTES) ? callerUnits : MENU_TEXT_BYTES;
    } else {
        narrow.dwTypeData = reinterpret_cast<char*>(info->dwTypeData);
    }
    BOOL result = WinAPI.GetMenuItemInfoA(menu, item, byPosition, &narrow);
    LPWSTR callerText = info->dwTypeData;
    UINT size = info->cbSize;
    CopyMenuItemFields(info, &narrow);
    info->cbSize = size;
    if (stringItem) {
        info->dwTypeData = callerText;
        ToWide(callerText, static_cast<size_t>(callerUnits) * sizeof(wchar_t), MenuTextBuffer, MENU_TEXT_BYTES);
    } else {
        info->dwTypeData = reinterpret_cast<LPWSTR>(narrow.dwTypeData);
    }
    return result;
}

DWORD GetGlyphOutline_Wrap(HDC dc, UINT character, UINT format, LPGLYPHMETRICS metrics, DWORD bufferSize,
                           LPVOID buffer, const MAT2* matrix)
{
    if (WinAPIWrap_UseUnicode()) return WinAPI.GetGlyphOutlineW(dc, character, format, metrics, bufferSize, buffer, matrix);
    UINT narrow = CharCode_ConvertChar(character, CharCode_GetWCharCode(), CharCode_GetCharCode());
    return WinAPI.GetGlyphOutlineA(dc, narrow, format, metrics, bufferSize, buffer, matrix);
}

UINT DragQueryFile_Wrap(HDROP drop, UINT index, LPWSTR buffer, UINT size)
{
    if (WinAPIWrap_UseUnicode()) return WinAPI.DragQueryFileW(drop, index, buffer, size);
    if (buffer == nullptr) return WinAPI.DragQueryFileA(drop, index, nullptr, size);
    char narrow[PATH_STACK_BYTES];
    narrow[0] = 0;
    UINT result = WinAPI.DragQueryFileA(drop, index, narrow, size < sizeof(narrow) ? size : sizeof(narrow));
    ToWide(buffer, static_cast<size_t>(size) * sizeof(wchar_t), narrow, sizeof(narrow));
    return result;
}

DWORD GetCurrentDirectory_Wrap(DWORD length, LPWSTR buffer)
{
    if (WinAPIWrap_UseUnicode()) return WinAPI.GetCurrentDirectoryW(length, buffer);
    char narrow[PATH_STACK_BYTES];
    narrow[0] = 0;
    DWORD result = WinAPI.GetCurrentDirectoryA(sizeof(narrow), narrow);
    if (result >= sizeof(narrow)) return 0;
    return ReturnPath(result, narrow, length, buffer);
}

DWORD GetTempPath_Wrap(DWORD length, LPWSTR buffer)
{
    if (WinAPIWrap_UseUnicode()) return WinAPI.GetTempPathW(length, buffer);
    char narrow[TEMP_PATH_BYTES];
    narrow[0] = 0;
    DWORD result = WinAPI.GetTempPathA(sizeof(narrow), narrow);
    if (result >= sizeof(narrow)) return 0;
    return ReturnPath(result, narrow, length, buffer);
}

UINT GetTempFileName_Wrap(LPCWSTR folder, LPCWSTR prefix, UINT unique, LPWSTR buffer)
{
    if (WinAPIWrap_UseUnicode()) return WinAPI.GetTempFileNameW(folder, prefix, unique, buffer);
    NARROW_TEXT narrowFolder;
    NARROW_TEXT narrowPrefix;
    if (narrowFolder.Convert(folder) != 0 || narrowPrefix.Convert(prefix) != 0) return 0;
    char narrow[TEMP_PATH_BYTES];
    narrow[0] = 0;
    UINT result = WinAPI.GetTempFileNameA(narrowFolder.Text, narrowPrefix.Text, unique, narrow);
    ToWide(buffer, MAX_PATH * sizeof(wchar_t), narrow, sizeof(narrow));
    return result;
}

HRESULT CoCreateInstance_ASync(REFCLSID classId, LPUNKNOWN outer, DWORD context, REFIID interfaceId, LPVOID* result,
                               int asyncThread)
{
    // The main thread itself has nobody to hand the call to.
    if (!asyncThread || AsyncLoad_IsMainThread()) return WinAPI.CoCreateInstance(classId, outer, context, interfaceId, result);
    ASYNC_MAIN_THREAD_CALL call;
    memset(&call, 0, sizeof(call));
    call.Callback = CoCreateInstance_ASyncCallback;
    PutGuid(&call.Data[0], classId);
    call.Data[4] = reinterpret_cast<intptr_t>(outer);
    call.Data[5] = static_cast<intptr_t>(context);
    PutGuid(&call.Data[6], interfaceId);
    call.Data[10] = reinterpret_cast<intptr_t>(result);
    return AsyncLoad_RunOnMainThread(&call);
}

} // namespace Harvo
