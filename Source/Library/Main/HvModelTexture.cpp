// Model textures: reading a texture's colour and alpha image files (through
// the application's file callbacks or the file module, with a white image in
// place of an unreadable colour file), their preparation into the two images
// a graph is made from (height maps to normal maps, powers of two, turning,
// equal sizes), the graph and its semi-transparency, the reloads of one
// texture of a model or of model base data, and the built-in white and black
// textures. State: the two built-in graph handles in ModelState.
// Calls: HvBaseImage, HvBaseImageCopy, HvBaseImageLoad, HvBaseImagePixel,
// HvGraphicsGraph, HvGraphicsGraphCreate, HvGraphicsGraphFormat, HvHandle,
// HvMath, HvModel, HvModelReadBuild, HvModelString, HvPath; reads the records
// of HvGraphics.
#include "HvModelRead.h"

#include "HvBaseImage.h"
#include "HvCharName.h"
#include "HvFile.h"
#include "HvGraphics.h"
#include "HvLog.h"
#include "Public/HarvoGraph.h"

namespace Harvo {

namespace {

const int PATH_UNITS = 1024;
const int CALLBACK_PATH_BYTES = 2048;
const int WHITE_IMAGE_SIZE = 84;
const int BLACK_IMAGE_SIZE = 76;

// 8 x 8 run-length TGA images: eight packets of eight equal pixels each, then the TGA 2.0 footer.
struct TGA_IMAGE {
    uint8_t Bytes[WHITE_IMAGE_SIZE];
    int Size;
};

TGA_IMAGE MakeTgaImage(int bitsPerPixel, uint8_t descriptor, uint8_t value)
{
    TGA_IMAGE image = {};
    uint8_t* b = image.Bytes;
    b[2] = 10;
    b[12] = 8;
    b[14] = 8;
    b[16] = static_cast<uint8_t>(bitsPerPixel);
    b[17] = descriptor;
    int at = 18;
    int pixelBytes = bitsPerPixel / 8;
    for (int packet = 0; packet < 8; packet++) {
        b[at++] = 0x87;
        for (int k = 0; k < pixelBytes; k++) b[at++] = value;
    }
    at += 8; // extension and developer area offsets, both 0
    const char* signature = "TRUEVISION-XFILE.";
    for (int k = 0; k < 18; k++) b[at++] = static_cast<uint8_t>(signature[k]);
    image.Size = at;
    return image;
}

const TGA_IMAGE& WhiteImage()
{
    static const TGA_IMAGE image = MakeTgaImage(32, 8, 255);
    return image;
}

const TGA_IMAGE& BlackImage()
{
    static const TGA_IMAGE image = MakeTgaImage(24, 0, 0);
    return image;
}

void FreeBlock(void** block)
{
    Memory_Free(*block);
    *block = nullptr;
}

// A whole file into a new block through the callbacks or the file module; false when it cannot be had.
bool ReadImageFile(const wchar_t* path, const MV1_FILE_CALLBACKS* callbacks, void** image, int* size,
                   const wchar_t* allocMessage)
{
    *image = nullptr;
    *size = 0;
    if (callbacks == nullptr || callbacks->FileReadFunc == nullptr) return MV1_LoadWholeFileW(path, image, size) == 0;
    char pathA[CALLBACK_PATH_BYTES] = {};
    CharCode_ConvertString(path, -1, CharCode_GetWCharCode(), pathA, sizeof pathA, CharCode_GetCharCode());
    void* lent = nullptr;
    int lentSize = 0;
    if (callbacks->FileReadFunc(pathA, &lent, &lentSize, callbacks->FileUserData) == -1) return false;
    // An empty file is still a file: its block of no bytes is what the image is made of.
    void* copy = lentSize >= 0 ? Memory_Alloc(lentSize > 0 ? static_cast<size_t>(lentSize) : 1, HV_HERE) : nullptr;
    if (copy == nullptr) {
        Log_AddFormatW(allocMessage, path);
    } else if (lentSize > 0) {
        Memory_Copy(copy, lent, static_cast<size_t>(lentSize));
    }
    if (callbacks->FileReleaseFunc != nullptr) callbacks->FileReleaseFunc(lent, callbacks->FileUserData);
    if (copy == nullptr) return false;
    *image = copy;
    *size = lentSize;
    return true;
}

bool EndsInBmp(const wchar_t* path)
{
    size_t n = String_LengthW(path);
    if (n < 4 || path[n - 4] != L'.') return false;
    const wchar_t* e = path + n - 3;
    return (e[0] | 0x20) == L'b' && (e[1] | 0x20) == L'm' && (e[2] | 0x20) == L'p';
}

bool CopyWhiteImage(void** image, int* size)
{
    *image = Memory_Alloc(WHITE_IMAGE_SIZE, HV_HERE);
    if (*image == nullptr) {
        Log_AddFormatW(L"Load Texture Error : エラー回避用テクスチャを格納する領域の確保に失敗しました");
        return false;
    }
    Memory_Copy(*image, WhiteImage().Bytes, WHITE_IMAGE_SIZE);
    *size = WHITE_IMAGE_SIZE;
    return true;
}

// The alpha file name of a colour file: "_a" before the extension's dot, or at the end.
void DeriveAlphaPath(const wchar_t* colorPath, wchar_t* out)
{
    wchar_t copy[PATH_UNITS];
    String_CopyBoundedW(copy, sizeof copy, colorPath);
    int n = static_cast<int>(String_LengthW(copy));
    int dot = -1;
    for (int i = n - 1; i >= 0 && copy[i] != L'\\' && copy[i] != L':'; i--) {
        if (copy[i] == L'.') {
            dot = i;
            break;
        }
    }
    if (dot < 0 || dot >= PATH_UNITS - 3) {
        if (n > PATH_UNITS - 3) n = PATH_UNITS - 3;
        copy[n] = 0;
        String_CopyBoundedW(out, PATH_UNITS * sizeof(wchar_t), copy);
        String_AppendBoundedW(out, PATH_UNITS * sizeof(wchar_t), L"_a");
        return;
    }
    copy[dot] = 0;
    String_CopyBoundedW(out, PATH_UNITS * sizeof(wchar_t), copy);
    String_AppendBoundedW(out, PATH_UNITS * sizeof(wchar_t), L"_a");
    String_AppendBoundedW(out, PATH_UNITS * sizeof(wchar_t), colorPath + dot);
}

// The path relative to the directory in both character codes, in new blocks.
bool CopyRelativePath(const wchar_t* path, const wchar_t* directory, char** outA, wchar_t** outW,
                      const wchar_t* message)
{
    wchar_t relative[PATH_UNITS] = {};
    File_MakeRelativePathW(path, directory, relative, sizeof relative);
    relative[PATH_UNITS - 1] = 0;
    if (MV1_DupStringWToA(relative, outA) && MV1_DupStringW(relative, outW)) return true;
    Log_AddFormatW(message);
    FreeBlock(reinterpret_cast<void**>(outA));
    FreeBlock(reinterpret_cast<void**>(outW));
    return false;
}

int SemiTransparency(const BASEIMAGE* color, bool hasAlpha)
{
    if (hasAlpha) return 1;
    int kind = color->ColorData.FormatKind;
    if (kind >= 1 && kind <= 7) return kind == 1 ? 0 : 1;
    return BaseImage_CheckAlphaUse(color) > 1 ? 1 : 0;
}

struct TEXTURE_FILES {
    void** ColorImage;
    int* ColorSize;
    void** AlphaImage;
    int* AlphaSize;
    char** PathA[2];
    wchar_t** PathW[2];
};

void FreeTextureFiles(const TEXTURE_FILES& f)
{
    FreeBlock(f.ColorImage);
    FreeBlock(f.AlphaImage);
    for (int i = 0; i < 2; i++) {
        if (f.PathA[i] != nullptr) FreeBlock(reinterpret_cast<void**>(f.PathA[i]));
        if (f.PathW[i] != nullptr) FreeBlock(reinterpret_cast<void**>(f.PathW[i]));
    }
}

bool ReadColorImage(const wchar_t* path, const MV1_FILE_CALLBACKS* callbacks, void** image, int* size,
                    int* defaultTexture)
{
    const wchar_t* message = L"Load Texture Error : Color Channel Image File : Memory Alloc Error : %s\n";
    if (ReadImageFile(path, callbacks, image, size, message)) return true;
    if (EndsInBmp(path)) {
        wchar_t retry[PATH_UNITS];
        String_CopyBoundedW(retry, sizeof retry, path);
        size_t n = String_LengthW(retry);
        retry[n - 3] = L'b';
        retry[n - 2] = L'i';
        retry[n - 1] = L'n';
        if (ReadImageFile(retry, callbacks, image, size, message)) return true;
    }
    if (!CopyWhiteImage(image, size)) return false;
    *defaultTexture = 1;
    return true;
}

bool ReadAlphaImage(const wchar_t* alphaPath, const wchar_t* colorPath, const MV1_FILE_CALLBACKS* callbacks,
                    void** image, int* size)
{
    if (alphaPath != nullptr) {
        if (ReadImageFile(alphaPath, callbacks, image, size,
                          L"Load Texture Error : Alpha Channel Image : Memory Alloc Error : %s\n"))
            return true;
        Log_AddFormatW(L"Load Texture Error : Alpha Channel Image : Read Error : %s\n", alphaPath);
        return CopyWhiteImage(image, size);
    }
    if (colorPath == nullptr) return true;
    wchar_t derived[PATH_UNITS];
    DeriveAlphaPath(colorPath, derived);
    ReadImageFile(derived, callbacks, image, size,
                  L"Load Texture Error : Alpha Channel Image File : Memory Alloc Error : %s\n");
    return true;
}

// The graph from the two prepared images; the graph argument keeps -1 when creating failed.
int MakeTextureGraph(BASEIMAGE* color, BASEIMAGE* alpha, int* graph, bool newGraph, int keepOnDeleteAll,
                     int onWorker)
{
    GRAPH_CREATE_PARAM param;
    Graphics_InitGraphCreateParam(&param);
    // A model texture is drawn as its file holds it: the colour key of ordinary graphs does not apply.
    param.LoadParam.UseColorKey = 0;
    param.SetupParam.UseColorKey = 0;
    int kind = color->ColorData.FormatKind;
    param.SetupParam.MipLevels = (kind >= 1 && kind <= 7) ? color->MipMapCount : -1;
    param.SetupParam.KeepOnDeleteAll = keepOnDeleteAll;
    param.SetupParam.ManagedTexture = 1;
    // A given graph that holds no picture yet is set up for this one; one that holds a picture is refilled.
    const GRAPH_HANDLE* given = newGraph ? nullptr : Graphics_GetGraphRecord(*graph, 1);
    int refill = given != nullptr && given->Width > 0 ? 1 : 0;
    int result = Graphics_CreateGraphFromBaseImageParam(&param, refill, newGraph ? -1 : *graph, color, alpha, 1, 0,
                                                        onWorker, onWorker);
    if (result < 0) return -1;
    if (newGraph) *graph = result;
    return 0;
}

int PowerOfTwoAtLeast(int value)
{
    int p = 1;
    while (p < value && p < (1 << 30)) p <<= 1;
    return p;
}

// Replaces the image by a filtered copy of the given size in the given format; false when it cannot be made.
bool ScaleInto(BASEIMAGE* image, int width, int height, const COLOR_FORMAT_DESC* format)
{
    BASEIMAGE scaled;
    if (BaseImage_CreateWithFormat(width, height, format, &scaled) < 0) return false;
    BaseImage_ScaleCopyRect(0, 0, image->Width, image->Height, image, 0, 0, width, height, &scaled, 1);
    BaseImage_Free(image);
    *image = scaled;
    return true;
}

bool MakePowerOfTwo(BASEIMAGE* image, int reverse)
{
    int w = PowerOfTwoAtLeast(image->Width), h = PowerOfTwoAtLeast(image->Height);
    if (w != image->Width || h != image->Height) {
        int half = GraphicsState.Caps.MaxTextureSize / 2;
        if (half > 0 && w > half) w = half;
        if (half > 0 && h > half) h = half;
        COLOR_FORMAT_DESC format = image->ColorData;
        if (!ScaleInto(image, w, h, &format)) return false;
    }
    if (reverse) BaseImage_Turn180(image);
    return true;
}

bool NeedsGreyTest(const COLOR_FORMAT_DESC& f)
{
    if (f.FloatTypeFlag) return f.ChannelNum > 2;
    return f.ColorBitDepth > 8 && f.GreenWidth != 0 && f.BlueWidth != 0;
}

int ToByte(float n)
{
    return static_cast<int>((n + 1.0f) * 127.5f);
}

// The normal map of a height map in red; false (nothing changed) when a pixel is not grey.
bool HeightToNormals(BASEIMAGE* color, BASEIMAGE* normals, float distance)
{
    bool grey = NeedsGreyTest(color->ColorData);
    float s = distance < 1e-6f ? 1e-6f : distance;
    for (int y = 0; y < color->Height; y++) {
        for (int x = 0; x < color->Width; x++) {
            int r, g, b, a, hx, hy, unused;
            BaseImage_GetPixelRGBA(color, x, y, &r, &g, &b, &a);
            if (grey && (g != r || b != r)) return false;
            BaseImage_GetPixelRGBA(color, x + 1 < color->Width ? x + 1 : 0, y, &hx, &unused, &unused, &unused);
            BaseImage_GetPixelRGBA(color, x, y + 1 < color->Height ? y + 1 : 0, &hy, &unused, &unused, &unused);
            VEC3 across = {s, 0, (hx - r) / 255.0f};
            VEC3 down = {0, s, (hy - r) / 255.0f};
            VEC3 n = Vec3GetNormalized(Vec3Cross(across, down));
            BaseImage_SetPixelRGBA(normals, x, y, ToByte(n.x), ToByte(n.y), ToByte(n.z), 0);
        }
    }
    return true;
}

int ColorImageError(int number, BASEIMAGE* a, BASEIMAGE* b)
{
    if (a != nullptr) BaseImage_Free(a);
    if (b != nullptr) BaseImage_Free(b);
    Log_AddFormatW(L"MV1CreateTextureColorBaseImage : Error %d\n", number);
    return -1;
}

// A texture graph of the built-in image (no transparent colour); the handle, or -1.
int CreateImageGraph(const uint8_t* bytes, int size, int noColorKeyConversion)
{
    GRAPH_CREATE_PARAM param;
    Graphics_InitGraphCreateParam(&param);
    param.SetupParam.ManagedTexture = 0;
    param.SetupParam.SpareFlag = 0;
    if (noColorKeyConversion) param.SetupParam.NoColorKeyConversion = 1;
    Graphics_InitGraphSetupParams(&param.SetupParam, 32, 1, 0);
    param.SetupParam.ColorKey = 0xff00ff;
    return Graphics_CreateGraphFromMemoryParam(&param, 0, -1, bytes, size, nullptr, 0, 1, 0, 0);
}

// A library-owned graph: the slot goes back to -1 when the graph is deleted or lost with the device.
int KeepInSlot(int graph, int* slot)
{
    if (graph < 0) return -1;
    *slot = graph;
    Handle_SetDeleteFlagPointer(graph, slot);
    SetGraphDiscardOnDeviceLost(graph, 1);
    return 0;
}

int CreateDefaultTexture(const uint8_t* bytes, int size, int* slot, int noColorKeyConversion = 0)
{
    return KeepInSlot(CreateImageGraph(bytes, size, noColorKeyConversion), slot);
}

// A slot whose graph still lives keeps it: a second graph over it would be lost, and the first one's
// deletion would later empty the slot under the second.
int CreateMissingTexture(const TGA_IMAGE& image, int* slot)
{
    if (*slot >= 0 && Graphics_GetGraphRecord(*slot, 1) != nullptr) return 0;
    return CreateDefaultTexture(image.Bytes, image.Size, slot);
}

// The four-step ramp: a 256 x 8 run-length TGA of 24 bits, each row four runs of 64 pixels at
// grey 0, 85, 170 and 255, then the TGA 2.0 footer (172 bytes).
const int RAMP_WIDTH = 256;
const int RAMP_HEIGHT = 8;
const int FOUR_STEP_RAMP_SIZE = 172;

void TgaHeader(uint8_t* b, int type)
{
    b[2] = static_cast<uint8_t>(type);
    b[12] = RAMP_WIDTH & 0xFF;
    b[13] = RAMP_WIDTH >> 8;
    b[14] = RAMP_HEIGHT;
    b[16] = 24;
}

int TgaFooter(uint8_t* b, int at)
{
    at += 8; // extension and developer area offsets, both 0
    const char* signature = "TRUEVISION-XFILE.";
    for (int k = 0; k < 18; k++) b[at++] = static_cast<uint8_t>(signature[k]);
    return at;
}

int MakeFourStepRamp(uint8_t* b)
{
    TgaHeader(b, 10);
    int at = 18;
    for (int row = 0; row < RAMP_HEIGHT; row++) {
        for (int step = 0; step < 4; step++) {
            b[at++] = 0x80 | 63;
            for (int k = 0; k < 3; k++) b[at++] = static_cast<uint8_t>(85 * step);
        }
    }
    return TgaFooter(b, at);
}

} // namespace

// The linear ramp, column x at grey x in every row; the graph, or -1.
int MV1_CreateLinearRampTexture()
{
    BASEIMAGE image;
    if (BaseImage_CreateXRGB8(RAMP_WIDTH, RAMP_HEIGHT, &image) < 0) return -1;
    for (int y = 0; y < RAMP_HEIGHT; y++) {
        uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(image.GraphData) + y * image.Pitch);
        for (uint32_t x = 0; x < RAMP_WIDTH; x++) row[x] = x + 256 * x + 65536 * x;
    }
    GRAPH_CREATE_PARAM param;
    Graphics_InitGraphCreateParam(&param);
    // Grey values only: no transparent colour applies.
    param.SetupParam.NoColorKeyConversion = 1;
    Graphics_InitGraphSetupParams(&param.SetupParam, 32, 1, 0);
    int graph = Graphics_CreateGraphFromBaseImageParam(&param, 0, -1, &image, nullptr, 1, 0, 0, 0);
    BaseImage_Free(&image);
    return graph < 0 ? -1 : graph;
}

