// Fills and empties WINAPI_TABLE: each library of the load list by name, each
// entry point by name; also the optional run-time shader compilers.
// Calls: no other module.
#include "HvWinAPI.h"

#include <cstdio>

namespace Harvo {

WINAPI_TABLE WinAPI;

namespace {

struct LIBRARY_DESC {
    const char* FileName;
    size_t ModuleOffset;
    const char* const* EntryNames;
    const size_t* EntryOffsets;
    int EntryCount;
};

#define HV_ENTRY_NAME(name) #name,
#define HV_ENTRY_OFFSET(name) offsetof(WINAPI_TABLE, name),
#define HV_LIBRARY_ARRAYS(module, file, list) \
    const char* const module##Names[] = {list(HV_ENTRY_NAME)}; \
    const size_t module##Offsets[] = {list(HV_ENTRY_OFFSET)};
HV_WINAPI_LIBRARIES(HV_LIBRARY_ARRAYS)

#define HV_LIBRARY_DESC(module, file, list) \
    {file, offsetof(WINAPI_TABLE, module), module##Names, module##Offsets, CountOf(module##Names)},
const LIBRARY_DESC Libraries[] = {HV_WINAPI_LIBRARIES(HV_LIBRARY_DESC)};

static_assert(CountOf(Libraries) == 19, "the load list holds 19 libraries");

// Libraries in the order the unloader frees them (indices into Libraries).
const int UnloadOrder[] = {18, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 0, 1};

HMODULE& ModuleField(const LIBRARY_DESC& library)
{
    return *reinterpret_cast<HMODULE*>(reinterpret_cast<char*>(&WinAPI) + library.ModuleOffset);
}

FARPROC& EntryField(const LIBRARY_DESC& library, int index)
{
    return *reinterpret_cast<FARPROC*>(reinterpret_cast<char*>(&WinAPI) + library.EntryOffsets[index]);
}

void LoadLibraryEntries(const LIBRARY_DESC& library)
{
    HMODULE& module = ModuleField(library);
    if (module == nullptr) module = LoadLibraryA(library.FileName);
    if (module == nullptr) return;
    for (int i = 0; i < library.EntryCount; i++) EntryField(library, i) = GetProcAddress(module, library.EntryNames[i]);
}

void UnloadLibraryEntries(const LIBRARY_DESC& library)
{
    HMODULE& module = ModuleField(library);
    if (module == nullptr) return;
    FreeLibrary(module);
    module = nullptr;
    for (int i = 0; i < library.EntryCount; i++) EntryField(library, i) = nullptr;
}

// Systems whose UTF-16 entry points are stubs return without writing.
int ProbeUnicode()
{
    wchar_t buffer[1024];
    buffer[0] = 0xFFFF;
    WinAPI.GetCurrentDirectoryW(1024, buffer);
    return buffer[0] != 0xFFFF ? 1 : 0;
}

void UnloadCompiler(HMODULE& module, void* entry, size_t entrySize)
{
    if (module == nullptr) return;
    FreeLibrary(module);
    module = nullptr;
    memset(entry, 0, entrySize);
}

} // namespace

int WinAPI_LoadFunctions()
{
    if (WinAPI.Loaded) return 0;
    for (const LIBRARY_DESC& library : Libraries) LoadLibraryEntries(library);
    WinAPI.UseUnicode = WinAPI.GetCurrentDirectoryW != nullptr ? ProbeUnicode() : 0;
    WinAPI.Loaded = 1;
    return 0;
}

int WinAPI_UnloadFunctions()
{
    if (!WinAPI.Loaded) return 0;
    for (int index : UnloadOrder) UnloadLibraryEntries(Libraries[index]);
    UnloadCompiler(WinAPI.D3DX9CompilerModule, &WinAPI.D3DXCompileShader, sizeof(WinAPI.D3DXCompileShader));
    UnloadCompiler(WinAPI.D3DCompilerModule, &WinAPI.D3DCompile, sizeof(WinAPI.D3DCompile));
    WinAPI.Loaded = 0;
    return 0;
}

// Newest first: D3DCompiler_47.dll down to D3DCompiler_33.dll.
int WinAPI_LoadD3DCompiler()
{
    if (WinAPI.D3DCompilerModule != nullptr) return 0;
    char name[32];
    for (int version = 47; version >= 33 && WinAPI.D3DCompilerModule == nullptr; version--) {
        snprintf(name, sizeof(name), "D3DCompiler_%d.dll", version);
        WinAPI.D3DCompilerModule = LoadLibraryA(name);
    }
    if (WinAPI.D3DCompilerModule == nullptr) return 0;
    WinAPI.D3DCompile =
        reinterpret_cast<D3DCOMPILE_FUNC>(reinterpret_cast<void*>(GetProcAddress(WinAPI.D3DCompilerModule, "D3DCompile")));
    return 0;
}

// Newest first: d3dx9_50.dll down to d3dx9_24.dll, else a D3DCompiler.
int WinAPI_LoadD3DX9Compiler()
{
    char name[32];
    for (int version = 50; version >= 24 && WinAPI.D3DX9CompilerModule == nullptr; version--) {
        snprintf(name, sizeof(name), "d3dx9_%d.dll", version);
        WinAPI.D3DX9CompilerModule = LoadLibraryA(name);
        if (WinAPI.D3DX9CompilerModule == nullptr) continue;
        WinAPI.D3DXCompileShader = reinterpret_cast<D3DXCOMPILESHADER_FUNC>(
            reinterpret_cast<void*>(GetProcAddress(WinAPI.D3DX9CompilerModule, "D3DXCompileShader")));
    }
    if (WinAPI.D3DX9CompilerModule == nullptr) WinAPI_LoadD3DCompiler();
    return 0;
}

} // namespace Harvo
