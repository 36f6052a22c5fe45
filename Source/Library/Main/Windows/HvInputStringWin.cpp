// Key input, Windows half: start-up and shut-down of the module and of its
// TSF UI element sink, the IME on/off state of the main window, the IMM
// composition, clauses, attributes, candidates and reconversion, the re-open
// steps and composition limits of each pass, the mode name and the IME
// composition data block. Works on the IME part of INPUT_STRING_STATE.
// Calls: HvSystemWin, ../HvInputString, ../HvInputStringDraw,
// ../HvInputStringEdit; reads the records of HvWindow.
#include "../HvInputString.h"

#include "../HvChar.h"
#include "../HvCharName.h"
#include "../HvLog.h"
#include "../HvMemory.h"
#include "../HvSystem.h"
#include "../HvWindow.h"
#include "HvWinAPI.h"

#include <msctf.h>

#include <cstring>
#include <cwchar>
#include <new>

#ifndef TF_TMAE_UIELEMENTENABLEDONLY
#define TF_TMAE_UIELEMENTENABLEDONLY 0x00000004
#endif

namespace Harvo {

// The library's own declarations of the TSF interfaces it implements or reads.
struct K_IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;
};

struct K_ITfUIElementSink : K_IUnknown {
    virtual HRESULT STDMETHODCALLTYPE BeginUIElement(DWORD id, BOOL* show) = 0;
    virtual HRESULT STDMETHODCALLTYPE UpdateUIElement(DWORD id) = 0;
    virtual HRESULT STDMETHODCALLTYPE EndUIElement(DWORD id) = 0;
};

