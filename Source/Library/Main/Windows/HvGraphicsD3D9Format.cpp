// Direct3D 9 formats: the texture format chosen for every colour-format
// index of the graphics core (and the two screen-depth roles after them),
// the depth formats for 16, 24 and 32 bits, and the report of each choice in
// the log. Owns D3D9_FORMAT_CHOICES D3D9FormatChoices.
// Calls: HvD3D9Wrap; reads the records of HvGraphicsD3D9, ../HvGraphics.
#include "HvGraphicsD3D9State.h"
#include "../HvBaseImage.h"
#include "../HvGraphics.h"
#include "../HvLog.h"

namespace Harvo {

namespace {

struct D3D9_FORMAT_CHOICES {
    D3DFORMAT Roles[D3D9_ROLE_COUNT];
};

D3D9_FORMAT_CHOICES D3D9FormatChoices;

// What happens to a role none of whose candidates the device takes.
enum ROLE_MISS {
    // Device creation fails.
    MISS_FAILS,
    // The fall-back role's format is taken (and reported).
    MISS_COPIES,
    // The failure message is logged and the role stays without a format.
    MISS_EMPTY,
};

struct FORMAT_ROLE {
    int Role;
    DWORD Usage;
    D3DFORMAT Candidates[4];
    ROLE_MISS Miss;
    int FallBack;
    // "%s" takes the format's name; a block role's line takes "<name> です" or "使えません".
    const wchar_t* Report;
    const wchar_t* Failure;
};

constexpr DWORD TEXTURE = 0;
constexpr DWORD TARGET = D3DUSAGE_RENDERTARGET;

// In the order the roles are chosen (those of the copies at screen depth come between, in code).
const FORMAT_ROLE PlainRoles[] = {
    {6, TEXTURE, {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5}, MISS_FAILS, 0, L"16bit カラーフォーマットは %s です",
     L"使用できる 16bit カラーフォーマットが見つかりませんでした\n"},
    {7, TEXTURE, {D3DFMT_X8R8G8B8}, MISS_COPIES, 6, L"32bit カラーフォーマットは %s です", nullptr},
    {8, TEXTURE, {D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8}, MISS_FAILS, 0, L"アルファ付き 16bit カラーフォーマットは %s です",
     L"使用できるアルファ付き 16bit カラーフォーマットが見つかりませんでした\n"},
    {9, TEXTURE, {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4}, MISS_FAILS, 0, L"アルファ付き 32bit カラーフォーマットは %s です",
     L"使用できるアルファ付き 32bit カラーフォーマットが見つかりませんでした\n"},
    {10, TEXTURE, {D3DFMT_A1R5G5B5, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4}, MISS_FAILS, 0,
     L"アルファテスト用 16bit カラーフォーマットは %s です",
     L"使用できるアルファテスト用 16bit カラーフォーマットが見つかりませんでした\n"},
    {11, TEXTURE, {D3DFMT_A8R8G8B8, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4}, MISS_FAILS, 0,
     L"アルファテスト用 32bit カラーフォーマットは %s です",
     L"使用できるアルファテスト用 32bit カラーフォーマットが見つかりませんでした\n"},
};

// A block kind the device lacks is stored as the 1-bit alpha format (DXT1) or the alpha format.
const FORMAT_ROLE BlockRoles[] = {
    {12, TEXTURE, {D3DFMT_DXT1}, MISS_COPIES, 10, L"ＤＸＴ１テクスチャフォーマットは%s", nullptr},
    {13, TEXTURE, {D3DFMT_DXT2}, MISS_COPIES, 9, L"ＤＸＴ２テクスチャフォーマットは%s", nullptr},
    {14, TEXTURE, {D3DFMT_DXT3}, MISS_COPIES, 9, L"ＤＸＴ３テクスチャフォーマットは%s", nullptr},
    {15, TEXTURE, {D3DFMT_DXT4}, MISS_COPIES, 9, L"ＤＸＴ４テクスチャフォーマットは%s", nullptr},
    {16, TEXTURE, {D3DFMT_DXT5}, MISS_COPIES, 9, L"ＤＸＴ５テクスチャフォーマットは%s", nullptr},
};

const FORMAT_ROLE ChannelRoles[] = {
    {24, TEXTURE, {D3DFMT_A16B16G16R16}, MISS_EMPTY, 0, L"ABGR 整数 16 ビット型カラーフォーマットは %s です",
     L"使用できるABGR整数16ビット型カラーフォーマットがありませんでした\n"},
    {25, TEXTURE, {D3DFMT_A16B16G16R16F}, MISS_EMPTY, 0, L"ABGR 浮動小数点 16 ビット型カラーフォーマットは %s です",
     L"使用できるABGR浮動小数点16ビット型カラーフォーマットがありませんでした\n"},
    {26, TEXTURE, {D3DFMT_A32B32G32R32F, D3DFMT_A16B16G16R16F}, MISS_EMPTY, 0,
     L"ABGR 浮動小数点 32 ビット型カラーフォーマットは %s です",
     L"使用できるABGR浮動小数点32ビット型カラーフォーマットがありませんでした\n"},
    {27, TEXTURE, {D3DFMT_A8R8G8B8}, MISS_EMPTY, 0, L"１チャンネル整数 8 ビット型カラーフォーマットは %s です",
     L"使用できる１チャンネル整数8ビット型カラーフォーマットがありませんでした\n"},
    {28, TEXTURE, {D3DFMT_G16R16, D3DFMT_A16B16G16R16}, MISS_EMPTY, 0,
     L"１チャンネル整数 16 ビット型カラーフォーマットは %s です",
     L"使用できる１チャンネル整数16ビット型カラーフォーマットがありませんでした\n"},
    {29, TEXTURE, {D3DFMT_R16F, D3DFMT_G16R16F, D3DFMT_A16B16G16R16F, D3DFMT_A32B32G32R32F}, MISS_EMPTY, 0,
     L"１チャンネル浮動小数点 16 ビット型カラーフォーマットは %s です",
     L"使用できる１チャンネル浮動小数点16ビット型カラーフォーマットがありませんでした\n"},
    {30, TEXTURE, {D3DFMT_R32F, D3DFMT_G32R32F, D3DFMT_A32B32G32R32F, D3DFMT_A16B16G16R16F}, MISS_EMPTY, 0,
     L"１チャンネル浮動小数点 32 ビット型カラーフォーマットは %s です",
     L"使用できる１チャンネル浮動小数点32ビット型カラーフォーマットがありませんでした\n"},
    {31, TEXTURE, {D3DFMT_A8R8G8B8}, MISS_EMPTY, 0, L"２チャンネル整数 8 ビット型カラーフォーマットは %s です",
     L"使用できる２チャンネル整数8ビット型カラーフォーマットがありませんでした\n"},
    {32, TEXTURE, {D3DFMT_G16R16, D3DFMT_A16B16G16R16}, MISS_EMPTY, 0,
     L"２チャンネル整数 16 ビット型カラーフォーマットは %s です",
     L"使用できる２チャンネル整数16ビット型カラーフォーマットがありませんでした\n"},
    {33, TEXTURE, {D3DFMT_G16R16F, D3DFMT_A16B16G16R16F, D3DFMT_A32B32G32R32F}, MISS_EMPTY, 0,
     L"２チャンネル浮動小数点 16 ビット型カラーフォーマットは %s です",
     L"使用できる２チャンネル浮動小数点16ビット型カラーフォーマットがありませんでした\n"},
    {34, TEXTURE, {D3DFMT_G32R32F, D3DFMT_A32B32G32R32F, D3DFMT_A16B16G16R16F}, MISS_EMPTY, 0,
     L"２チャンネル浮動小数点 32 ビット型カラーフォーマットは %s です",
     L"使用できる２チャンネル浮動小数点32ビット型カラーフォーマットがありませんでした\n"},
    // Role 35's first two candidates follow the back buffer (ChooseTextureFormats).
    {35, TARGET, {D3DFMT_X1R5G5B5, D3DFMT_R5G6B5, D3DFMT_X8R8G8B8}, MISS_EMPTY, 0,
     L"描画用 16bit カラーフォーマットは %s です", L"使用できる描画用 16bit カラーフォーマットがありませんでした\n"},
    {36, TARGET, {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5}, MISS_EMPTY, 0,
     L"描画用 32bit カラーフォーマットは %s です", L"使用できる描画用 32bit カラーフォーマットがありませんでした\n"},
    {37, TARGET, {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4}, MISS_EMPTY, 0, L"描画用アルファ付き 32bit カラーフォーマットは %s です",
     L"使用できる描画用アルファ付き 32bit カラーフォーマットがありませんでした\n"},
    {38, TARGET, {D3DFMT_A16B16G16R16}, MISS_EMPTY, 0, L"描画用 ABGR 整数 16 ビット型カラーフォーマットは %s です",
     L"使用できる描画用ABGR整数16ビット型カラーフォーマットがありませんでした\n"},
    {39, TARGET, {D3DFMT_A16B16G16R16F}, MISS_EMPTY, 0,
     L"描画用 ABGR 浮動小数点 16 ビット型カラーフォーマットは %s です",
     L"使用できる描画用ABGR浮動小数点16ビット型カラーフォーマットがありませんでした\n"},
    {40, TARGET, {D3DFMT_A32B32G32R32F, D3DFMT_A16B16G16R16F}, MISS_EMPTY, 0,
     L"描画用 ABGR 浮動小数点 32 ビット型カラーフォーマットは %s です",
     L"使用できる描画用ABGR浮動小数点32ビット型カラーフォーマットがありませんでした\n"},
    {41, TARGET, {D3DFMT_L8, D3DFMT_A8L8, D3DFMT_A8R8G8B8}, MISS_EMPTY, 0,
     L"描画用１チャンネル整数 8 ビット型カラーフォーマットは %s です",
     L"使用できる描画用１チャンネル整数8ビット型カラーフォーマットがありませんでした\n"},
    {42, TARGET, {D3DFMT_L16, D3DFMT_G16R16, D3DFMT_A16B16G16R16}, MISS_EMPTY, 0,
     L"描画用１チャンネル整数 16 ビット型カラーフォーマットは %s です",
     L"使用できる描画用１チャンネル整数16ビット型カラーフォーマットがありませんでした\n"},
    {43, TARGET, {D3DFMT_R16F, D3DFMT_G16R16F, D3DFMT_A16B16G16R16F, D3DFMT_A32B32G32R32F}, MISS_EMPTY, 0,
     L"描画用１チャンネル浮動小数点 16 ビット型カラーフォーマットは %s です",
     L"使用できる描画用１チャンネル浮動小数点16ビット型カラーフォーマットがありませんでした\n"},
    {44, TARGET, {D3DFMT_R32F, D3DFMT_G32R32F, D3DFMT_A32B32G32R32F, D3DFMT_A16B16G16R16F}, MISS_EMPTY, 0,
     L"描画用１チャンネル浮動小数点 32 ビット型カラーフォーマットは %s です",
     L"使用できる描画用１チャンネル浮動小数点32ビット型カラーフォーマットがありませんでした\n"},
    {45, TARGET, {D3DFMT_A8L8, D3DFMT_A8R8G8B8}, MISS_EMPTY, 0,
     L"描画用２チャンネル整数 8 ビット型カラーフォーマットは %s です",
     L"使用できる描画用２チャンネル整数8ビット型カラーフォーマットがありませんでした\n"},
    {46, TARGET, {D3DFMT_G16R16, D3DFMT_A16B16G16R16}, MISS_EMPTY, 0,
     L"描画用２チャンネル整数 16 ビット型カラーフォーマットは %s です",
     L"使用できる描画用２チャンネル整数16ビット型カラーフォーマットがありませんでした\n"},
    {47, TARGET, {D3DFMT_G16R16F, D3DFMT_A16B16G16R16F, D3DFMT_A32B32G32R32F}, MISS_EMPTY, 0,
     L"描画用２チャンネル浮動小数点 16 ビット型カラーフォーマットは %s です",
     L"使用できる描画用２チャンネル浮動小数点16ビット型カラーフォーマットがありませんでした\n"},
    {48, TARGET, {D3DFMT_G32R32F, D3DFMT_A32B32G32R32F, D3DFMT_A16B16G16R16F}, MISS_EMPTY, 0,
     L"描画用２チャンネル浮動小数点 32 ビット型カラーフォーマットは %s です",
     L"使用できる描画用２チャンネル浮動小数点32ビット型カラーフォーマットがありませんでした\n"},
};

struct FORMAT_NAME {
    D3DFORMAT Format;
    const wchar_t* Name;
};

const FORMAT_NAME FormatNames[] = {
    {D3DFMT_R5G6B5, L"D3DFMT_R5G6B5"},
    {D3DFMT_X1R5G5B5, L"D3DFMT_X1R5G5B5"},
    {D3DFMT_A1R5G5B5, L"D3DFMT_A1R5G5B5"},
    {D3DFMT_A4R4G4B4, L"D3DFMT_A4R4G4B4"},
    {D3DFMT_X8R8G8B8, L"D3DFMT_X8R8G8B8"},
    {D3DFMT_A8R8G8B8, L"D3DFMT_A8R8G8B8"},
    {D3DFMT_DXT1, L"D3DFMT_DXT1"},
    {D3DFMT_DXT2, L"D3DFMT_DXT2"},
    {D3DFMT_DXT3, L"D3DFMT_DXT3"},
    {D3DFMT_DXT4, L"D3DFMT_DXT4"},
    {D3DFMT_DXT5, L"D3DFMT_DXT5"},
    {D3DFMT_A16B16G16R16, L"D3DFMT_A16B16G16R16"},
    {D3DFMT_A16B16G16R16F, L"D3DFMT_A16B16G16R16F"},
    {D3DFMT_A32B32G32R32F, L"D3DFMT_A32B32G32R32F"},
    {D3DFMT_L8, L"D3DFMT_L8"},
    {D3DFMT_A8L8, L"D3DFMT_A8L8"},
    {D3DFMT_L16, L"D3DFMT_L16"},
    {D3DFMT_G16R16, L"D3DFMT_G16R16"},
    {D3DFMT_R16F, L"D3DFMT_R16F"},
    {D3DFMT_G16R16F, L"D3DFMT_G16R16F"},
    {D3DFMT_R32F, L"D3DFMT_R32F"},
    {D3DFMT_G32R32F, L"D3DFMT_G32R32F"},
    {D3DFMT_D16, L"D3DFMT_D16"},
    {D3DFMT_D24X8, L"D3DFMT_D24X8"},
    {D3DFMT_D32, L"D3DFMT_D32"},
};

// Drawable 16- and 32-bit roles print X1R5G5B5 by its short name.
const wchar_t* NameOf(D3DFORMAT format, int role)
{
    if (format == D3DFMT_X1R5G5B5 && (role == 35 || role == 36)) return L"D3DFMT_R5G5B5";
    for (const FORMAT_NAME& n : FormatNames) {
        if (n.Format == format) return n.Name;
    }
    return L"D3DFMT_UNKNOWN";
}

bool AcceptedOn(D3DFORMAT adapterFormat, DWORD usage, D3DRESOURCETYPE resource, D3DFORMAT format)
{
    return Direct3D9_CheckDeviceFormat(Direct3D9_GetDeviceAdapter(), D3DDEVTYPE_HAL, adapterFormat, usage, resource,
                                       format) == S_OK;
}

// The device's formats are tested against its back buffer's.
bool Accepted(DWORD usage, D3DRESOURCETYPE resource, D3DFORMAT format)
{
    return AcceptedOn(D3D9Backend.BackBufferFormat, usage, resource, format);
}

D3DFORMAT FirstAccepted(const FORMAT_ROLE& row)
{
    for (D3DFORMAT candidate : row.Candidates) {
        if (candidate != D3DFMT_UNKNOWN && Accepted(row.Usage, D3DRTYPE_TEXTURE, candidate)) return candidate;
    }
    return D3DFMT_UNKNOWN;
}

// Chooses one role and reports it; false when a role that must exist has no format.
bool ChooseRole(const FORMAT_ROLE& row, bool block)
{
    D3DFORMAT* roles = D3D9FormatChoices.Roles;
    const D3DFORMAT chosen = FirstAccepted(row);
    roles[row.Role] = chosen;
    if (chosen == D3DFMT_UNKNOWN && row.Miss == MISS_FAILS) {
        Log_AddTextW(row.Failure);
        return false;
    }
    if (chosen == D3DFMT_UNKNOWN && row.Miss == MISS_EMPTY) {
        Log_AddTextW(row.Failure);
        return true;
    }
    if (chosen == D3DFMT_UNKNOWN) roles[row.Role] = roles[row.FallBack];
    if (!block) {
        Log_AddFormatW(row.Report, NameOf(roles[row.Role], row.Role));
        return true;
    }
    static const wchar_t* const found[] = {L"D3DFMT_DXT1 です", L"D3DFMT_DXT2 です", L"D3DFMT_DXT3 です",
                                           L"D3DFMT_DXT4 です", L"D3DFMT_DXT5 です"};
    Log_AddFormatW(row.Report, chosen != D3DFMT_UNKNOWN ? found[row.Role - BlockRoles[0].Role] : L"使えません");
    return true;
}

template <int N>
bool ChooseRoles(const FORMAT_ROLE (&rows)[N], bool block)
{
    for (const FORMAT_ROLE& row : rows) {
        if (!ChooseRole(row, block)) return false;
    }
    return true;
}

void Copy(int role, int from)
{
    D3D9FormatChoices.Roles[role] = D3D9FormatChoices.Roles[from];
}

bool DepthAccepted(D3DFORMAT format)
{
    const D3DFORMAT back = D3D9Backend.BackBufferFormat;
    UINT adapter = Direct3D9_GetDeviceAdapter();
    return Accepted(D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, format) &&
           Direct3D9_CheckDepthStencilMatch(adapter, D3DDEVTYPE_HAL, back, back, format) == S_OK;
}

// The first candidate the device takes as depth, else the fall-back.
template <int N>
D3DFORMAT FirstDepth(const D3DFORMAT (&candidates)[N], D3DFORMAT fallBack)
{
    for (D3DFORMAT format : candidates) {
        if (DepthAccepted(format)) return format;
    }
    return fallBack;
}

} // namespace

bool Graphics_D3D9_ChooseTextureFormats()
{
    D3DFORMAT* roles = D3D9FormatChoices.Roles;
    for (int i = 0; i < D3D9_ROLE_COUNT; i++) roles[i] = D3DFMT_UNKNOWN;
    if (!ChooseRoles(PlainRoles, false)) return false;
    // The sampled copies take the 16-bit formats only on a 16-bit screen, the drawable ones the 32-bit
    // formats only on a 32-bit screen: an 8-bit screen samples at 32 bits but draws at 16.
    const bool depth16 = GraphicsState.ScreenColorBitDepth == 16;
    const bool depth32 = GraphicsState.ScreenColorBitDepth == 32;
    for (int role = 0; role < 6; role++) Copy(role, (role / 2) * 2 + (depth16 ? 6 : 7));
    if (!ChooseRoles(BlockRoles, true)) return false;
    Copy(17, 9);
    Copy(18, 9);
    for (FORMAT_ROLE row : ChannelRoles) {
        if (row.Role == 35 && D3D9Backend.BackBufferFormat == D3DFMT_R5G6B5) {
            row.Candidates[0] = D3DFMT_R5G6B5;
            row.Candidates[1] = D3DFMT_X1R5G5B5;
        }
        ChooseRole(row, false);
    }
    Copy(D3D9_ROLE_DRAWABLE_SCREEN, depth32 ? 36 : 35);
    Copy(D3D9_ROLE_ALPHA_TEST_SCREEN, depth32 ? 11 : 10);
    return true;
}

D3DFORMAT Graphics_D3D9_FormatOfRole(int role)
{
    return role >= 0 && role < D3D9_ROLE_COUNT ? D3D9FormatChoices.Roles[role] : D3DFMT_UNKNOWN;
}

// The texture the application's screen buffer is copied into: the first of its format's kin the device takes,
// else the library's texture format of that kind.
D3DFORMAT Graphics_D3D9_UserScreenFormat(int number)
{
    struct USER_SCREEN_ROW {
        D3DFORMAT Candidates[3];
        int FallbackRole;
    };
    static const USER_SCREEN_ROW Rows[] = {
        {{D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5}, 6},
        {{D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_R5G6B5}, 6},
        {{D3DFMT_A1R5G5B5, D3DFMT_R5G6B5, D3DFMT_UNKNOWN}, 10},
        {{D3DFMT_X8B8G8R8, D3DFMT_UNKNOWN, D3DFMT_UNKNOWN}, 7},
        {{D3DFMT_UNKNOWN, D3DFMT_UNKNOWN, D3DFMT_UNKNOWN}, 7},
    };
    const USER_SCREEN_ROW& row = Rows[number >= 0 && number < 5 ? number : 4];
    for (D3DFORMAT candidate : row.Candidates) {
        if (candidate != D3DFMT_UNKNOWN && AcceptedOn(D3D9Backend.DisplayFormat, 0, D3DRTYPE_TEXTURE, candidate)) {
            return candidate;
        }
    }
    return Graphics_D3D9_FormatOfRole(row.FallbackRole);
}

// 16 bits take D16 untested; 24 bits D24X8 or D32, else D16; 32 bits D32, D24X8 or D16, else what was there.
void Graphics_D3D9_ChooseDepthFormats()
{
    D3DFORMAT* formats = D3D9Backend.DepthFormats;
    formats[0] = D3DFMT_D16;
    Log_AddFormatW(L"16bit Zバッファフォーマットは %s です", NameOf(formats[0], 0));
    const D3DFORMAT for24[] = {D3DFMT_D24X8, D3DFMT_D32};
    formats[1] = FirstDepth(for24, D3DFMT_D16);
    Log_AddFormatW(L"24bit Zバッファフォーマットは %s です", NameOf(formats[1], 0));
    const D3DFORMAT for32[] = {D3DFMT_D32, D3DFMT_D24X8, D3DFMT_D16};
    formats[2] = FirstDepth(for32, formats[2]);
    Log_AddFormatW(L"32bit Zバッファフォーマットは %s です", NameOf(formats[2] != D3DFMT_UNKNOWN ? formats[2] : formats[1], 0));
}

const wchar_t* Graphics_D3D9_FormatName(D3DFORMAT format)
{
    return NameOf(format, 0);
}

} // namespace Harvo