namespace {

struct RELOAD_RESULT {
    void* ColorImage;
    int ColorSize;
    void* AlphaImage;
    int AlphaSize;
    int Graph;
    int SemiTrans;
    int DefaultTexture;
    char* ColorPathA;
    wchar_t* ColorPathW;
    char* AlphaPathA;
    wchar_t* AlphaPathW;
};

int Reload(MV1_BASE_MODEL* base, RELOAD_RESULT* r, const wchar_t* colorPath, const wchar_t* alphaPath, int bump,
           float distance, int reverse, int bmpCheck, int onWorker)
{
    *r = RELOAD_RESULT{};
    return MV1_LoadTextureFiles(&r->ColorImage, &r->ColorSize, &r->AlphaImage, &r->AlphaSize, &r->Graph, &r->SemiTrans,
                                &r->DefaultTexture, &r->ColorPathA, &r->ColorPathW, &r->AlphaPathA, &r->AlphaPathW,
                                colorPath, alphaPath, base->DirectoryPath, bump, distance, reverse, bmpCheck, nullptr,
                                0, 1, 0, onWorker);
}

template <typename T> void FreeOwned(T** p)
{
    Memory_Free(*p);
    *p = nullptr;
}

// Takes a reload's path copies of one file when it brought an image; else frees them (keeping the old ones
// unless the record must clear them).
void StorePaths(RELOAD_RESULT* r, bool taken, char** pathA, wchar_t** pathW, bool clearWhenNone, int which)
{
    char** newA = which == 0 ? &r->ColorPathA : &r->AlphaPathA;
    wchar_t** newW = which == 0 ? &r->ColorPathW : &r->AlphaPathW;
    if (taken) {
        *pathA = *newA;
        *pathW = *newW;
        return;
    }
    FreeOwned(newA);
    FreeOwned(newW);
    if (clearWhenNone) {
        *pathA = nullptr;
        *pathW = nullptr;
    }
}

} // namespace

