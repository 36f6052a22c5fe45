/*
 * Answers the library's IMM calls and its text-services queries from two global scripts that a
 * test fills in. InstallFakeIme saves the real table entries and points the table at the fakes,
 * which read FakeIme and record in it what the library sends; RemoveFakeIme undoes this. The
 * text-services side needs no table change: FakeTsfThreadManager returns a static object whose
 * query leads to the element manager, which hands out the one candidate list reading FakeTsfList.
 */
#include "HvTestImeFakes.h"

#include "HvWinAPI.h"

#include <msctf.h>

#include <cstring>

namespace HarvoTest {

FAKE_IME FakeIme;
FAKE_TSF_LIST FakeTsfList;

namespace {

// An arbitrary non-null value, so a null test on the context passes. It is never dereferenced
// here, and the fakes ignore the context they are given.
HIMC const FakeContext = reinterpret_cast<HIMC>(static_cast<uintptr_t>(0x4D30));

// One field for each entry in the HV_WINAPI_IMM32 list, typed from the table itself, so an entry
// added to that list is saved and restored with no change here.
struct SAVED_IMM {
#define HV_SAVED_IMM(name) decltype(Harvo::WinAPI.name) name;
    HV_WINAPI_IMM32(HV_SAVED_IMM)
#undef HV_SAVED_IMM
    bool Installed = false;
} Saved;

HIMC WINAPI FakeGetContext(HWND)
{
    return FakeContext;
}

BOOL WINAPI FakeReleaseContext(HWND, HIMC)
{
    return TRUE;
}

// Nothing is really attached or detached: whatever context is passed, FakeGetContext goes on
// returning FakeContext.
HIMC WINAPI FakeAssociateContext(HWND, HIMC)
{
    return FakeContext;
}

BOOL WINAPI FakeGetOpenStatus(HIMC)
{
    return FakeIme.Open;
}

BOOL WINAPI FakeSetOpenStatus(HIMC, BOOL open)
{
    FakeIme.Open = open;
    return TRUE;
}

BOOL WINAPI FakeGetConversionStatus(HIMC, LPDWORD conversion, LPDWORD sentence)
{
    if (conversion != nullptr) *conversion = FakeIme.Conversion;
    if (sentence != nullptr) *sentence = 0;
    return TRUE;
}

BOOL WINAPI FakeNotifyIME(HIMC, DWORD action, DWORD, DWORD value)
{
    FakeIme.Notifications.emplace_back(action, value);
    return TRUE;
}

// Follows the IMM size convention: without a buffer or room it returns the bytes needed, otherwise
// it copies what fits and returns the bytes copied. Six bytes into a room of four copy four and
// return 4. No terminator is added.
LONG Copy(const void* data, size_t bytes, LPVOID buffer, DWORD room)
{
    if (buffer == nullptr || room == 0) return static_cast<LONG>(bytes);
    size_t copied = bytes < room ? bytes : room;
    memcpy(buffer, data, copied);
    return static_cast<LONG>(copied);
}

LONG WINAPI FakeGetCompositionString(HIMC, DWORD kind, LPVOID buffer, DWORD room)
{
    switch (kind) {
    // Sizes are in bytes, not characters: a composition of three characters reports 6.
    case GCS_COMPSTR: return Copy(FakeIme.Composition.data(), FakeIme.Composition.size() * 2, buffer, room);
    case GCS_RESULTSTR: return Copy(FakeIme.Result.data(), FakeIme.Result.size() * 2, buffer, room);
    // The cursor is the return value itself; the buffer is not touched.
    case GCS_CURSORPOS: return FakeIme.Cursor;
    case GCS_COMPCLAUSE: return Copy(FakeIme.Clauses.data(), FakeIme.Clauses.size() * 4, buffer, room);
    case GCS_COMPATTR: return Copy(FakeIme.Attributes.data(), FakeIme.Attributes.size(), buffer, room);
    default: return 0;
    }
}

BOOL WINAPI FakeSetCompositionString(HIMC, DWORD, LPVOID data, DWORD bytes, LPVOID, DWORD)
{
    // The length arrives in bytes and may include the terminator. "abc" sent as 8 bytes gives four
    // characters, and the loop below trims the last, so tests compare the same text either way.
    FakeIme.Replaced.assign(static_cast<const wchar_t*>(data), bytes / 2);
    while (!FakeIme.Replaced.empty() && FakeIme.Replaced.back() == 0) FakeIme.Replaced.pop_back();
    return TRUE;
}

// A CANDIDATELIST with its offsets, followed by the strings.
DWORD WINAPI FakeGetCandidateList(HIMC, DWORD, LPCANDIDATELIST list, DWORD room)
{
    DWORD count = static_cast<DWORD>(FakeIme.Candidates.size());
    if (count == 0) return 0;
    // The offset table holds one entry per candidate, so the header grows with the count. For "ab"
    // and "c" it is 24 + 2 * 4 = 32 bytes, the strings with terminators add 6 and 4, and the size
    // is 42, with offsets 32 and 38.
    DWORD header = static_cast<DWORD>(offsetof(CANDIDATELIST, dwOffset) + sizeof(DWORD) * count);
    DWORD size = header;
    for (const std::wstring& text : FakeIme.Candidates) size += static_cast<DWORD>((text.size() + 1) * 2);
    if (list == nullptr) return size;
    // A short buffer gets nothing at all, unlike the composition strings, which are cut to fit.
    if (room < size) return 0;
    memset(list, 0, size);
    list->dwSize = size;
    list->dwStyle = IME_CAND_READ;
    list->dwCount = count;
    list->dwSelection = static_cast<DWORD>(FakeIme.Selection);
    list->dwPageSize = 9;
    DWORD at = header;
    for (DWORD i = 0; i < count; i++) {
        list->dwOffset[i] = at;
        memcpy(reinterpret_cast<char*>(list) + at, FakeIme.Candidates[i].c_str(), (FakeIme.Candidates[i].size() + 1) * 2);
        at += static_cast<DWORD>((FakeIme.Candidates[i].size() + 1) * 2);
    }
    return size;
}

DWORD WINAPI FakeGetCandidateListCount(HIMC, LPDWORD size)
{
    // Runs the size query of the list itself, so both entries agree on the bytes needed.
    if (size != nullptr) *size = FakeGetCandidateList(FakeContext, 0, nullptr, 0);
    return FakeIme.Candidates.empty() ? 0 : 1;
}

const IID ElementManagerId = {0xea1ea135, 0x19df, 0x11d7, {0xa6, 0xd2, 0x00, 0x06, 0x5b, 0x84, 0x43, 0x5c}};
const IID CandidateListId = {0xea1ea138, 0x19df, 0x11d7, {0xa6, 0xd2, 0x00, 0x06, 0x5b, 0x84, 0x43, 0x5c}};
const IID ElementId = {0xea1ea137, 0x19df, 0x11d7, {0xa6, 0xd2, 0x00, 0x06, 0x5b, 0x84, 0x43, 0x5c}};

// Static objects: reference counts are not kept. The candidate-list methods
// follow the element's in the order of the candidate-list interface.
class FAKE_CANDIDATE_LIST : public ITfUIElement {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (id != IID_IUnknown && id != CandidateListId && id != ElementId) return E_NOINTERFACE;
        *object = this;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetDescription(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetGUID(GUID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Show(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE IsShown(BOOL* shown) override
    {
        *shown = FALSE;
        return S_OK;
    }
    // This and the virtuals below are new, not overrides, so their order of declaration fixes
    // their vtable slots. A caller using the candidate-list interface calls by slot; moving or
    // inserting one would send its calls to the wrong method.
    virtual HRESULT STDMETHODCALLTYPE GetUpdatedFlags(DWORD* flags)
    {
        *flags = 0;
        return S_OK;
    }
    virtual HRESULT STDMETHODCALLTYPE GetDocumentMgr(ITfDocumentMgr**) { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE GetCount(UINT* count)
    {
        *count = static_cast<UINT>(FakeTsfList.Candidates.size());
        return S_OK;
    }
    virtual HRESULT STDMETHODCALLTYPE GetSelection(UINT* index)
    {
        *index = FakeTsfList.Selection;
        return S_OK;
    }
    virtual HRESULT STDMETHODCALLTYPE GetString(UINT index, BSTR* text)
    {
        if (index >= FakeTsfList.Candidates.size()) return E_INVALIDARG;
        std::wstring value = FakeTsfList.Candidates[index];
        // Reads counts calls over all indexes, and only while the flag is set. With three
        // candidates the first three calls return the plain text and the fourth onward the longer
        // one, which suits a caller that measures every string before copying any.
        if (FakeTsfList.LongerOnSecondRead && FakeTsfList.Reads++ >= static_cast<int>(FakeTsfList.Candidates.size())) {
            value += L"-longer-than-measured";
        }
        *text = Harvo::WinAPI.SysAllocString(value.c_str());
        return S_OK;
    }
    virtual HRESULT STDMETHODCALLTYPE GetPageIndex(UINT*, UINT, UINT* pages)
    {
        *pages = 1;
        return S_OK;
    }
    virtual HRESULT STDMETHODCALLTYPE SetPageIndex(UINT*, UINT) { return S_OK; }
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPage(UINT* page)
    {
        *page = 0;
        return S_OK;
    }
} CandidateList;

class FAKE_ELEMENT_MANAGER : public ITfUIElementMgr {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (id != IID_IUnknown && id != ElementManagerId) return E_NOINTERFACE;
        *object = this;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE BeginUIElement(ITfUIElement*, BOOL*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UpdateUIElement(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EndUIElement(DWORD) override { return E_NOTIMPL; }
    // Every id but the missing one yields the same static list, so the id does not select between
    // lists.
    HRESULT STDMETHODCALLTYPE GetUIElement(DWORD id, ITfUIElement** element) override
    {
        *element = id == FAKE_TSF_MISSING_ELEMENT ? nullptr : &CandidateList;
        return *element != nullptr ? S_OK : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE EnumUIElements(IEnumTfUIElements**) override { return E_NOTIMPL; }
} ElementManager;

class FAKE_THREAD_MANAGER : public IUnknown {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        // Any query, even for IUnknown, is passed on and answered with the element manager, not
        // this object.
        return ElementManager.QueryInterface(id, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
} ThreadManager;

} // namespace

IUnknown* FakeTsfThreadManager()
{
    // Starts the count again, so the next pass over the strings is a first read.
    FakeTsfList.Reads = 0;
    return &ThreadManager;
}

void InstallFakeIme()
{
    using Harvo::WinAPI;
    Harvo::WinAPI_EnsureLoaded();
    // Saved only once: a second install without a removal would otherwise store the fakes as the
    // real entries.
    if (!Saved.Installed) {
#define HV_SAVE_IMM(name) Saved.name = WinAPI.name;
        HV_WINAPI_IMM32(HV_SAVE_IMM)
#undef HV_SAVE_IMM
        Saved.Installed = true;
    }
    // Clears the script, so a test fills FakeIme after this call. FakeTsfList is left as it is.
    FakeIme = FAKE_IME();
    WinAPI.ImmAssociateContext = FakeAssociateContext;
    WinAPI.ImmGetContext = FakeGetContext;
    WinAPI.ImmReleaseContext = FakeReleaseContext;
    WinAPI.ImmGetOpenStatus = FakeGetOpenStatus;
    WinAPI.ImmGetConversionStatus = FakeGetConversionStatus;
    WinAPI.ImmNotifyIME = FakeNotifyIME;
    WinAPI.ImmSetOpenStatus = FakeSetOpenStatus;
    WinAPI.ImmGetCandidateListW = FakeGetCandidateList;
    WinAPI.ImmGetCandidateListCountW = FakeGetCandidateListCount;
    WinAPI.ImmGetCompositionStringW = FakeGetCompositionString;
    WinAPI.ImmSetCompositionStringW = FakeSetCompositionString;
}

void RemoveFakeIme()
{
    // Without an install, Saved holds null pointers, and copying them would wipe the table.
    if (!Saved.Installed) return;
#define HV_RESTORE_IMM(name) Harvo::WinAPI.name = Saved.name;
    HV_WINAPI_IMM32(HV_RESTORE_IMM)
#undef HV_RESTORE_IMM
    Saved.Installed = false;
}

} // namespace HarvoTest
