// Cubism Core binding: loads the core library (the path the application set,
// else the default file of the program's folder), fetches its entry points
// into the plain or the decorated table and checks that all are there. The
// module functions are kernel32's, called directly, not through the table.
// Calls: HvGraphicsD3D9Draw, ../HvArchiveReader, ../HvGraphicsShader,
// ../HvShaderArchiveText; reads the records of HvGraphicsWin,
// ../HvLive2DCubism4.
#include "HvLive2DCore.h"

#include "HvChar.h"
#include "HvGraphicsD3D11Shader.h"
#include "HvGraphicsD3D9Shader.h"
#include "HvGraphicsD3D9State.h"
#include "HvGraphicsPlatform.h"
#include "HvGraphicsShader.h"
#include "HvLive2DCubism4.h"
#include "HvLive2DRenderer.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvShaderArchiveText.h"

#include <windows.h>

namespace Harvo {

LIVE2D_CORE_STATE Live2DCoreState;

namespace {

const wchar_t DEFAULT_CORE_FILE[] = L"Live2DCubismCore.dll";

struct CORE_ENTRY_NAME {
    const char* Plain;
    const char* Decorated;
    const wchar_t* PlainSeparator;
    const wchar_t* DecoratedSeparator;
};

#define HV_LIVE2D_CORE_NAME(name, decorated, plainSeparator, decoratedSeparator) \
    {#name, decorated, plainSeparator, decoratedSeparator},
const CORE_ENTRY_NAME CORE_ENTRY_NAMES[LIVE2D_CORE_ENTRY_COUNT] = {HV_LIVE2D_CORE_ENTRIES(HV_LIVE2D_CORE_NAME)};
#undef HV_LIVE2D_CORE_NAME

// The default core file by full path in the program's folder, so that the
// search order of the system never picks another file of that name.
HMODULE LoadDefaultCore()
{
    wchar_t path[MAX_PATH + 32];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    while (length > 0 && path[length - 1] != L'\\' && path[length - 1] != L'/') length--;
    lstrcpyW(path + length, DEFAULT_CORE_FILE);
    return LoadLibraryW(path);
}

void LogMissingEntry(const char* name, const wchar_t* separator)
{
    wchar_t line[160] = L"Error : Live2D API ";
    int at = lstrlenW(line);
    for (const char* c = name; *c != 0; c++) line[at++] = static_cast<wchar_t>(*c);
    line[at] = 0;
    lstrcatW(line, separator);
    lstrcatW(line, L"を取得できませんでした\n");
    Log_AddTextW(line);
}

void FetchEntries(void** table, bool decorated)
{
    HMODULE module = static_cast<HMODULE>(Live2DCoreState.CoreModule);
    for (int i = 0; i < LIVE2D_CORE_ENTRY_COUNT; i++) {
        const char* name = decorated ? CORE_ENTRY_NAMES[i].Decorated : CORE_ENTRY_NAMES[i].Plain;
        table[i] = reinterpret_cast<void*>(GetProcAddress(module, name));
    }
}

// 0 when every entry of the table was found, else -1 after logging the first gap.
int CheckEntries(void* const* table, bool decorated)
{
    for (int i = 0; i < LIVE2D_CORE_ENTRY_COUNT; i++) {
        if (table[i] != nullptr) continue;
        const CORE_ENTRY_NAME& entry = CORE_ENTRY_NAMES[i];
        LogMissingEntry(decorated ? entry.Decorated : entry.Plain,
                        decorated ? entry.DecoratedSeparator : entry.PlainSeparator);
        return -1;
    }
    return 0;
}

} // namespace

int Live2DCore_Load()
{
    if (Live2DCoreState.CoreModule != nullptr) return 0;
    const wchar_t* path = Live2DSystem.CoreLibraryPath;
    HMODULE module = path[0] != 0 ? LoadLibraryW(path) : LoadDefaultCore();
    if (module == nullptr) {
        if (path[0] != 0) Log_AddTextW(L"Live2DCubismCore.dll の読み込みに失敗しました\n");
        return -1;
    }
    Live2DCoreState.CoreModule = module;
    Log_AddTextW(L"Live2DCubismCore.dll の読み込みに成功しました\n");
    FetchEntries(Live2DCoreState.PlainEntries, false);
    if (Live2DCoreState.PlainEntries[LIVE2D_CORE_csmGetVersion] != nullptr) {
        return CheckEntries(Live2DCoreState.PlainEntries, false);
    }
    FetchEntries(Live2DCoreState.DecoratedEntries, true);
    return CheckEntries(Live2DCoreState.DecoratedEntries, true);
}

int Live2DCore_Unload()
{
    if (Live2DCoreState.CoreModule != nullptr) {
        FreeLibrary(static_cast<HMODULE>(Live2DCoreState.CoreModule));
        Live2DCoreState.CoreModule = nullptr;
    }
    for (int i = 0; i < LIVE2D_CORE_ENTRY_COUNT; i++) {
        Live2DCoreState.PlainEntries[i] = nullptr;
        Live2DCoreState.DecoratedEntries[i] = nullptr;
    }
    return 0;
}

int Live2DCore_Start()
{
    if (Live2DCore_Load() != 0) return -1;
    Live2DCoreState.IsDirect3D11 = GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D11 ? 1 : 0;
    if (GraphicsPlatform.Api != GRAPHICS_PLATFORM_D3D11 && GraphicsPlatform.Api != GRAPHICS_PLATFORM_D3D9) return -1;
    return Live2DModel_OpenShaderArchive();
}

int Live2DCore_End()
{
    Live2DCore_Unload();
    return 0;
}

void Live2DCore_BeginMeshSampling(int masked)
{
    if (Live2DCoreState.IsDirect3D11) return;
    Graphics_D3D9_SetSamplerFilter(0, -1, 1);
    if (masked) Graphics_D3D9_SetSamplerFilter(LIVE2D_MASK_FRAME_SAMPLER, 1, 0);
}

void Live2DCore_EndMeshSampling(int masked)
{
    if (Live2DCoreState.IsDirect3D11) return;
    Graphics_D3D9_SetSamplerFilter(0, -1, 0);
    if (masked) Graphics_D3D9_SetSamplerFilter(LIVE2D_MASK_FRAME_SAMPLER, -1, 0);
}

// The archive of the active back-end, unpacked at every start from its text,
// which the first start decodes in place so that later starts skip the base 64.
int Live2DModel_OpenShaderArchive()
{
    uint32_t size = 0;
    SHADER_ARCHIVE_TEXT* text = Live2DCoreState.IsDirect3D11 ? &D3D11Live2DShaderArchiveText
                                                             : &D3D9Live2DShaderArchiveText;
    unsigned char* image = ShaderArchiveText_Unpack(text, 0, &size);
    if (image == nullptr) return -1;
    Archive_InitRecord(&Live2DSystem.ShaderArchive);
    if (size > 0x7FFFFFFF ||
        Archive_OpenFromMemory(&Live2DSystem.ShaderArchive, image, int(size), 0, 0, nullptr, nullptr) < 0) {
        Memory_Free(image);
        return -1;
    }
    Live2DSystem.ShaderArchiveImage = image;
    return 0;
}

void Live2DModel_CloseShaderArchive()
{
    if (Live2DSystem.ShaderArchiveImage == nullptr) return;
    Archive_CloseMemory(&Live2DSystem.ShaderArchive);
    Memory_Free(Live2DSystem.ShaderArchiveImage);
    Live2DSystem.ShaderArchiveImage = nullptr;
}

int Live2DModel_LoadShader(const char* name, int kind)
{
    int offset = 0, size = 0;
    if (Live2DSystem.ShaderArchiveImage == nullptr ||
        Archive_FindFileLocation(&Live2DSystem.ShaderArchive, CHAR_CODE_LATIN1, name, &offset, &size) < 0) {
        return -1;
    }
    const unsigned char* image = static_cast<const unsigned char*>(Archive_GetMemoryImage(&Live2DSystem.ShaderArchive));
    return Graphics_CreateShaderFromImage(kind, image + offset, size, 0, 0, 0);
}

} // namespace Harvo