int MV1CreateTextureColorBaseImage(BASEIMAGE* color, BASEIMAGE* alpha, const void* colorFile, int colorSize,
                                   const void* alphaFile, int alphaSize, int bump, float bumpDistance, int reverse)
{
    *color = BASEIMAGE{};
    *alpha = BASEIMAGE{};
    if (colorFile != nullptr && BaseImage_LoadFromMem(colorFile, colorSize, color, 0) < 0) {
        return ColorImageError(1, nullptr, nullptr);
    }
    if (alphaFile != nullptr && BaseImage_LoadFromMem(alphaFile, alphaSize, alpha, 0) < 0) {
        return ColorImageError(2, colorFile != nullptr ? color : nullptr, nullptr);
    }
    BASEIMAGE* alphaOrNull = alphaFile != nullptr ? alpha : nullptr;
    if (colorFile == nullptr) {
        if (alphaFile == nullptr || BaseImage_CreateXRGB8(alpha->Width, alpha->Height, color) < 0) {
            return ColorImageError(3, alphaOrNull, nullptr);
        }
        Memory_Fill(color->GraphData, 0xff, static_cast<size_t>(color->Pitch) * color->Height);
    }
    if (bump) {
        BASEIMAGE normals;
        if (BaseImage_CreateXRGB8(color->Width, color->Height, &normals) < 0) {
            return ColorImageError(4, color, alphaOrNull);
        }
        if (HeightToNormals(color, &normals, bumpDistance)) {
            BaseImage_Free(color);
            *color = normals;
        } else {
            BaseImage_Free(&normals);
        }
    }
    if (colorFile != nullptr && !MakePowerOfTwo(color, reverse)) return ColorImageError(5, color, alphaOrNull);
    if (alphaFile != nullptr && !MakePowerOfTwo(alpha, reverse)) return ColorImageError(6, color, alpha);
    if (colorFile != nullptr && alphaFile != nullptr) {
        if (alpha->Width < color->Width || alpha->Height < color->Height) {
            COLOR_FORMAT_DESC format = alpha->ColorData;
            if (!ScaleInto(alpha, color->Width, color->Height, &format)) return ColorImageError(7, color, alpha);
        } else {
            COLOR_FORMAT_DESC format = color->ColorData;
            if (!ScaleInto(color, alpha->Width, alpha->Height, &format)) return ColorImageError(8, color, alpha);
        }
    }
    return 0;
}