struct K_ITfCandidateListUIElement : K_IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetDescription(BSTR* description) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetGUID(GUID* guid) = 0;
    virtual HRESULT STDMETHODCALLTYPE Show(BOOL show) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsShown(BOOL* shown) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetUpdatedFlags(DWORD* flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDocumentMgr(void** manager) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCount(UINT* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSelection(UINT* index) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetString(UINT index, BSTR* text) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPageIndex(UINT* index, UINT size, UINT* pages) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPageIndex(UINT* index, UINT pages) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPage(UINT* page) = 0;
};

const IID IID_K_ITfUIElementSink = {0xea1ea136, 0x19df, 0x11d7, {0xa6, 0xd2, 0x00, 0x06, 0x5b, 0x84, 0x43, 0x5c}};
const IID IID_K_ITfUIElementMgr = {0xea1ea135, 0x19df, 0x11d7, {0xa6, 0xd2, 0x00, 0x06, 0x5b, 0x84, 0x43, 0x5c}};
const IID IID_K_ITfCandidateListUIElement = {0xea1ea138, 0x19df, 0x11d7, {0xa6, 0xd2, 0x00, 0x06, 0x5b, 0x84, 0x43, 0x5c}};
const IID IID_K_ITfSource = {0x4ea48a35, 0x60ae, 0x446f, {0x8f, 0xd6, 0xe6, 0xa8, 0xd8, 0x24, 0x59, 0xf7}};
const IID IID_K_ITfThreadMgrEx = {0x3e90ade3, 0x7594, 0x4cb0, {0xbb, 0x58, 0x69, 0x62, 0x8f, 0x5f, 0x45, 0x8c}};
const CLSID CLSID_K_TF_ThreadMgr = {0x529a9e6b, 0x6587, 0x4f23, {0xab, 0x9e, 0x9c, 0x7d, 0x68, 0x3e, 0x3c, 0x50}};

class HV_UIElementSink final : public K_ITfUIElementSink {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE BeginUIElement(DWORD id, BOOL* show) override;
    HRESULT STDMETHODCALLTYPE UpdateUIElement(DWORD id) override;
    HRESULT STDMETHODCALLTYPE EndUIElement(DWORD id) override;

private:
    LONG References = 1;
};

namespace {

const int COMPOSITION_BYTES = 1024;

INPUT_STRING_STATE& State()
{
    return InputStringState;
}

HWND MainWindow()
{
    return WindowState.MainWindow;
}

// The main window's input context, released when the guard goes.
struct IME_CONTEXT {
    HIMC Context = nullptr;
    IME_CONTEXT()
    {
        WinAPI_EnsureLoaded();
        if (WinAPI.ImmGetContext != nullptr && MainWindow() != nullptr) Context = WinAPI.ImmGetContext(MainWindow());
    }
    ~IME_CONTEXT()
    {
        if (Context != nullptr && WinAPI.ImmReleaseContext != nullptr) WinAPI.ImmReleaseContext(MainWindow(), Context);
    }
    // Bytes the IME gave, never more than the room.
    int Read(DWORD kind, void* buffer, int room)
    {
        if (Context == nullptr || WinAPI.ImmGetCompositionStringW == nullptr) return 0;
        LONG bytes = WinAPI.ImmGetCompositionStringW(Context, kind, buffer, static_cast<DWORD>(room));
        return bytes < 0 ? 0 : (bytes > room ? room : static_cast<int>(bytes));
    }
    void Notify(DWORD action, DWORD index, DWORD value)
    {
        if (Context != nullptr && WinAPI.ImmNotifyIME != nullptr) WinAPI.ImmNotifyIME(Context, action, index, value);
    }
    void SetComposition(DWORD index, void* data, DWORD bytes)
    {
        if (Context != nullptr && WinAPI.ImmSetCompositionStringW != nullptr) {
            WinAPI.ImmSetCompositionStringW(Context, index, data, bytes, nullptr, 0);
        }
    }
};

void FreeCandidates()
{
    INPUT_STRING_STATE& s = State();
    if (s.Candidates != nullptr) Memory_Free(s.Candidates);
    s.Candidates = nullptr;
    s.CandidateSize = 0;
}

int CountChars(const wchar_t* text, int units)
{
    int count = 0;
    for (int i = 0; i < units && text[i] != 0; count++) {
        i += text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < units ? 2 : 1;
    }
    return count;
}

// Units of the application's code that the first units of a UTF-16 text take.
int CharCodeLength(const wchar_t* text, int units)
{
    int code = CharCode_GetCharCode();
    int bytes = CharCode_ConvertString(text, units, CHAR_CODE_UTF16LE, nullptr, 0, code);
    return bytes <= 0 ? 0 : bytes / CharCode_GetUnitSize(code) - 1;
}

void ReadComposition(IME_CONTEXT& ime)
{
    memset(State().Composition, 0, COMPOSITION_BYTES);
    ime.Read(GCS_COMPSTR, State().Composition, COMPOSITION_BYTES);
}

void OnComposition(LPARAM flags)
{
    INPUT_STRING_STATE& s = State();
    IME_CONTEXT ime;
    if (flags & GCS_COMPSTR) ReadComposition(ime);
    if (flags & GCS_RESULTSTR) {
        memset(s.Composition, 0, COMPOSITION_BYTES);
        ime.Read(GCS_RESULTSTR, s.Composition, COMPOSITION_BYTES);
        for (int i = 0; s.Composition[i] != 0; i++) InputString_PushChar(s.Composition[i]);
        memset(s.Composition, 0, sizeof(s.Composition));
        ReadComposition(ime);
        FreeCandidates();
    }
    if (flags & GCS_CURSORPOS) {
        int units = ime.Context != nullptr && WinAPI.ImmGetCompositionStringW != nullptr
                        ? WinAPI.ImmGetCompositionStringW(ime.Context, GCS_CURSORPOS, nullptr, 0)
                        : 0;
        s.CompositionCursor = CountChars(s.Composition, units < 0 ? 0 : units);
    }
    if (flags & GCS_COMPCLAUSE) {
        memset(s.ClauseBoundaries, 0, sizeof(s.ClauseBoundaries));
        s.ClauseCount = ime.Read(GCS_COMPCLAUSE, s.ClauseBoundaries, sizeof(s.ClauseBoundaries)) / 4;
    }
    if (flags & GCS_COMPATTR) {
        memset(s.Attributes, 0, sizeof(s.Attributes));
        s.AttributeCount = ime.Read(GCS_COMPATTR, s.Attributes, sizeof(s.Attributes));
    }
}

void LogCandidateMemoryFailure(size_t size)
{
    Log_AddFormatW(L"漢字変換候補を保存するメモリの確保に失敗しました( 確保しようとしたサイズ %d バイト )",
                   static_cast<int>(size));
}

// A failed allocation leaves the list empty (the candidate window then stays away).
void ReadCandidates()
{
    INPUT_STRING_STATE& s = State();
    IME_CONTEXT ime;
    if (ime.Context == nullptr || WinAPI.ImmGetCandidateListW == nullptr) return;
    DWORD size = WinAPI.ImmGetCandidateListW(ime.Context, 0, nullptr, 0);
    if (size == 0) return;
    FreeCandidates();
    if (size > 0x1000000) return;
    s.Candidates = Memory_Alloc(size, HV_HERE);
    if (s.Candidates == nullptr) {
        LogCandidateMemoryFailure(size);
        return;
    }
    s.CandidateSize = static_cast<int>(size);
    if (WinAPI.ImmGetCandidateListW(ime.Context, 0, static_cast<CANDIDATELIST*>(s.Candidates), size) == 0) {
        FreeCandidates();
        Log_AddFormatW(L"漢字変換候補の取得に失敗しました  BufSize:%d\n", static_cast<int>(size));
    }
}

void OnOpenStatus(HWND window, UINT message, WPARAM first, LPARAM second)
{
    INPUT_STRING_STATE& s = State();
    if (s.OpenStatusGuard) return;
    s.OpenStatusGuard = 1;
    WinAPI.DefWindowProcW(window, message, first, second);
    LARGE_INTEGER start, now, frequency;
    WinAPI.QueryPerformanceFrequency(&frequency);
    WinAPI.QueryPerformanceCounter(&start);
    do {
        if (System_DispatchWindowMessages() != 0) break;
        WinAPI.QueryPerformanceCounter(&now);
    } while ((now.QuadPart - start.QuadPart) * 1000000 / frequency.QuadPart < 2000);
    s.OpenStatusGuard = 0;
    IME_CONTEXT ime;
    s.ImeOpen = ime.Context != nullptr && WinAPI.ImmGetOpenStatus != nullptr && WinAPI.ImmGetOpenStatus(ime.Context);
}

LRESULT OnNotify(HWND window, UINT message, WPARAM first, LPARAM second)
{
    switch (first) {
    case IMN_CHANGECANDIDATE:
    case IMN_OPENCANDIDATE:
    case IMN_SETCANDIDATEPOS:
        // With TSF the UI element sink delivers the list.
        if (State().ThreadManager == nullptr) ReadCandidates();
        return 0;
    case IMN_CLOSECANDIDATE:
        FreeCandidates();
        return 0;
    case IMN_SETOPENSTATUS:
        OnOpenStatus(window, message, first, second);
        return 0;
    default:
        return WinAPI.DefWindowProcW(window, message, first, second);
    }
}

// The offered string is the selection, or the whole text without one.
LRESULT OnReconvert(RECONVERTSTRING* record)
{
    INPUT_STRING_STATE& s = State();
    KEY_INPUT_RECORD* r = InputString_GetRecord(s.ActiveHandle);
    if (r == nullptr) return 0;
    int selected = r->SelectionStart != -1;
    int lo = selected ? (r->SelectionStart < r->SelectionEnd ? r->SelectionStart : r->SelectionEnd) : 0;
    int hi = selected ? (r->SelectionStart < r->SelectionEnd ? r->SelectionEnd : r->SelectionStart) : r->Length;
    int n = hi - lo;
    if (record == nullptr) return (n + 1) * 2 + 32;
    wchar_t* text = reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(record) + 32);
    memcpy(text, r->Text + lo, n * sizeof(wchar_t));
    text[n] = 0;
    record->dwStrLen = n;
    record->dwStrOffset = 32;
    record->dwTargetStrLen = 0;
    record->dwTargetStrOffset = 0;
    IME_CONTEXT ime;
    if (selected) {
        record->dwCompStrLen = n;
        record->dwCompStrOffset = 0;
    } else {
        record->dwCompStrOffset = r->Cursor * 2;
        record->dwCompStrLen = r->Length;
    }
    if (ime.Context == nullptr || WinAPI.ImmSetCompositionStringW == nullptr) return 0;
    WinAPI.ImmSetCompositionStringW(ime.Context, SCS_QUERYRECONVERTSTRING, record, record->dwSize, nullptr, 0);
    if (!WinAPI.ImmSetCompositionStringW(ime.Context, SCS_SETRECONVERTSTRING, record, record->dwSize, nullptr, 0)) {
        return 0;
    }
    if (!selected) {
        r->SelectionStart = static_cast<int>(record->dwCompStrOffset / 2);
        r->SelectionEnd = r->SelectionStart + static_cast<int>(record->dwCompStrLen);
        if (r->SelectionEnd > r->Length) r->SelectionEnd = r->Length;
        r->Cursor = r->SelectionStart;
    }
    InputString_DeleteSelection(r);
    return 0;
}

void StartTsf()
{
    INPUT_STRING_STATE& s = State();
    void* manager = nullptr;
    if (WinAPI.CoCreateInstance == nullptr ||
        FAILED(WinAPI.CoCreateInstance(CLSID_K_TF_ThreadMgr, nullptr, CLSCTX_INPROC_SERVER, IID_K_ITfThreadMgrEx,
                                       &manager)) ||
        manager == nullptr) {
        return;
    }
    ITfThreadMgrEx* threads = static_cast<ITfThreadMgrEx*>(manager);
    TfClientId client = 0;
    HV_UIElementSink* sink = nullptr;
    ITfSource* source = nullptr;
    int ok = SUCCEEDED(threads->ActivateEx(&client, TF_TMAE_UIELEMENTENABLEDONLY));
    if (ok) sink = new (std::nothrow) HV_UIElementSink();
    ok = ok && sink != nullptr && SUCCEEDED(threads->QueryInterface(IID_K_ITfSource, reinterpret_cast<void**>(&source)));
    ok = ok && SUCCEEDED(source->AdviseSink(IID_K_ITfUIElementSink, reinterpret_cast<IUnknown*>(sink), &s.AdviseCookie));
    if (source != nullptr) source->Release();
    if (!ok) {
        if (sink != nullptr) sink->Release();
        threads->Release();
        return;
    }
    s.ThreadManager = threads;
    s.UiSink = sink;
}

// The element of an id as a candidate list, or null.
K_ITfCandidateListUIElement* CandidateElement(IUnknown* element)
{
    void* list = nullptr;
    if (FAILED(element->QueryInterface(IID_K_ITfCandidateListUIElement, &list))) return nullptr;
    return static_cast<K_ITfCandidateListUIElement*>(list);
}

IUnknown* GetUiElement(DWORD id)
{
    ITfThreadMgrEx* threads = State().ThreadManager;
    if (threads == nullptr) return nullptr;
    ITfUIElementMgr* manager = nullptr;
    if (FAILED(threads->QueryInterface(IID_K_ITfUIElementMgr, reinterpret_cast<void**>(&manager))) || manager == nullptr) {
        return nullptr;
    }
    ITfUIElement* element = nullptr;
    if (FAILED(manager->GetUIElement(id, &element))) element = nullptr;
    manager->Release();
    return element;
}

// Units of a candidate string, at most the room left; 0 when it cannot be read.
UINT CandidateUnits(K_ITfCandidateListUIElement* list, UINT index)
{
    BSTR text = nullptr;
    if (FAILED(list->GetString(index, &text)) || text == nullptr) return 0;
    UINT units = static_cast<UINT>(wcslen(text));
    WinAPI.SysFreeString(text);
    return units;
}

// Count, selection, offsets and strings in the layout of the IMM candidate list.
void CopyTsfCandidateList(K_ITfCandidateListUIElement* list)
{
    INPUT_STRING_STATE& s = State();
    FreeCandidates();
    UINT count = 0, selection = 0;
    int ok = SUCCEEDED(list->GetSelection(&selection)) && SUCCEEDED(list->GetCount(&count));
    if (!ok || count > 0x10000) count = selection = 0;
    // The first read's lengths lay out the block, so every candidate is kept however long the list.
    UINT* units = count == 0 ? nullptr : static_cast<UINT*>(Memory_Alloc(count * sizeof(UINT), HV_HERE));
    if (count != 0 && units == nullptr) {
        LogCandidateMemoryFailure(count * sizeof(UINT));
        return;
    }
    size_t size = count * 4 + 24;
    for (UINT i = 0; i < count; i++) {
        units[i] = CandidateUnits(list, i);
        size += (units[i] + 1) * 2;
    }
    s.Candidates = Memory_AllocZero(size, HV_HERE);
    if (s.Candidates == nullptr) {
        LogCandidateMemoryFailure(size);
        if (units != nullptr) Memory_Free(units);
        return;
    }
    s.CandidateSize = static_cast<int>(size);
    CANDIDATELIST* block = static_cast<CANDIDATELIST*>(s.Candidates);
    block->dwSize = static_cast<DWORD>(size);
    block->dwCount = count;
    block->dwSelection = selection;
    DWORD offset = count * 4 + 24;
    for (UINT i = 0; i < count; i++) {
        block->dwOffset[i] = offset;
        wchar_t* target = reinterpret_cast<wchar_t*>(static_cast<char*>(s.Candidates) + offset);
        BSTR text = nullptr;
        // The second read may give a longer string than the first: only the measured units are copied.
        if (SUCCEEDED(list->GetString(i, &text)) && text != nullptr) {
            size_t n = wcslen(text);
            if (n > units[i]) n = units[i];
            memcpy(target, text, n * sizeof(wchar_t));
            WinAPI.SysFreeString(text);
        }
        offset += (units[i] + 1) * 2;
    }
    if (units != nullptr) Memory_Free(units);
}

// The names of the conversion modes, built once in the wide character code.
const wchar_t* const ModeNames[6] = {L"全角カタカナ", L"半角カタカナ", L"全角ひらがな", L"全角英数", L"半角英数",
                                     L"不明な入力モード"};

int ModeIndex(DWORD mode)
{
    if ((mode & 0xB) == 0xB) return 0;
    if ((mode & 3) == 3) return 1;
    if ((mode & 9) == 9) return 2;
    // Full shape with neither the native nor the katakana bit: full-width alphanumerics.
    if ((mode & 0xB) == 8) return 3;
    return 4;
}

} // namespace

