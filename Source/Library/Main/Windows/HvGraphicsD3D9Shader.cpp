// Direct3D 9 built-in shader blocks: unpacking the carried blocks into code
// tables and in-memory archives (the standard 3D and model blocks a run of
// entries at a time, as their shaders are first made), the light-type combination tables,
// the vertex declarations, and the choice of the standard 3D and model shaders
// for the current state, each Direct3D shader object made on first use. Owns
// D3D9_SHADER_STATE D3D9Shaders.
// Calls: HvD3D9Wrap, HvGraphicsD3D9ShaderConstant, HvGraphicsD3D9ShadowMap,
// HvGraphicsD3D9StateCache, HvThreadWin, ../HvArchiveReader, ../HvArchiveText,
// ../HvGraphicsLightTypes, ../HvGraphicsShadowMap, ../HvShaderArchiveText;
// reads the records of HvGraphicsD3D9, ../HvGraphicsLight,
// ../HvGraphicsState, ../HvHandle.
#include "HvGraphicsD3D9Shader.h"
#include "../HvChar.h"
#include "../HvGraphics.h"
#include "../HvGraphicsShader.h"
#include "../HvHandle.h"
#include "../HvLog.h"
#include "../HvMemory.h"
#include "../HvThread.h"

#include <cstring>