int MV1_LoadTextureFiles(void** colorImage, int* colorSize, void** alphaImage, int* alphaSize, int* graph,
                         int* semiTrans, int* defaultTexture, char** colorPathA, wchar_t** colorPathW,
                         char** alphaPathA, wchar_t** alphaPathW, const wchar_t* colorPath,
                         const wchar_t* alphaPath, const wchar_t* directory, int bump, float bumpDistance,
                         int reverse, int bmpZeroAlphaOpaque, const MV1_FILE_CALLBACKS* callbacks,
                         int useGivenImages, int keepOnDeleteAll, int noFile, int onWorker)
{
    TEXTURE_FILES files = {colorImage, colorSize, alphaImage, alphaSize, {colorPathA, alphaPathA},
                           {colorPathW, alphaPathW}};
    if (!useGivenImages) {
        for (int i = 0; i < 2; i++) {
            if (files.PathA[i] != nullptr) *files.PathA[i] = nullptr;
            if (files.PathW[i] != nullptr) *files.PathW[i] = nullptr;
        }
        *colorImage = nullptr;
        *alphaImage = nullptr;
    }
    *defaultTexture = 0;
    *semiTrans = 0;
    bool newGraph = *graph == 0;
    if (newGraph) *graph = -1;
    auto fail = [&]() {
        if (!useGivenImages) FreeTextureFiles(files);
        if (newGraph && *graph > 0) DisposeGraph(*graph, 0);
        if (newGraph) *graph = -1;
        return -1;
    };
    if (!useGivenImages) {
        if (colorPath != nullptr && colorPathW != nullptr && directory != nullptr &&
            !CopyRelativePath(colorPath, directory, colorPathA, colorPathW,
                              L"Load Texture Error : テクスチャ用のカラー画像ファイルパスを保存するメモリ領域の確保に失敗しました\n"))
            return fail();
        if (alphaPath != nullptr && alphaPathW != nullptr && directory != nullptr &&
            !CopyRelativePath(alphaPath, directory, alphaPathA, alphaPathW,
                              L"Load Texture Error : テクスチャ用のアルファ画像ファイルパスを保存するメモリ領域の確保に失敗しました\n"))
            return fail();
        *colorSize = 0;
        *alphaSize = 0;
        if (!noFile) {
            if (colorPath != nullptr && !ReadColorImage(colorPath, callbacks, colorImage, colorSize, defaultTexture)) {
                return fail();
            }
            if (!ReadAlphaImage(alphaPath, colorPath, callbacks, alphaImage, alphaSize)) return fail();
        }
    }
    if (noFile) {
        if (newGraph) *graph = 0;
        return 0;
    }
    BASEIMAGE color, alpha;
    BaseImage_SetThreadBmp32AlphaCheck(bmpZeroAlphaOpaque ? 1 : 0);
    int built = MV1CreateTextureColorBaseImage(&color, &alpha, *colorImage, *colorSize, *alphaImage, *alphaSize, bump,
                                               bumpDistance, reverse);
    BaseImage_SetThreadBmp32AlphaCheck(-1);
    if (built < 0) {
        Log_AddFormatW(L"Load Texture Error : テクスチャ用の BASEIMAGE の作成に失敗しました\n");
        return fail();
    }
    bool hasAlpha = *alphaImage != nullptr;
    int made = MakeTextureGraph(&color, hasAlpha ? &alpha : nullptr, graph, newGraph, keepOnDeleteAll, onWorker);
    if (made == 0) *semiTrans = SemiTransparency(&color, hasAlpha);
    BaseImage_Free(&color);
    if (hasAlpha) BaseImage_Free(&alpha);
    if (made < 0) return fail();
    return 0;
}