HRESULT STDMETHODCALLTYPE HV_UIElementSink::QueryInterface(REFIID riid, void** object)
{
    if (object == nullptr) return E_INVALIDARG;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_K_ITfUIElementSink)) {
        *object = this;
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE HV_UIElementSink::AddRef()
{
    return static_cast<ULONG>(++References);
}

ULONG STDMETHODCALLTYPE HV_UIElementSink::Release()
{
    LONG left = --References;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

namespace {

// Runs found() once the id names an element, then the action on the element's candidate list, when it
// is one.
template <typename FOUND, typename ACTION>
HRESULT WithCandidateElement(DWORD id, FOUND found, ACTION action)
{
    IUnknown* element = GetUiElement(id);
    if (element == nullptr) return E_INVALIDARG;
    found();
    K_ITfCandidateListUIElement* list = CandidateElement(element);
    if (list != nullptr) {
        action(list);
        list->Release();
    }
    element->Release();
    return S_OK;
}

} // namespace

// TSF draws no candidate window of its own: the library draws the list.
HRESULT STDMETHODCALLTYPE HV_UIElementSink::BeginUIElement(DWORD id, BOOL* show)
{
    return WithCandidateElement(id, [show] { if (show != nullptr) *show = FALSE; },
                                [](K_ITfCandidateListUIElement* list) {
        State().CandidateElementCount++;
        CopyTsfCandidateList(list);
    });
}

HRESULT STDMETHODCALLTYPE HV_UIElementSink::UpdateUIElement(DWORD id)
{
    return WithCandidateElement(id, [] {}, [](K_ITfCandidateListUIElement* list) { CopyTsfCandidateList(list); });
}

HRESULT STDMETHODCALLTYPE HV_UIElementSink::EndUIElement(DWORD id)
{
    return WithCandidateElement(id, [] {}, [](K_ITfCandidateListUIElement*) {
        if (--State().CandidateElementCount == 0) FreeCandidates();
        if (State().CandidateElementCount < 0) State().CandidateElementCount = 0;
    });
}

int InputString_Initialize()
{
    INPUT_STRING_STATE& s = State();
    WinAPI_EnsureLoaded();
    Log_AddTextW(L"文字コードバッファの初期化を行います... ");
    int appSetting = s.AppImeSetting, enabled = s.ImeEnabled, tsfDisabled = s.TsfDisabled;
    HIMC saved = s.SavedContext;
    memset(&s, 0, sizeof(s));
    s.AppImeSetting = appSetting;
    s.ImeEnabled = enabled;
    s.TsfDisabled = tsfDisabled;
    s.SavedContext = saved;
    if (!s.ImeEnabled && WinAPI.ImmAssociateContext != nullptr && MainWindow() != nullptr) {
        HIMC context = WinAPI.ImmAssociateContext(MainWindow(), nullptr);
        if (context != nullptr) s.SavedContext = context;
    }
    InputString_ResetColors();
    if (!s.TsfDisabled && WindowState.Settings.SystemVersion >= 265) StartTsf();
    s.Font = -1;
    s.ActiveHandle = -1;
    s.BlinkInterval = 500;
    s.CursorVisible = 1;
    Log_AddTextW(L"完了しました\n");
    return 0;
}

int InputString_TerminateTsf()
{
    INPUT_STRING_STATE& s = State();
    if (s.ThreadManager == nullptr) return 0;
    if (s.UiSink != nullptr) {
        ITfSource* source = nullptr;
        if (SUCCEEDED(s.ThreadManager->QueryInterface(IID_K_ITfSource, reinterpret_cast<void**>(&source)))) {
            source->UnadviseSink(s.AdviseCookie);
            source->Release();
        }
    }
    s.ThreadManager->Deactivate();
    s.ThreadManager->Release();
    s.ThreadManager = nullptr;
    if (s.UiSink != nullptr) s.UiSink->Release();
    s.UiSink = nullptr;
    return 0;
}

LRESULT InputString_OnImeNotify(HWND window, UINT message, WPARAM first, LPARAM second)
{
    INPUT_STRING_STATE& s = State();
    WinAPI_EnsureLoaded();
    s.ImeMessageFlag = 1;
    InputString_ResetCursorBlink();
    switch (message) {
    case WM_IME_SETCONTEXT:
        // Without the show bits the system shows none of its IME windows.
        return WinAPI.DefWindowProcW(window, message, first, 0);
    case WM_IME_STARTCOMPOSITION:
        s.CompositionCursor = 0;
        s.Composing = 1;
        return 0;
    case WM_IME_ENDCOMPOSITION:
        memset(s.Composition, 0, COMPOSITION_BYTES);
        s.Composing = 0;
        return 0;
    case WM_IME_COMPOSITION:
        OnComposition(second);
        return 0;
    case WM_IME_NOTIFY:
        return OnNotify(window, message, first, second);
    case WM_IME_REQUEST:
        if (s.ActiveHandle == -1 || first != IMR_RECONVERTSTRING) {
            WinAPI.DefWindowProcW(window, message, first, second);
            return 0;
        }
        return OnReconvert(reinterpret_cast<RECONVERTSTRING*>(second));
    default:
        return WinAPI.DefWindowProcW(window, message, first, second);
    }
}

int InputString_ApplyImeEnable(int force)
{
    INPUT_STRING_STATE& s = State();
    WinAPI_EnsureLoaded();
    int wanted = s.AppImeSetting || s.ImeWantedByHandle ? 1 : 0;
    if (wanted == s.ImeEnabled && !force) return 0;
    HWND window = MainWindow();
    if (WinAPI.WINNLSEnableIME != nullptr && window != nullptr) WinAPI.WINNLSEnableIME(window, wanted);
    s.ImeEnabled = wanted;
    if (WinAPI.ImmAssociateContext != nullptr && window != nullptr) {
        if (wanted) {
            if (s.SavedContext != nullptr) WinAPI.ImmAssociateContext(window, s.SavedContext);
        } else {
            HIMC context = WinAPI.ImmAssociateContext(window, nullptr);
            if (context != nullptr) s.SavedContext = context;
        }
    }
    if (!wanted) {
        FreeCandidates();
        memset(s.Composition, 0, COMPOSITION_BYTES);
        s.Composing = 0;
    }
    return 0;
}

int InputString_SetImeOpenStatus(int open)
{
    IME_CONTEXT ime;
    if (ime.Context != nullptr && WinAPI.ImmSetOpenStatus != nullptr) WinAPI.ImmSetOpenStatus(ime.Context, open == 1);
    return 0;
}

void InputString_RunImeReopen()
{
    INPUT_STRING_STATE& s = State();
    if (s.ReopenStep == 0) return;
    for (int step = s.ReopenStep; step <= 4; step++) {
        if (step == 1) {
            IME_CONTEXT ime;
            memset(s.Composition, 0, COMPOSITION_BYTES);
            memset(s.SavedComposition, 0, sizeof(s.SavedComposition));
            // The last unit stays 0, so the length taken in step 4 ends inside the field.
            ime.Read(GCS_COMPSTR, s.SavedComposition, sizeof(s.SavedComposition) - sizeof(wchar_t));
            ime.Notify(NI_COMPOSITIONSTR, CPS_CANCEL, 0);
        } else if (step == 2 || step == 3) {
            InputString_SetImeOpenStatus(step == 3);
        } else {
            IME_CONTEXT ime;
            if (ime.Context != nullptr && WinAPI.ImmSetOpenStatus != nullptr) WinAPI.ImmSetOpenStatus(ime.Context, 1);
            ime.SetComposition(SCS_SETSTR, s.SavedComposition,
                               static_cast<DWORD>(wcslen(s.SavedComposition) * sizeof(wchar_t)));
        }
    }
    s.ReopenStep = 0;
}

// Cuts the running composition to the room the handle has left and to the composition maximum.
void InputString_LimitComposition(KEY_INPUT_RECORD* r)
{
    INPUT_STRING_STATE& s = State();
    int t = InputString_MeasureInCharCode(r->Text, r->Length, r->Scratch, static_cast<size_t>(r->ScratchSize));
    int c = CharCodeLength(s.Composition, -1);
    int allowance = 0x10000, tooLong = 0;
    if (s.LimitToHandleSpace && r->MaxLength < t + c) {
        tooLong = 1;
        allowance = r->MaxLength - t;
    }
    if (s.CompositionMax > 0 && s.CompositionMax < c) {
        tooLong = 1;
        if (s.CompositionMax < allowance) allowance = s.CompositionMax;
    }
    if (!tooLong) return;
    IME_CONTEXT ime;
    wchar_t composition[1025] = {};
    ime.Read(GCS_COMPSTR, composition, COMPOSITION_BYTES);
    int units = 0;
    while (composition[units] != 0) {
        int step = composition[units] >= 0xD800 && composition[units] <= 0xDBFF && composition[units + 1] != 0 ? 2 : 1;
        if (CharCodeLength(composition, units + step) > allowance) break;
        units += step;
    }
    composition[units] = 0;
    ime.Notify(NI_COMPOSITIONSTR, CPS_CANCEL, 0);
    ime.SetComposition(SCS_SETSTR, composition, static_cast<DWORD>(units * sizeof(wchar_t)));
}

void InputString_CancelComposition()
{
    IME_CONTEXT ime;
    memset(State().Composition, 0, COMPOSITION_BYTES);
    ime.Notify(NI_COMPOSITIONSTR, CPS_CANCEL, 0);
}

void InputString_SetCandidatePage(int pageSize, int pageStart)
{
    IME_CONTEXT ime;
    ime.Notify(NI_SETCANDIDATE_PAGESIZE, 0, static_cast<DWORD>(pageSize));
    ime.Notify(NI_SETCANDIDATE_PAGESTART, 0, static_cast<DWORD>(pageStart));
}

int InputString_CandidateCount()
{
    const INPUT_STRING_STATE& s = State();
    if (s.Candidates == nullptr || s.CandidateSize < 24) return 0;
    const CANDIDATELIST* list = static_cast<const CANDIDATELIST*>(s.Candidates);
    DWORD room = (static_cast<DWORD>(s.CandidateSize) - 24) / 4;
    return static_cast<int>(list->dwCount < room ? list->dwCount : room);
}

int InputString_CandidateSelection()
{
    if (InputString_CandidateCount() == 0) return 0;
    return static_cast<int>(static_cast<const CANDIDATELIST*>(State().Candidates)->dwSelection);
}

// A candidate whose offset or terminator lies outside the block reads as empty.
const wchar_t* InputString_CandidateAt(int index)
{
    const INPUT_STRING_STATE& s = State();
    if (index < 0 || index >= InputString_CandidateCount()) return L"";
    const CANDIDATELIST* list = static_cast<const CANDIDATELIST*>(s.Candidates);
    DWORD offset = list->dwOffset[index];
    if (offset < 24 || offset >= static_cast<DWORD>(s.CandidateSize) || offset % 2 != 0) return L"";
    const wchar_t* text = reinterpret_cast<const wchar_t*>(static_cast<const char*>(s.Candidates) + offset);
    size_t room = (s.CandidateSize - offset) / 2;
    return wmemchr(text, 0, room) != nullptr ? text : L"";
}

int EnableImeInput(int flag)
{
    State().AppImeSetting = flag;
    InputString_ApplyImeEnable(0);
    return 0;
}

int IsImeInputEnabled()
{
    return State().AppImeSetting;
}

int EnableTsfUiElements(int flag)
{
    State().TsfDisabled = flag == 0 ? 1 : 0;
    return 0;
}

int ConsumeImeActivityFlag()
{
    int flag = State().ImeMessageFlag;
    State().ImeMessageFlag = 0;
    return flag;
}

// The buffer takes 64 bytes of the wide character code.
int GetImeInputModeNameW(wchar_t* buffer)
{
    INPUT_STRING_STATE& s = State();
    if (!s.ImeEnabled || !s.ImeOpen || buffer == nullptr) return -1;
    if (!s.ModeNamesBuilt) {
        for (int i = 0; i < 6; i++) {
            CharCode_ConvertString(ModeNames[i], -1, CHAR_CODE_UTF16LE, s.ModeNames[i], sizeof(s.ModeNames[i]),
                                   CharCode_GetWCharCode());
        }
        s.ModeNamesBuilt = 1;
    }
    DWORD mode = 0, sentence = 0;
    IME_CONTEXT ime;
    if (ime.Context != nullptr && WinAPI.ImmGetConversionStatus != nullptr) {
        WinAPI.ImmGetConversionStatus(ime.Context, &mode, &sentence);
    }
    memcpy(buffer, s.ModeNames[ModeIndex(mode)], sizeof(s.ModeNames[0]));
    return 0;
}

int GetImeInputModeName(char* buffer)
{
    wchar_t name[64];
    if (GetImeInputModeNameW(name) != 0) return -1;
    CharCode_ConvertString(name, -1, CharCode_GetWCharCode(), buffer, 64, CharCode_GetCharCode());
    return 0;
}

IME_COMPOSITION_DATA* QueryImeCompositionData()
{
    INPUT_STRING_STATE& s = State();
    if (s.ImeInputData != nullptr) Memory_Free(s.ImeInputData);
    s.ImeInputData = nullptr;
    if (!s.ImeEnabled || !s.ImeOpen || s.Composition[0] == 0) return nullptr;
    int code = CharCode_GetCharCode(), unit = CharCode_GetUnitSize(code);
    size_t units = wcslen(s.Composition);
    int boundaries = s.ClauseCount < 1024 ? s.ClauseCount : 1024;
    int candidates = InputString_CandidateCount();
    size_t size = units * 8 + (boundaries >= 2 ? boundaries * 8 + 56 : 64);
    if (candidates > 0) size += static_cast<size_t>(s.CandidateSize) * 8 + candidates * 8;
    char* block = static_cast<char*>(Memory_AllocZero(size, HV_HERE));
    if (block == nullptr) {
        Log_AddTextW(L"ＩＭＥ入力情報用のメモリの確保に失敗しました\n");
        return nullptr;
    }
    IME_COMPOSITION_DATA* data = reinterpret_cast<IME_COMPOSITION_DATA*>(block);
    char* at = block + sizeof(IME_COMPOSITION_DATA);
    char* end = block + size;
    data->Composition = at;
    int bytes = CharCode_ConvertString(s.Composition, -1, CHAR_CODE_UTF16LE, at, end - at, code);
    at += bytes > 0 ? bytes : unit;
    int cursorUnits = 0;
    for (int i = 0; i < s.CompositionCursor && s.Composition[cursorUnits] != 0; i++) {
        cursorUnits += s.Composition[cursorUnits] >= 0xD800 && s.Composition[cursorUnits] <= 0xDBFF ? 2 : 1;
    }
    data->Cursor = static_cast<uint32_t>(CharCodeLength(s.Composition, cursorUnits));
    data->CursorClause = -1;
    if (boundaries >= 2) {
        at += (8 - reinterpret_cast<uintptr_t>(at) % 8) % 8;
        data->Clauses = reinterpret_cast<int*>(at);
        data->ClauseCount = boundaries - 1;
        for (int i = 0; i < data->ClauseCount; i++) {
            int from = s.ClauseBoundaries[i], to = s.ClauseBoundaries[i + 1];
            from = from < 0 ? 0 : (from > static_cast<int>(units) ? static_cast<int>(units) : from);
            to = to < from ? from : (to > static_cast<int>(units) ? static_cast<int>(units) : to);
            data->Clauses[i * 2] = CharCodeLength(s.Composition, from);
            data->Clauses[i * 2 + 1] = CharCodeLength(s.Composition, to) - data->Clauses[i * 2];
            if (data->CursorClause == -1 && data->Clauses[i * 2] == static_cast<int>(data->Cursor)) data->CursorClause = i;
        }
        at += data->ClauseCount * 2 * sizeof(int);
    }
    if (candidates > 0) {
        at += (8 - reinterpret_cast<uintptr_t>(at) % 8) % 8;
        data->Candidates = reinterpret_cast<char**>(at);
        at += candidates * sizeof(char*);
        data->CandidateCount = candidates;
        data->SelectedCandidate = InputString_CandidateSelection();
        for (int i = 0; i < candidates; i++) {
            data->Candidates[i] = at;
            int written = CharCode_ConvertString(InputString_CandidateAt(i), -1, CHAR_CODE_UTF16LE, at, end - at, code);
            at += written > 0 ? written : unit;
        }
    }
    int converted = s.AttributeCount > 0;
    for (int i = 0; i < s.AttributeCount; i++) converted = converted && s.Attributes[i] != 0;
    data->Converted = converted;
    s.ImeInputData = data;
    return data;
}

int ReplaceImeCompositionW(const wchar_t* text)
{
    INPUT_STRING_STATE& s = State();
    if (text == nullptr || QueryImeCompositionData() == nullptr) return 0;
    IME_CONTEXT ime;
    memset(s.Composition, 0, sizeof(s.Composition));
    size_t units = wcslen(text);
    if (units > 1023) units = 1023;
    memcpy(s.Composition, text, units * sizeof(wchar_t));
    ime.SetComposition(SCS_SETSTR, s.Composition, static_cast<DWORD>(units * sizeof(wchar_t)));
    return 0;
}

// Two- and four-byte codes hold zero bytes, and a four-byte unit may become a pair: the shared converter
// measures and sizes for both.
int ReplaceImeComposition(const char* text)
{
    if (text == nullptr) return -1;
    return CharCode_CallWithWide(text, [](const wchar_t* wide) { return ReplaceImeCompositionW(wide); });
}

int ReplaceImeCompositionLen(const char* text, uint64_t length)
{
    if (text == nullptr) return -1;
    return CharCode_CallWithWideLen(text, static_cast<size_t>(length),
                                    [](const wchar_t* wide) { return ReplaceImeCompositionW(wide); });
}

int SetImeLimitToKeyInputSpace(int flag)
{
    State().LimitToHandleSpace = flag;
    return 0;
}

int SetImeCompositionMaxLength(int length)
{
    State().CompositionMax = length;
    return 0;
}

} // namespace Harvo