namespace Harvo {

namespace {

// Turns the current drawing state into a pair of Direct3D 9 shaders and binds it through the state
// cache. Each table block is one long list of elements split into families; family and element
// number name a shader, whose code is unpacked and whose object is created on first use and then
// kept. Lights, fog, shadow map and shader model are packed into element numbers by fixed weights,
// so weights and family sizes must change together. A block must be opened before its codes are
// asked for, and the light tables come from the base archive setup.
const D3D9_SHADER_FAMILY DefaultFamilies[D3D9_DEFAULT_FAMILY_COUNT] = {
    {8, 1}, {2352, 0}, {2, 1}, {4, 1}, {640, 1}, {1, 0}, {7, 0}, {560, 0},
};

// Each row is the number of elements and whether they are vertex shaders. The larger sizes are
// products of the digit ranges in Graphics_D3D9_SelectModelShaders: 1600 is 2 x 2 x 5 x 80 for
// family 14, and 7680 is 2 x 2 x 2 x 3 x 320 for family 13.
const D3D9_SHADER_FAMILY ModelFamilies[D3D9_MODEL_FAMILY_COUNT] = {
    {48, 1}, {32256, 0}, {6720, 0}, {9, 0},    {12, 1}, {3, 1},  {12, 1},   {3840, 1},
    {1, 0},  {12, 0},    {1, 0},    {4, 0},    {5, 0},  {7680, 0}, {1600, 0},
};

const DWORD* DefaultCodes[D3D9_DEFAULT_SHADER_COUNT];
IUnknown* DefaultObjects[D3D9_DEFAULT_SHADER_COUNT];
const DWORD* ModelCodes[D3D9_MODEL_SHADER_COUNT];
IUnknown* ModelObjects[D3D9_MODEL_SHADER_COUNT];
SHADER_BLOCK_ARCHIVE DefaultRuns = {&D3D9DefaultShaderArchiveText, D3D9_DEFAULT_SHADER_COUNT,
                                    D3D9_DEFAULT_SHADER_BLOCK_ENTRIES, nullptr, nullptr, 0, 0};
SHADER_BLOCK_ARCHIVE ModelRuns = {&D3D9ModelShaderArchiveText, D3D9_MODEL_SHADER_COUNT, D3D9_MODEL_SHADER_BLOCK_ENTRIES,
                                  nullptr, nullptr, 0, 0};

void InitBlock(D3D9_SHADER_TABLE_BLOCK& block, SHADER_BLOCK_ARCHIVE* carried, const D3D9_SHADER_FAMILY* families,
               int familyCount, int count, int lockType, const DWORD** codes, IUnknown** objects)
{
    block.Setup = 0;
    block.Carried = carried;
    block.Families = families;
    block.FamilyCount = familyCount;
    block.Count = count;
    block.LockType = lockType;
    block.Codes = codes;
    block.Objects = objects;
}

// The element index each family starts at.
int FamilyFirst(const D3D9_SHADER_TABLE_BLOCK& block, int family)
{
    // In the model block family 2 starts at 48 + 32256 = 32304, right behind families 0 and 1.
    int first = 0;
    for (int f = 0; f < family; f++) first += block.Families[f].Count;
    return first;
}

// Reads the size table at the front of buffer into code pointers; false when the table or the codes
// run past the buffer or a code is not whole tokens.
bool FillCodes(const unsigned char* buffer, uint32_t size, int count, const DWORD** codes)
{
    // The table has two bytes for each entry, low byte first, and the codes follow it without
    // gaps. Lengths 8, 0 and 12 put the first code at byte 6 and the third at byte 14; the second
    // stays null. The 64-bit sum cannot wrap in the tests against size.
    uint64_t at = static_cast<uint64_t>(count) * 2;
    if (at > size) return false;
    for (int i = 0; i < count; i++) {
        uint32_t length = buffer[2 * i] | (buffer[2 * i + 1] << 8);
        codes[i] = nullptr;
        if (length == 0) continue;
        if (length % 4 != 0 || at + length > size) return false;
        // The pointers go into buffer itself, which must outlive them. After a false return some
        // may already be set, so the caller has to clear them.
        codes[i] = reinterpret_cast<const DWORD*>(buffer + at);
        at += length;
    }
    return true;
}

// Holds the lock of a handle type for the life of the object. A type not registered has no lock to
// take; the choice is made once, so entering and leaving match.
struct BLOCK_LOCK {
    LOCK_RECORD* Lock;
    explicit BLOCK_LOCK(int type)
        : Lock(HandleTypes[type].Registered ? &HandleTypes[type].Lock : nullptr)
    {
        if (Lock != nullptr) Thread_EnterLock(Lock, HV_HERE);
    }
    ~BLOCK_LOCK()
    {
        if (Lock != nullptr) Thread_LeaveLock(Lock);
    }
};

// The size table of a block carried in runs, every code whole tokens; false when it is damaged.
bool OpenRuns(D3D9_SHADER_TABLE_BLOCK& block)
{
    SHADER_BLOCK_ARCHIVE* runs = block.Carried;
    if (runs->EntryCount != block.Count || ShaderArchiveText_OpenBlocks(runs) < 0) return false;
    for (int i = 0; i < block.Count; i++) {
        if (ShaderArchiveText_EntrySize(runs, i) % 4 == 0) continue;
        // The caller leaves Setup at 0 on failure, and FreeTableBlock does nothing then, so the
        // runs opened above must be closed here.
        ShaderArchiveText_CloseBlocks(runs);
        return false;
    }
    return true;
}

// Opens the size table only; codes are unpacked a run at a time by ElementCode. A failure leaves
// Setup at 0, so the next call tries again.
int UnpackTableBlock(D3D9_SHADER_TABLE_BLOCK& block)
{
    if (block.Setup.load(std::memory_order_acquire)) return 1;
    BLOCK_LOCK lock(block.LockType);
    // Another thread may have opened the block while this one waited for the lock; the second look
    // keeps it from being opened twice.
    if (block.Setup.load(std::memory_order_acquire)) return 1;
    if (!OpenRuns(block)) return 0;
    // Stored last, with release order, so a thread that reads 1 without the lock also sees the
    // opened size table.
    block.Setup.store(1, std::memory_order_release);
    return 1;
}

int FreeTableBlock(D3D9_SHADER_TABLE_BLOCK& block)
{
    if (!block.Setup.load(std::memory_order_acquire)) return 1;
    BLOCK_LOCK lock(block.LockType);
    ShaderArchiveText_CloseBlocks(block.Carried);
    // The codes pointed into the runs just closed. Objects is left alone: a created shader no
    // longer needs its code, and BlockObject returns it before it looks for code.
    std::memset(block.Codes, 0, sizeof(block.Codes[0]) * block.Count);
    block.Setup.store(0, std::memory_order_release);
    return 1;
}

// Whether the element at index carries code; a run need not be unpacked to tell.
bool Carries(const D3D9_SHADER_TABLE_BLOCK& block, int index)
{
    return ShaderArchiveText_EntrySize(block.Carried, index) > 0;
}

// The element's code, its run unpacked now or before; null without code.
const DWORD* ElementCode(D3D9_SHADER_TABLE_BLOCK& block, int index)
{
    if (block.Codes[index] != nullptr) return block.Codes[index];
    // Fetching the code may unpack a whole run into the shared archive, which is why it runs under
    // the lock. The pointer kept in Codes lets later calls return above without it.
    BLOCK_LOCK lock(block.LockType);
    block.Codes[index] = reinterpret_cast<const DWORD*>(ShaderArchiveText_EntryCode(block.Carried, index));
    return block.Codes[index];
}

// A file archive block opened from memory in place.
bool OpenFileBlock(const SHADER_ARCHIVE_TEXT* text, unsigned char** buffer, ARCHIVE_READER* reader)
{
    uint32_t size = 0;
    *buffer = Graphics_D3D9_UnpackShaderText(text, &size);
    // The size goes on as an int, hence the limit. On false the buffer, if any, stays with the
    // caller to free.
    if (*buffer == nullptr || size > 0x7FFFFFFF) return false;
    Archive_InitRecord(reader);
    return Archive_OpenFromMemory(reader, *buffer, static_cast<int>(size), 0, 0, nullptr, nullptr) >= 0;
}

// The object of a block element, created from its code on first use; null when there is no code or
// the creation fails.
IUnknown* BlockObject(D3D9_SHADER_TABLE_BLOCK& block, int family, int element)
{
    // An element beyond its family would land in the next family, perhaps of the other shader
    // kind, and the callers cast the result by kind.
    if (element < 0 || element >= block.Families[family].Count) return nullptr;
    int index = FamilyFirst(block, family) + element;
    if (block.Objects[index] != nullptr) return block.Objects[index];
    const DWORD* code = ElementCode(block, index);
    if (code == nullptr) return nullptr;
    if (block.Families[family].Vertex) {
        IDirect3DVertexShader9* shader = nullptr;
        if (D3D9Shaders.RefuseVertexShaders || Direct3DDevice9_CreateVertexShader(code, &shader) != S_OK) return nullptr;
        block.Objects[index] = shader;
    } else {
        IDirect3DPixelShader9* shader = nullptr;
        if (D3D9Shaders.RefusePixelShaders || Direct3DDevice9_CreatePixelShader(code, &shader) != S_OK) return nullptr;
        block.Objects[index] = shader;
    }
    return block.Objects[index];
}

bool HasCode(const D3D9_SHADER_TABLE_BLOCK& block, int family, int element)
{
    return element >= 0 && element < block.Families[family].Count && Carries(block, FamilyFirst(block, family) + element);
}

struct SHADER_PAIR {
    int VertexFamily, VertexElement;
    int PixelFamily, PixelElement;
};

// Binds a pair of the block; false when a code is missing or a creation fails.
bool BindPair(D3D9_SHADER_TABLE_BLOCK& block, const SHADER_PAIR& pair, const wchar_t** failure)
{
    // Both objects are fetched before either is bound, so a failure leaves the shaders bound so
    // far in place.
    IUnknown* vertex = BlockObject(block, pair.VertexFamily, pair.VertexElement);
    if (vertex == nullptr) {
        *failure = L"Graphics_D3D9_Shader_Normal3DDraw_Setup で頂点シェーダーの作成に失敗しました\n";
        return false;
    }
    IUnknown* pixel = BlockObject(block, pair.PixelFamily, pair.PixelElement);
    if (pixel == nullptr) {
        *failure = L"Graphics_D3D9_Shader_Normal3DDraw_Setup でピクセルシェーダーの作成に失敗しました\n";
        return false;
    }
    Graphics_D3D9_StateCache_SetVertexShader(static_cast<IDirect3DVertexShader9*>(vertex), 0);
    Graphics_D3D9_StateCache_SetPixelShader(static_cast<IDirect3DPixelShader9*>(pixel), 0);
    return true;
}

// The light type of each of the six slots: 0 off, else the D3DLIGHTTYPE.
void LightSlotTypes(int* types)
{
    const D3D9_FIXED_FUNCTION& f = D3D9State.Fixed;
    for (int i = 0; i < D3D9_SHADER_LIGHT_COUNT; i++) {
        int type = f.LightEnabled[i] ? static_cast<int>(f.Lights[i].Type) : 0;
        // Direct3D numbers point 1, spot 2 and directional 3; any other type counts as off, as the
        // values index the combination tables.
        types[i] = type >= 1 && type <= 3 ? type : 0;
    }
}

// The names give the number of combinations when order does not matter: four types in six slots
// make 84, four in three slots 20, and the three reduced types in three slots 10.
struct LIGHT_COMBOS {
    int Combo84, Combo20, Combo10;
};

// The sequence numbers of the current light types. Lights fill the slots directional first; a list
// that is not non-increasing is taken sorted so that it still names a shader.
LIGHT_COMBOS CurrentCombos()
{
    int t[D3D9_SHADER_LIGHT_COUNT];
    LightSlotTypes(t);
    // An insertion sort, largest type first: 1, 3, 0, 2, 0, 0 becomes 3, 2, 1, 0, 0, 0. It moves
    // directional lights into the first three slots, the only ones the two smaller tables read.
    for (int i = 1; i < D3D9_SHADER_LIGHT_COUNT; i++) {
        for (int k = i; k > 0 && t[k] > t[k - 1]; k--) std::swap(t[k], t[k - 1]);
    }
    const LIGHT_TYPE_COMBINATION_TABLES& c = D3D9Shaders.Combos;
    // Point and spot share 1, directional is 2: sorted types 3, 2, 1 become 2, 1, 1.
    static const int reduced[4] = {0, 1, 1, 2};
    int r[3] = {reduced[t[0]], reduced[t[1]], reduced[t[2]]};
    for (int i = 1; i < 3; i++) {
        for (int k = i; k > 0 && r[k] > r[k - 1]; k--) std::swap(r[k], r[k - 1]);
    }
    return LIGHT_COMBOS{c.Light6Index[t[0]][t[1]][t[2]][t[3]][t[4]][t[5]], c.Light3Index[t[0]][t[1]][t[2]],
                        c.Kind3Index[r[0]][r[1]][r[2]]};
}

bool ShadowMapInUse()
{
    for (int slot : GraphicsDrawState.ShadowMapSlots) {
        if (Handle_IsValid(slot) != nullptr) return true;
    }
    return false;
}

int FogKey()
{
    const GRAPHICS_DRAW_STATE& g = GraphicsDrawState;
    // 0 means no fog, and an unknown mode also gives 0: the key is a digit of range four, and a
    // larger value would spill into the next digit.
    return g.FogEnable && g.FogMode >= 0 && g.FogMode <= 3 ? g.FogMode : 0;
}

bool ShaderModel3()
{
    return D3D9Backend.VertexShaderVersion >= D3DVS_VERSION(3, 0) &&
           D3D9Backend.PixelShaderVersion >= D3DPS_VERSION(3, 0);
}

// Pixel float 23: (t, t, t, a), t while the texture's colour is ignored, a unless the alpha is
// tested or the depth test is on; (1, 1, 1, 1) without a texture.
void UpdateConstant23()
{
    const D3D9_DRAW_SETTINGS& d = D3D9State.Draw;
    // Untextured drawing samples no texture: the texel is taken as white.
    bool none = d.Texture == nullptr;
    float t = d.IgnoreTextureColor || none ? 1.0f : 0.0f;
    // A render state never set counts as off. With a texture, its colour kept, no alpha test and
    // no depth test the constant is (0, 0, 0, 1); turning the depth test on makes it (0, 0, 0, 0).
    bool depth = D3D9State.RenderStateKnown[D3DRS_ZENABLE] && D3D9State.RenderStates[D3DRS_ZENABLE] != 0;
    float a = (d.AlphaTestTrans || d.AlphaChannelTrans || depth) && !none ? 0.0f : 1.0f;
    const float value[4] = {t, t, t, a};
    D3D9_SHADER_STATE& s = D3D9Shaders;
    // The flag is needed beside the comparison: until something was sent, the stored values say
    // nothing about the device, and (0, 0, 0, 0) is a real value.
    if (s.Constant23Known && std::memcmp(s.Constant23, value, sizeof(value)) == 0) return;
    std::memcpy(s.Constant23, value, sizeof(value));
    s.Constant23Known = 1;
    Graphics_D3D9_ShaderConstants_Set(&D3D9Constants, D3D9_CONSTANT_PIXEL_FLOAT, 0, 23, value, 1, 1);
}

D3DVERTEXELEMENT9 Element(int offset, D3DDECLTYPE type, D3DDECLUSAGE usage, int index)
{
    return D3DVERTEXELEMENT9{0, static_cast<WORD>(offset), static_cast<BYTE>(type), D3DDECLMETHOD_DEFAULT,
                             static_cast<BYTE>(usage), static_cast<BYTE>(index)};
}

const D3DVERTEXELEMENT9 DeclarationEnd = D3DDECL_END();

struct ELEMENT_ROW {
    int Offset;
    D3DDECLTYPE Type;
    D3DDECLUSAGE Usage;
    int Index;
};

IDirect3DVertexDeclaration9* CreateDeclaration(const D3DVERTEXELEMENT9* elements)
{
    IDirect3DVertexDeclaration9* declaration = nullptr;
    if (Direct3DDevice9_CreateVertexDeclaration(elements, &declaration) != S_OK) return nullptr;
    return declaration;
}

IDirect3DVertexDeclaration9* CreateFromRows(const ELEMENT_ROW* rows, int count)
{
    D3DVERTEXELEMENT9 elements[16];
    for (int i = 0; i < count; i++) elements[i] = Element(rows[i].Offset, rows[i].Type, rows[i].Usage, rows[i].Index);
    elements[count] = DeclarationEnd;
    return CreateDeclaration(elements);
}

// Short names for the tables below, whose offsets follow from the sizes: F2 is 8 bytes, F3 12, F4
// 16, COL and UB4 4.
const D3DDECLTYPE F2 = D3DDECLTYPE_FLOAT2, F3 = D3DDECLTYPE_FLOAT3, F4 = D3DDECLTYPE_FLOAT4;
const D3DDECLTYPE COL = D3DDECLTYPE_D3DCOLOR, UB4 = D3DDECLTYPE_UBYTE4;
const D3DDECLUSAGE POS = D3DDECLUSAGE_POSITION, NRM = D3DDECLUSAGE_NORMAL, CLR = D3DDECLUSAGE_COLOR;
const D3DDECLUSAGE TEX = D3DDECLUSAGE_TEXCOORD, TAN = D3DDECLUSAGE_TANGENT, BIN = D3DDECLUSAGE_BINORMAL;
const D3DDECLUSAGE BLI = D3DDECLUSAGE_BLENDINDICES, BLW = D3DDECLUSAGE_BLENDWEIGHT;

// The standard declarations by vertex format number; 0 and 2, 3 and 4 are alike.
const ELEMENT_ROW Format0[] = {{0, F4, POS, 0}, {16, COL, CLR, 0}, {20, F2, TEX, 0}};
// The four-float position keeps the usage POSITION, not POSITIONT, so the vertices still pass
// through the vertex shader.
const ELEMENT_ROW Format1[] = {{0, F4, POS, 0}, {16, COL, CLR, 0}};
const ELEMENT_ROW Format3[] = {{0, F4, POS, 0}, {16, COL, CLR, 0}, {20, COL, CLR, 1}, {24, F2, TEX, 0}, {32, F2, TEX, 1}};
const ELEMENT_ROW Format5[] = {{0, F3, POS, 0}, {12, COL, CLR, 0}};
const ELEMENT_ROW Format6[] = {{0, F3, POS, 0}, {12, COL, CLR, 0}, {16, F2, TEX, 0}};
const ELEMENT_ROW Format7[] = {{0, F3, POS, 0}, {12, F3, NRM, 0}, {24, COL, CLR, 0}, {28, COL, CLR, 1},
                               {32, F2, TEX, 0}, {40, F2, TEX, 1}};
const ELEMENT_ROW Format8[] = {{0, F3, POS, 0},  {12, F4, POS, 1},  {28, F3, NRM, 0},  {40, F3, TAN, 0},
                               {52, F3, BIN, 0}, {64, COL, CLR, 0}, {68, COL, CLR, 1}, {72, F2, TEX, 0},
                               {80, F2, TEX, 1}};
const ELEMENT_ROW Format9[] = {{0, F4, POS, 0},  {16, COL, CLR, 0}, {20, F2, TEX, 0}, {28, F2, TEX, 1},
                               {36, F2, TEX, 2}, {44, F2, TEX, 3},  {52, F2, TEX, 4}, {60, F2, TEX, 5},
                               {68, F2, TEX, 6}, {76, F2, TEX, 7}};

struct ROWS {
    const ELEMENT_ROW* Rows;
    int Count;
};

template <int N>
ROWS Rows(const ELEMENT_ROW (&rows)[N])
{
    return ROWS{rows, N};
}

// Model base elements by tangent space x 3 + skinning, with the base size.
const ELEMENT_ROW Model00[] = {{0, F3, POS, 0}, {12, F3, NRM, 0}, {24, COL, CLR, 0}, {28, COL, CLR, 1}};
// Skinning 1 adds one set of indexes and weights, 20 bytes, and skinning 2 adds two sets, 40
// bytes. Later offsets move by that much: the normal goes from 12 to 32 and 52.
const ELEMENT_ROW Model01[] = {{0, F3, POS, 0},  {12, UB4, BLI, 0}, {16, F4, BLW, 0},
                               {32, F3, NRM, 0}, {44, COL, CLR, 0}, {48, COL, CLR, 1}};
const ELEMENT_ROW Model02[] = {{0, F3, POS, 0},  {12, UB4, BLI, 0}, {16, UB4, BLI, 1}, {20, F4, BLW, 0},
                               {36, F4, BLW, 1}, {52, F3, NRM, 0},  {64, COL, CLR, 0}, {68, COL, CLR, 1}};
const ELEMENT_ROW Model10[] = {{0, F3, POS, 0},  {12, F3, TAN, 0},  {24, F3, BIN, 0},
                               {36, F3, NRM, 0}, {48, COL, CLR, 0}, {52, COL, CLR, 1}};
const ELEMENT_ROW Model11[] = {{0, F3, POS, 0},  {12, UB4, BLI, 0}, {16, F4, BLW, 0},  {32, F3, TAN, 0},
                               {44, F3, BIN, 0}, {56, F3, NRM, 0},  {68, COL, CLR, 0}, {72, COL, CLR, 1}};
const ELEMENT_ROW Model12[] = {{0, F3, POS, 0},  {12, UB4, BLI, 0}, {16, UB4, BLI, 1}, {20, F4, BLW, 0},
                               {36, F4, BLW, 1}, {52, F3, TAN, 0},  {64, F3, BIN, 0},  {76, F3, NRM, 0},
                               {88, COL, CLR, 0}, {92, COL, CLR, 1}};
// The texture coordinates begin at these offsets, each being the last colour's offset plus 4:
// Model12 ends at 92 + 4 = 96. A row added to a base table changes its size here too.
const int ModelBaseSizes[6] = {32, 52, 72, 56, 76, 96};

} // namespace

// Defined ahead of BlockSetup: objects of one source file are built in order, and that constructor
// writes into this one.
D3D9_SHADER_STATE D3D9Shaders;

namespace {

// The two table blocks learn their texts, families and arrays before anything runs.
struct BLOCK_SETUP {
    BLOCK_SETUP()
    {
        D3D9_SHADER_STATE& s = D3D9Shaders;
        InitBlock(s.Default, &DefaultRuns, DefaultFamilies, D3D9_DEFAULT_FAMILY_COUNT,
                  D3D9_DEFAULT_SHADER_COUNT, HANDLE_TYPE_GRAPH, DefaultCodes, DefaultObjects);
        InitBlock(s.Model, &ModelRuns, ModelFamilies, D3D9_MODEL_FAMILY_COUNT,
                  D3D9_MODEL_SHADER_COUNT, HANDLE_TYPE_MODELBASE, ModelCodes, ModelObjects);
    }
} BlockSetup;

} // namespace

unsigned char* Graphics_D3D9_UnpackShaderText(const SHADER_ARCHIVE_TEXT* text, uint32_t* size)
{
    *size = 0;
    uint32_t packedSize = ShaderArchiveText_PackedSize(text);
    // Anything shorter than the LZ header cannot be a stream to unpack. A null return here goes
    // with size 0; a buffer returned at the end is the caller's to free with Memory_Free.
    if (packedSize < ARCHIVE_LZ_HEADER_SIZE) return nullptr;
    // The text stays as the library carries it; the packed bytes go to a copy of their own.
    unsigned char* packed = static_cast<unsigned char*>(Memory_Alloc(packedSize, HV_HERE));
    if (packed == nullptr) return nullptr;
    Archive_DecodeBase64(text->Text, packed);
    unsigned char* out = ShaderArchiveText_UnpackStream(packed, packedSize, 1, size);
    Memory_Free(packed);
    return out;
}

int Graphics_D3D9_UnpackDefaultShaderArchive()
{
    return UnpackTableBlock(D3D9Shaders.Default);
}

int Graphics_D3D9_FreeDefaultShaderArchive()
{
    return FreeTableBlock(D3D9Shaders.Default);
}

int Graphics_D3D9_UnpackModelShaderArchive()
{
    return UnpackTableBlock(D3D9Shaders.Model);
}

int Graphics_D3D9_FreeModelShaderArchive()
{
    return FreeTableBlock(D3D9Shaders.Model);
}

int Graphics_D3D9_ModelShaderCarried(int index)
{
    const D3D9_SHADER_TABLE_BLOCK& model = D3D9Shaders.Model;
    // The index runs over the whole block, not one family. Vertex indexes of the per-pixel pair
    // can be passed directly, because family 0 starts at 0.
    return model.Setup.load(std::memory_order_acquire) && index >= 0 && index < model.Count && Carries(model, index);
}

int Graphics_D3D9_UnpackBaseShaderArchives()
{
    D3D9_SHADER_STATE& s = D3D9Shaders;
    if (s.BaseSetup) return 1;
    Graphics_BuildLightTypeTables(&s.Combos);
    uint32_t tableSize = 0;
    bool ok = OpenFileBlock(&D3D9BaseShaderArchiveText, &s.BaseBuffer, &s.BaseArchive);
    if (ok) {
        s.FilterTable = Graphics_D3D9_UnpackShaderText(&D3D9FilterShaderArchiveText, &tableSize);
        ok = s.FilterTable != nullptr && FillCodes(s.FilterTable, tableSize, D3D9_FILTER_SHADER_COUNT, s.FilterCodes);
    }
    ok = ok && OpenFileBlock(&D3D9FilterFileArchiveText, &s.FilterBuffer, &s.FilterArchive);
    if (!ok) {
        // The free call returns at once while BaseSetup is 0; set to 1 here, it releases whatever
        // part was opened before the failure.
        s.BaseSetup = 1;
        Graphics_D3D9_FreeBaseShaderArchives();
        return 0;
    }
    s.BaseSetup = 1;
    return 1;
}

int Graphics_D3D9_FreeBaseShaderArchives()
{
    D3D9_SHADER_STATE& s = D3D9Shaders;
    if (!s.BaseSetup) return 1;
    // An archive that was not opened has no Image and is skipped. The readers work in place in the
    // buffers, so they close before the memory goes.
    if (s.BaseArchive.Image != nullptr) Archive_CloseMemory(&s.BaseArchive);
    if (s.FilterArchive.Image != nullptr) Archive_CloseMemory(&s.FilterArchive);
    Memory_Free(s.BaseBuffer);
    Memory_Free(s.FilterTable);
    Memory_Free(s.FilterBuffer);
    s.BaseBuffer = s.FilterTable = s.FilterBuffer = nullptr;
    std::memset(s.FilterCodes, 0, sizeof(s.FilterCodes));
    s.BaseSetup = 0;
    return 1;
}

namespace {

// The maps of the three shadow-map slots on samplers 8-10 (linear sampling, clamped in U, V and W), for the
// standard 3D pixel shaders' shadow test; slots without a map get no texture.
void BindShadowMapTextures()
{
    for (int slot = 0; slot < SHADOW_MAP_SLOTS; slot++) {
        int handle = GraphicsDrawState.ShadowMapSlots[slot];
        SHADOW_MAP_HANDLE* record = handle > 0 ? Graphics_GetShadowMapRecord(handle, 0) : nullptr;
        DWORD sampler = static_cast<DWORD>(8 + slot);
        // Slot 0 goes to sampler 8 and slot 2 to sampler 10. An empty slot is set to null so that
        // no map of an earlier draw stays bound.
        Graphics_D3D9_StateCache_SetTexture(sampler, record != nullptr ? Graphics_D3D9_ShadowMapTexture(record) : nullptr);
        Graphics_D3D9_StateCache_SetSamplerState(sampler, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        Graphics_D3D9_StateCache_SetSamplerState(sampler, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        Graphics_D3D9_StateCache_SetSamplerState(sampler, D3DSAMP_ADDRESSW, D3DTADDRESS_CLAMP);
        Graphics_D3D9_StateCache_SetSamplerState(sampler, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        Graphics_D3D9_StateCache_SetSamplerState(sampler, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        Graphics_D3D9_StateCache_SetSamplerState(sampler, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    }
}

} // namespace

// Picks one of three primary pairs, for drawing into a shadow map, unlit or lit per vertex, and
// for lit drawing also works out a per-pixel pair. Returns 1 with a pair bound, else 0; a failed
// bind is logged.
int Graphics_D3D9_Shader_Normal3DDraw_Setup()
{
    D3D9_SHADER_STATE& s = D3D9Shaders;
    if (!Graphics_D3D9_UnpackDefaultShaderArchive()) return 0;
    UpdateConstant23();
    int type = Graphics_D3D9_BlendModeType(D3D9State.Draw.BlendMode);
    int fog = FogKey();
    int shadow = ShadowMapInUse() ? 1 : 0;
    if (shadow && !GraphicsDrawState.ShadowMapDrawing) BindShadowMapTextures();
    const D3DCOLORVALUE& sp = D3D9State.Fixed.Material.Specular;
    int specular = sp.r > 0.00001f || sp.g > 0.00001f || sp.b > 0.00001f ? 1 : 0;
    int sm3 = ShaderModel3() ? 1 : 0;
    bool lighting = D3D9State.RenderStateKnown[D3DRS_LIGHTING] && D3D9State.RenderStates[D3DRS_LIGHTING] != 0;
    SHADER_PAIR primary;
    bool perPixelPossible = false;
    SHADER_PAIR perPixel = {};
    if (GraphicsDrawState.ShadowMapDrawing) {
        primary = SHADER_PAIR{D3D9_SHADOW_DRAW_VS, 0, D3D9_SHADOW_DRAW_PS, 0};
    } else if (!lighting) {
        primary = SHADER_PAIR{D3D9_UNLIT_VS, fog, D3D9_UNLIT_PS, type};
    } else {
        LIGHT_COMBOS c = CurrentCombos();
        // The weights form digits. Shader model 3, no shadow map, fog 2, Combo20 5 and specular 1
        // give vertex element 320 + 80 + 10 + 1 = 411; with Combo10 3 and blend type 2 the pixel
        // element is 280 + 42 + 7 + 2 = 331. The highest vertex sum, 639, just fits a family of
        // 640.
        primary = SHADER_PAIR{D3D9_VERTEX_LIGHTING_VS, sm3 * 320 + shadow * 160 + fog * 40 + c.Combo20 * 2 + specular,
                              D3D9_VERTEX_LIGHTING_PS, sm3 * 280 + shadow * 140 + c.Combo10 * 14 + specular * 7 + type};
        perPixel = SHADER_PAIR{D3D9_PIXEL_LIGHTING_VS, shadow * 4 + fog, D3D9_PIXEL_LIGHTING_PS,
                               shadow * 1176 + c.Combo84 * 14 + specular * 7 + type};
        // Combination 0 has no light to work per pixel. Checking the codes here, without creating
        // objects, keeps a missing shader from being chosen.
        perPixelPossible = c.Combo84 != 0 && sm3 && HasCode(s.Default, perPixel.VertexFamily, perPixel.VertexElement) &&
                           HasCode(s.Default, perPixel.PixelFamily, perPixel.PixelElement);
    }
    const wchar_t* failure = nullptr;
    bool moreThanThree = LightingState.EnabledCount > 3;
    // More than three lights or the switch put the per-pixel pair first, and its failure is final.
    // Otherwise the primary is tried first, and the per-pixel pair only stands in when that fails.
    if (perPixelPossible && (moreThanThree || s.PerPixelSwitch)) {
        if (BindPair(s.Default, perPixel, &failure)) return 1;
    } else if (BindPair(s.Default, primary, &failure) || (perPixelPossible && BindPair(s.Default, perPixel, &failure))) {
        return 1;
    }
    Log_AddTextW(failure);
    return 0;
}

// Splits the four indexes into digits and maps them to a family and element of the model block. A
// negative a or c leaves that shader as it is bound. Returns 0, having bound nothing, when a
// needed shader cannot be had.
int Graphics_D3D9_SelectModelShaders(int a, int b, int c, int d, int lit)
{
    D3D9_SHADER_STATE& s = D3D9Shaders;
    if (!D3D9Backend.UseProgrammableShaders || !Graphics_D3D9_UnpackModelShaderArchive()) return 0;
    // Digits of the vertex index A and the pixel index C.
    int kind = a / 3840, k = a / 320 % 3, f = a / 40 % 4, g = a / 2 % 20;
    // Example for c: 46125 = 38400 + 2 x 3840 + 45 gives u 0, w 0, x 2, p 0 and z 2, so it falls
    // to family 14 with element 800 + 2 x 80 + 45 = 1005.
    int u = c / 230400, w = c / 76800 % 3, x = c / 3840 % 5, p = c / 1920 % 2, e = c / 960 % 2, kc = c / 320 % 3;
    int n = c / 160 % 2, z = c / 2 % 10;
    int vertexFamily = -1, vertexElement = 0, pixelFamily = -1, pixelElement = 0;
    // Lit without a light on, a mesh takes the vertex-lighting shaders at light combination 0: the
    // ambient and emissive terms, as the fixed lighting gives; a toon mesh finds no code there and goes to
    // the CPU path, whose toon lighting has its ambient share and ramps. The unlit ones are for the
    // lighting off.
    if (a >= 0) {
        // For a = 410, k is 1, f 2 and g 5, which takes family 7 at element 410. With lit off, a =
        // 400 has the same k and f but g 0, and takes family 6 at element 1 x 4 + 2 = 6.
        if (kind == 0 && g == 0 && !lit) vertexFamily = 6, vertexElement = k * 4 + f;
        else if (kind == 0) vertexFamily = 7, vertexElement = a % 3840;
        else if (kind == 1) vertexFamily = 5, vertexElement = k;
        else vertexFamily = 4, vertexElement = k * 4 + f;
    }
    if (c >= 0) {
        // The tests run from the highest digits down, and the smaller families drop digits they
        // have no use for. A u above 8 lies past the nine elements of family 3 and is refused by
        // BlockObject.
        if (u >= 3) pixelFamily = 3, pixelElement = u;
        else if (w == 2) pixelFamily = 8, pixelElement = 0;
        else if (w == 1 && p == 1) pixelFamily = 9, pixelElement = e * 6 + kc * 2 + n;
        else if (w == 1) pixelFamily = 10, pixelElement = 0;
        else if (p == 1 && z == 0 && !lit) pixelFamily = 11, pixelElement = e * 2 + n;
        else if (p == 1) pixelFamily = 13, pixelElement = (c / 38400 % 2) * 3840 + (c / 19200 % 2) * 1920 + e * 960 + kc * 320 + c % 320;
        else if (z == 0 && !lit) pixelFamily = 12, pixelElement = x;
        else pixelFamily = 14, pixelElement = (c / 38400 % 2) * 800 + (c / 19200 % 2) * 400 + x * 80 + c % 80;
    }
    // The per-pixel pair: family 0 by B, family 1 or 2 by the digits of D.
    int j = d / 161280, h = d / 80640 % 2, m = d / 672 % 120, rest = d % 672;
    int perPixelPixelFamily = j == 1 ? 1 : 2;
    // For d = 253444, j is 1, h 1, m 17 and rest 100; m splits into 1, 1, 0, 1, giving 16128 +
    // 8064 + 2688 + 672 + 100 = 27652. In the other family d = 114250 has h 1, m 50 and rest 10:
    // 3360 + 2 x 672 + 10 = 4714.
    int perPixelPixelElement = j == 1 ? h * 16128 + (m / 12 % 2) * 8064 + (m / 4 % 3) * 2688 + (m / 2 % 2) * 1344 +
                                            (m % 2) * 672 + rest
                                      : h * 3360 + (m / 24 % 5) * 672 + rest;
    // The pair needs shader model 3, ordinary drawing (kind and w at 0), light digits other than 0
    // in both a and c, and code for both halves.
    bool perPixelPossible = b >= 0 && d >= 0 && ShaderModel3() && a >= 0 && kind == 0 && g != 0 && c >= 0 && w == 0 &&
                            z != 0 && HasCode(s.Model, 0, b) &&
                            HasCode(s.Model, perPixelPixelFamily, perPixelPixelElement);
    auto bindPerPixel = [&]() {
        IUnknown* vs = a >= 0 ? BlockObject(s.Model, 0, b) : nullptr;
        IUnknown* ps = c >= 0 ? BlockObject(s.Model, perPixelPixelFamily, perPixelPixelElement) : nullptr;
        // Checked before either is bound, so a failed half does not leave a mixed pair on the
        // device.
        if ((a >= 0 && vs == nullptr) || (c >= 0 && ps == nullptr)) return 0;
        if (vs != nullptr) Graphics_D3D9_StateCache_SetVertexShader(static_cast<IDirect3DVertexShader9*>(vs), 0);
        if (ps != nullptr) Graphics_D3D9_StateCache_SetPixelShader(static_cast<IDirect3DPixelShader9*>(ps), 0);
        return 1;
    };
    if (perPixelPossible && (s.MoreThanThreeLights || s.PerPixelSwitch)) return bindPerPixel();
    IUnknown* vs = vertexFamily >= 0 ? BlockObject(s.Model, vertexFamily, vertexElement) : nullptr;
    IUnknown* ps = pixelFamily >= 0 ? BlockObject(s.Model, pixelFamily, pixelElement) : nullptr;
    if ((vertexFamily >= 0 && vs == nullptr) || (pixelFamily >= 0 && ps == nullptr)) {
        // The ordinary pair failed before anything was bound, so the per-pixel pair can still take
        // the draw.
        return perPixelPossible ? bindPerPixel() : 0;
    }
    if (vs != nullptr) Graphics_D3D9_StateCache_SetVertexShader(static_cast<IDirect3DVertexShader9*>(vs), 0);
    if (ps != nullptr) Graphics_D3D9_StateCache_SetPixelShader(static_cast<IDirect3DPixelShader9*>(ps), 0);
    return 1;
}

// Packs only the digits that depend on drawing state, with the weights
// Graphics_D3D9_SelectModelShaders takes apart. Shadow map in use, fog 3 and Combo20 4 make
// VertexPart 960 + 120 + 8 = 1088. Without programmable shaders the parts keep their old values.
void Graphics_D3D9_UpdateModelShaderIndexParts()
{
    D3D9_SHADER_STATE& s = D3D9Shaders;
    if (!D3D9Backend.UseProgrammableShaders) return;
    int t[D3D9_SHADER_LIGHT_COUNT];
    LightSlotTypes(t);
    // Goes by slot, not by number: one light in the fifth slot alone also sets it.
    s.MoreThanThreeLights = t[3] != 0 || t[4] != 0 || t[5] != 0 ? 1 : 0;
    int shadowUse = ShadowMapInUse() ? 1 : 0;
    int shadowDraw = GraphicsDrawState.ShadowMapDrawing ? 1 : 0;
    int fog = FogKey();
    LIGHT_COMBOS c = CurrentCombos();
    s.VertexPart = shadowUse * 960 + shadowDraw * 3840 + fog * 40 + c.Combo20 * 2;
    s.PixelPart = shadowUse * 19200 + shadowDraw * 76800 + c.Combo10 * 2;
    s.PixelLightingVertexPart = fog + shadowUse * 24;
    s.PixelLightingPixelPart = shadowUse * 80640 + c.Combo84 * 2;
}

void Graphics_D3D9_CreateVertexDeclarations()
{
    D3D9_SHADER_STATE& s = D3D9Shaders;
    // Releasing first keeps the references of an earlier call from being lost when the arrays are
    // written over.
    Graphics_D3D9_ReleaseVertexDeclarations();
    if (!Direct3DDevice9_IsCreated()) return;
    static const ROWS bases[6] = {Rows(Model00), Rows(Model01), Rows(Model02),
                                  Rows(Model10), Rows(Model11), Rows(Model12)};
    for (int number = 0; number < D3D9_MODEL_DECLARATION_COUNT; number++) {
        // The number holds tangent space, skinning and texture-coordinate count: 32 is 27 + 0 x 9
        // + 5, so base 3 (Model10) with five coordinates at offsets 56, 72 and on to 120.
        int base = number / 27 * 3 + number / 9 % 3, extra = number % 9;
        // The longest case needs 19 places: 10 base rows, 8 coordinates and the end mark.
        D3DVERTEXELEMENT9 elements[24];
        int n = 0;
        for (int i = 0; i < bases[base].Count; i++, n++) {
            const ELEMENT_ROW& r = bases[base].Rows[i];
            elements[n] = Element(r.Offset, r.Type, r.Usage, r.Index);
        }
        for (int i = 0; i < extra; i++, n++) elements[n] = Element(ModelBaseSizes[base] + 16 * i, F4, TEX, i);
        elements[n] = DeclarationEnd;
        s.ModelDeclarations[number] = CreateDeclaration(elements);
    }
    static const ROWS standard[D3D9_STANDARD_DECLARATION_COUNT] = {
        Rows(Format0), Rows(Format1), Rows(Format0), Rows(Format3), Rows(Format3),
        Rows(Format5), Rows(Format6), Rows(Format7), Rows(Format8), Rows(Format9)};
    for (int i = 0; i < D3D9_STANDARD_DECLARATION_COUNT; i++) {
        s.StandardDeclarations[i] = CreateFromRows(standard[i].Rows, standard[i].Count);
    }
    s.ShaderBufferDeclarations[0] = CreateFromRows(Format7, sizeof(Format7) / sizeof(Format7[0]));
    s.ShaderBufferDeclarations[1] = CreateFromRows(Format8, sizeof(Format8) / sizeof(Format8[0]));
}

int Graphics_D3D9_ReleaseVertexDeclarations()
{
    D3D9_SHADER_STATE& s = D3D9Shaders;
    // Without a device nothing is released and the arrays stay as they are.
    if (!Direct3DDevice9_IsCreated()) return 0;
    Graphics_D3D9_StateCache_ClearVertexShader(0);
    Graphics_D3D9_StateCache_ClearPixelShader(0);
    for (IDirect3DVertexDeclaration9*& d : s.ModelDeclarations) Direct3D9Object_ReleaseAndClear(d);
    for (IDirect3DVertexDeclaration9*& d : s.StandardDeclarations) Direct3D9Object_ReleaseAndClear(d);
    for (IDirect3DVertexDeclaration9*& d : s.ShaderBufferDeclarations) Direct3D9Object_ReleaseAndClear(d);
    return 0;
}

void Graphics_D3D9_ReleaseBlockObjects(int model)
{
    D3D9_SHADER_TABLE_BLOCK& block = model ? D3D9Shaders.Model : D3D9Shaders.Default;
    // The codes stay unpacked, so BlockObject makes a released shader again at its next use.
    for (int i = 0; i < block.Count; i++) Direct3D9Object_ReleaseAndClear(block.Objects[i]);
}

} // namespace Harvo