int MV1_LoadModelTextureImages(MV1_BASE_MODEL* base, MV1_INST_TEXTURE* texture, const wchar_t* colorPath,
                               const wchar_t* alphaPath, int bump, float bumpDistance, int reverse, int bmpCheck,
                               int onWorker)
{
    RELOAD_RESULT r;
    if (Reload(base, &r, colorPath, alphaPath, bump, bumpDistance, reverse, bmpCheck, onWorker) < 0) {
        Log_AddFormatW(L"Load Texture Error : テクスチャの読み込みに失敗しました\n");
        return -1;
    }
    if (texture->UseOwnImages) {
        FreeOwned(&texture->ColorFilePath);
        FreeOwned(&texture->ColorFilePathW);
        FreeOwned(&texture->AlphaFilePath);
        FreeOwned(&texture->AlphaFilePathW);
        FreeOwned(&texture->ColorImage);
        FreeOwned(&texture->AlphaImage);
        // The replaced graph belongs to nobody else.
        if (texture->OwnGraphHandle > 0) DisposeGraph(texture->OwnGraphHandle, 0);
    }
    texture->ColorImage = r.ColorImage;
    texture->ColorImageSize = r.ColorSize;
    texture->AlphaImage = r.AlphaImage;
    texture->AlphaImageSize = r.AlphaSize;
    StorePaths(&r, r.ColorImage != nullptr, &texture->ColorFilePath, &texture->ColorFilePathW, true, 0);
    StorePaths(&r, r.AlphaImage != nullptr, &texture->AlphaFilePath, &texture->AlphaFilePathW, true, 1);
    texture->OwnGraphHandle = r.Graph;
    texture->OwnSemiTrans = r.SemiTrans;
    texture->DefaultTextureFlag = r.DefaultTexture;
    texture->UseOwnImages = 1;
    texture->BumpFlag = bump;
    texture->BumpDistance = bumpDistance;
    texture->ReverseImage = reverse != 0 ? 1 : 0;
    texture->ZeroAlphaBmpOpaque = bmpCheck != 0 ? 1 : 0;
    QueryGraphSize(r.Graph, &texture->Width, &texture->Height);
    return 0;
}

int MV1_LoadModelBaseTextureImages(MV1_BASE_MODEL* base, MV1_BASE_TEXTURE* texture, const wchar_t* colorPath,
                                   const wchar_t* alphaPath, int bump, float bumpDistance, int reverse, int bmpCheck,
                                   int onWorker)
{
    RELOAD_RESULT r;
    if (Reload(base, &r, colorPath, alphaPath, bump, bumpDistance, reverse, bmpCheck, onWorker) < 0) {
        Log_AddFormatW(L"Load Texture Error : Texture File : Load Error : %s\n", texture->NameW);
        return -1;
    }
    FreeOwned(&texture->ColorImage);
    FreeOwned(&texture->AlphaImage);
    bool colour = r.ColorImage != nullptr, alpha = r.AlphaImage != nullptr;
    if (colour && texture->OwnColorFilePath) {
        FreeOwned(&texture->ColorFilePath);
        FreeOwned(&texture->ColorFilePathW);
    }
    if (alpha && texture->OwnAlphaFilePath) {
        FreeOwned(&texture->AlphaFilePath);
        FreeOwned(&texture->AlphaFilePathW);
    }
    texture->ColorImage = r.ColorImage;
    texture->ColorImageSize = r.ColorSize;
    texture->AlphaImage = r.AlphaImage;
    texture->AlphaImageSize = r.AlphaSize;
    StorePaths(&r, colour, &texture->ColorFilePath, &texture->ColorFilePathW, false, 0);
    StorePaths(&r, alpha, &texture->AlphaFilePath, &texture->AlphaFilePathW, false, 1);
    if (colour) texture->OwnColorFilePath = 1;
    if (alpha) texture->OwnAlphaFilePath = 1;
    // The replaced graph is this texture's own; instances still drawing it take the new one from here.
    if (texture->GraphHandle > 0) DisposeGraph(texture->GraphHandle, 0);
    texture->GraphHandle = r.Graph;
    texture->SemiTransFlag = r.SemiTrans;
    texture->DefaultTextureFlag = r.DefaultTexture;
    texture->BumpMapFlag = bump;
    texture->BumpMapPixelDistance = bumpDistance;
    texture->ReverseImage = reverse != 0 ? 1 : 0;
    texture->ZeroAlphaBmpOpaque = bmpCheck != 0 ? 1 : 0;
    QueryGraphSize(r.Graph, &texture->Width, &texture->Height);
    return 0;
}

int MV1_CreateDefaultTextures()
{
    if (CreateMissingTexture(WhiteImage(), &ModelState.DefaultTextureGraph[0]) < 0) return -1;
    return CreateMissingTexture(BlackImage(), &ModelState.DefaultTextureGraph[1]);
}

// Made on first use; deleting the graph (or a lost device) puts the slot back to -1.
int MV1GetDefaultRampTexture(int kind)
{
    if (kind == -2) {
        if (ModelState.RampTexture[1] < 0 && KeepInSlot(MV1_CreateLinearRampTexture(), &ModelState.RampTexture[1]) < 0) {
            return -1;
        }
        return ModelState.RampTexture[1];
    }
    if (kind != -1) return -1;
    if (ModelState.RampTexture[0] < 0) {
        uint8_t image[FOUR_STEP_RAMP_SIZE] = {};
        // No pixel of the ramp is made transparent by the transparent-colour rule.
        if (CreateDefaultTexture(image, MakeFourStepRamp(image), &ModelState.RampTexture[0], 1) < 0) return -1;
    }
    return ModelState.RampTexture[0];
}

int MV1GetBaseMaterialNormalTexIndex(int base, int material)
{
    MV1_BASE_MODEL* record = MV1_CheckModelBaseHandle(base);
    if (record == nullptr || material < 0 || material >= record->MaterialNum) return -1;
    const MV1_BASE_MATERIAL& m = record->Material[material];
    return m.NormalLayerNum != 0 ? m.NormalLayer[0].Texture : -1;
}

} // namespace Harvo
