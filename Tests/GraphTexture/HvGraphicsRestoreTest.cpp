// Graphs after a new Direct3D 11 device: refilled from files, memory images,
// image copies and block-compressed files, discardable graphs deleted, the
// application's restore function run in their place, the fonts made again and
// the asynchronous-load switch put back. Device loss is forced by re-creating
// the device at the same size.
#include "HvGraphTexels.h"

#include "Harvo.h"
#include "HvFont.h"
#include "HvGraphicsD3D11.h"
#include "HvHandle.h"
#include "HvSystem.h"
#include "HvTestEntries.h"
#include "HvWinAPI.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace Harvo;
using HarvoTest::CaptureLog;

namespace HarvoTest {

namespace {

// Every byte of level 0 of every tile of the graph's set, read through a staging copy.
std::vector<uint8_t> GraphBytes(int graph)
{
    std::vector<uint8_t> bytes;
    // GraphBytes gives an empty list when the graph has no record or no shared image, and also
    // when a staging texture can't be made, even if earlier tiles were already read.
    GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
    if (record == nullptr || record->SharedImage == nullptr) return bytes;
    // Vertices still waiting in the batch are sent first, so the copy below includes what they
    // draw.
    Graphics_Platform_FlushVertexBatch(0);
    for (int i = 0; i < record->SharedImage->TileCount; i++) {
        ID3D11Texture2D* texture = Graphics_D3D11_TileTexture(&record->SharedImage->Tiles[i])->Texture;
        D3D11_TEXTURE2D_DESC desc = {};
        D3D11Texture2D_GetDesc(texture, &desc);
        // Two ranges are needed because the DXGI format numbers put other, uncompressed formats
        // between BC5 and BC6H.
        bool blocks = (desc.Format >= DXGI_FORMAT_BC1_TYPELESS && desc.Format <= DXGI_FORMAT_BC5_SNORM) ||
                      (desc.Format >= DXGI_FORMAT_BC6H_TYPELESS && desc.Format <= DXGI_FORMAT_BC7_UNORM_SRGB);
        // A staging texture can't be bound to the pipeline, so the bind and misc flags copied from
        // the source must be cleared. One mip level is enough, as only level 0 is read.
        desc.MipLevels = 1;
        desc.Usage = D3D11_USAGE_STAGING;
        desc.BindFlags = 0;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        desc.MiscFlags = 0;
        ID3D11Texture2D* staging = nullptr;
        if (D3D11Device_CreateTexture2D(&desc, nullptr, &staging) < 0) return {};
        // Subresource 0 is copied by itself; a whole-resource copy would need both textures to
        // have the same number of mip levels.
        D3D11DeviceContext_CopySubresourceRegion(staging, 0, 0, 0, 0, texture, 0, nullptr);
        D3D11_MAPPED_SUBRESOURCE mapped = {};
        if (D3D11DeviceContext_Map(staging, 0, D3D11_MAP_READ, 0, &mapped) >= 0) {
            // A mapped row of a block format covers four texel rows, rounded up: a height of 8
            // gives (8 + 3) / 4 = 2 rows, while an uncompressed height of 16 gives 16.
            UINT rows = blocks ? (desc.Height + 3) / 4 : desc.Height;
            const uint8_t* data = static_cast<const uint8_t*>(mapped.pData);
            // Whole rows go in, with any padding up to RowPitch. The result is meant for
            // comparison with another read of the same graph, not for finding a texel by its
            // width.
            bytes.insert(bytes.end(), data, data + static_cast<size_t>(mapped.RowPitch) * rows);
            D3D11DeviceContext_Unmap(staging, 0);
        }
        D3D11Texture2D_Release(staging);
    }
    return bytes;
}

// An empty list counts as all zero, so a check that AllZero is false also fails for a graph that
// GraphBytes could not read.
bool AllZero(const std::vector<uint8_t>& bytes)
{
    for (uint8_t b : bytes) {
        if (b != 0) return false;
    }
    return true;
}

std::string TempPath(const char* name)
{
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    // GetTempPathA ends the folder with a backslash, so the name can follow directly.
    return std::string(folder) + name;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) return bytes;
    // The value stays an int until it is compared, so that a 0xFF byte is not taken for EOF.
    int c;
    while ((c = fgetc(file)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    fclose(file);
    return bytes;
}

// ASSERT_NE returns from the function it stands in, so this has to be void. A failure here ends
// only this helper; the calling test goes on.
void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

// Low byte first, as DDS files store their numbers: 0x31545844 is written as 44 58 54 31, the
// letters DXT1.
void Put32(std::vector<uint8_t>* out, uint32_t value)
{
    for (int i = 0; i < 4; i++) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// An 8 x 8 DXT1 file whose four blocks each hold two different end colours.
std::vector<uint8_t> Dxt1File()
{
    std::vector<uint8_t> out = {'D', 'D', 'S', ' '};
    // The header is 31 words, 124 bytes as its first word says: 7 here, 11 zeros and 13 in the
    // format array. The 32 is the size of the texel data, four blocks of 8 bytes.
    const uint32_t header[] = {124, 0x81007, 8, 8, 32, 0, 0};
    for (uint32_t v : header) Put32(&out, v);
    for (int i = 0; i < 11; i++) Put32(&out, 0);
    const uint32_t format[] = {32, 0x4, 0x31545844, 0, 0, 0, 0, 0, 0x1000, 0, 0, 0, 0};
    for (uint32_t v : format) Put32(&out, v);
    for (int block = 0; block < 4; block++) {
        // The low half is the first end colour, 0x001F in every block. The high half is the second
        // and grows with the block: 0xF800, 0xF821, 0xF842, 0xF863.
        Put32(&out, 0xF800001Fu + static_cast<uint32_t>(block) * 0x00210000u);
        // The index bytes differ too, 0x1B, 0x36, 0x51 and 0x6C, with no carry between bytes. No
        // two blocks are alike, so a block restored to the wrong place changes the bytes compared.
        Put32(&out, 0x1B1B1B1Bu * static_cast<uint32_t>(block + 1));
    }
    return out;
}

// The library's loads pass through this reader first; it only counts the images it sees and leaves decoding to
// the others.
int Loads = 0;
// Returning -1 declines the image. Loads made while a test sets up its graphs are counted as well,
// so a test sets Loads to 0 just before it forces the new device.
int CountLoads(DATA_STREAM* stream, BASEIMAGE*)
{
    uint8_t head[2];
    if (stream->Ops.Read(head, 1, 2, stream->Stream) == 2) Loads++;
    return -1;
}

int ForceNewDevice()
{
    return Graphics_D3D11_RecreateDevice(0, 0, 0, 0, 0);
}

// Gives each test a 32 x 16 pattern in a BMP file and the counting reader. The file has to outlive
// the reset, because file graphs are refilled by reading it again; it is removed only in TearDown.
class GraphRestore : public DrawDevice {
protected:
    void SetUp() override
    {
        DrawDevice::SetUp();
        BASEIMAGE image = MakePattern(32, 16);
        BmpPath = TempPath("HarvoRestore.bmp");
        ASSERT_EQ(BaseImage_SaveBmpW(std::wstring(BmpPath.begin(), BmpPath.end()).c_str(), &image), 0);
        BaseImage_Free(&image);
        AddUserImageReader(CountLoads);
    }

    void TearDown() override
    {
        // Undone before the base class takes its own part down. The restore handler is cleared
        // here even if a test stopped early, so CountUserRestore can't run in a later test.
        RemoveUserImageReader(CountLoads);
        SetGraphRestoreHandler(nullptr);
        remove(BmpPath.c_str());
        DrawDevice::TearDown();
    }

    std::string BmpPath;
};

// The end of a reset binds the draw screen and the shader render targets of the new device again and hands
// it the draw area and the matrices: a box drawn after it lands in the draw-screen graph, inside the area.
TEST_F(GraphRestore, TheDrawScreenAreaMatricesAndTargetsAreBoundAgain)
{
    int target = MakeRenderTargetGraph(32, 16);
    int second = MakeRenderTargetGraph(32, 16);
    ASSERT_GE(target, 0);
    ASSERT_GE(second, 0);
    ASSERT_EQ(SetDrawTargetScreen(target), 0);
    ClearDrawTarget(nullptr);
    // The right and bottom edges are exclusive: columns 4 to 19 and rows 2 to 11 can be drawn, 160
    // texels in all.
    ASSERT_EQ(SetDrawClipRect(4, 2, 20, 12), 0);
    MAT4D view = {};
    for (int i = 0; i < 4; i++) view.m[i][i] = 1.0;
    // Two different offsets make this view unlike the identity, so a reset that fell back to a
    // default matrix would be noticed.
    view.m[3][0] = 3.0;
    view.m[3][2] = 7.0;
    ASSERT_EQ(Graphics_SetViewMatrixD(&view), 0);
    ASSERT_EQ(BindShaderRenderTarget(1, second, 0, 0), 0);
    // This test doesn't set the world and projection matrices; whatever they hold now must come
    // through the reset unchanged.
    const MAT4D world = TransformState.WorldMatrixD, projection = TransformState.ProjectionMatrixD;

    ASSERT_EQ(ForceNewDevice(), 0);

    EXPECT_EQ(GetDrawTargetScreen(), target);
    // FirstTexture is asked after the reset, so the bound targets are compared with the graphs'
    // new textures and not with pointers kept from the old device.
    EXPECT_EQ(D3D11State.TargetTextures[0], FirstTexture(target)->Texture);
    EXPECT_EQ(D3D11State.TargetTextures[1], FirstTexture(second)->Texture);
    EXPECT_EQ(memcmp(&TransformState.ViewMatrixD, &view, sizeof(view)), 0);
    EXPECT_EQ(memcmp(&TransformState.WorldMatrixD, &world, sizeof(world)), 0);
    EXPECT_EQ(memcmp(&TransformState.ProjectionMatrixD, &projection, sizeof(projection)), 0);
    const int* area = GraphicsDrawState.RequestedDrawArea;
    EXPECT_EQ(area[0], 4);
    EXPECT_EQ(area[1], 2);
    EXPECT_EQ(area[2], 20);
    EXPECT_EQ(area[3], 12);

    // The second target is taken off slot 1 so that the box is drawn to the draw screen alone.
    ASSERT_EQ(BindShaderRenderTarget(1, -1, 0, 0), 0);
    ClearDrawTarget(nullptr);
    RenderBox(0, 0, 32, 16, MakeColorCode(255, 255, 255), TRUE);
    TEXELS drawn = ReadGraph(target);
    ASSERT_EQ(drawn.Width, 32);
    int wrong = 0;
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 32; x++) {
            bool inside = x >= 4 && x < 20 && y >= 2 && y < 12;
            // Counts mismatches in both directions: a texel left undrawn inside the area and one
            // drawn outside it each add 1.
            wrong += (drawn.At(x, y).R == 255) != inside;
        }
    }
    EXPECT_EQ(wrong, 0);
    // Drawing is moved away from the target graph before that graph is disposed of.
    ASSERT_EQ(SetDrawTargetScreen(-2), 0);
    DisposeGraph(second, 0);
    DisposeGraph(target, 0);
}

// The ambient light colour the application set, clamped, is handed to the new device too.
TEST_F(GraphRestore, TheAmbientLightColourIsHandedToTheNewDevice)
{
    // The third value is out of range on purpose: 1.5 has to arrive as 1.0, while 0.25 and 0.5
    // pass unchanged.
    ASSERT_EQ(SetAmbientLightColor(FLOAT_COLOR{0.25f, 0.5f, 1.5f, 1.0f}), 0);
    ASSERT_EQ(ForceNewDevice(), 0);
    const float* ambient = D3D11State.Fixed.Ambient;
    EXPECT_FLOAT_EQ(ambient[0], 0.25f);
    EXPECT_FLOAT_EQ(ambient[1], 0.5f);
    EXPECT_FLOAT_EQ(ambient[2], 1.0f);
    SetAmbientLightColor(FLOAT_COLOR{0.0f, 0.0f, 0.0f, 0.0f});
}

TEST_F(GraphRestore, EveryKindOfSourceComesBackAsItWas)
{
    std::vector<uint8_t> bmp = ReadWholeFile(BmpPath);
    ASSERT_FALSE(bmp.empty());
    std::string ddsPath = TempPath("HarvoRestore.dds");
    WriteWholeFile(ddsPath, Dxt1File());
    GRAPH_CREATE_PARAM param;
    Graphics_InitGraphCreateParam(&param);
    BASEIMAGE pattern = MakePattern(32, 16);
    struct CASE {
        const char* Name;
        int Graph;
        // True where the texels can be checked against Pattern. The DXT1 file holds blocks of its
        // own, so for it only the raw bytes are compared.
        bool Pattern;
    } cases[] = {
        {"file", ReadGraphFromFile(BmpPath.c_str()), true},
        {"memory image", Graphics_CreateGraphFromMemoryParam(&param, 0, -1, bmp.data(), static_cast<int>(bmp.size()),
                                                             nullptr, 0, 1, 0, 0),
         true},
        {"image copies", Graphics_CreateGraphFromBaseImageParam(&param, 0, -1, &pattern, nullptr, 1, 0, 0, 0), true},
        {"block-compressed file", ReadGraphFromFile(ddsPath.c_str()), false},
    };
    Graphics_ReleaseGraphSetupParams(&param.SetupParam);
    // The source image is freed before the reset, so the graph made from it can be refilled only
    // from copies the library holds.
    BaseImage_Free(&pattern);
    int cells[8];
    // Eight cells, four across and two down, of 8 x 8 texels cover the 32 x 16 image exactly.
    ASSERT_EQ(ReadDivGraphsFromFile(BmpPath.c_str(), 8, 4, 2, 8, 8, cells), 0);
    std::vector<std::vector<uint8_t>> before;
    for (const CASE& c : cases) {
        ASSERT_GE(c.Graph, 0) << c.Name;
        before.push_back(GraphBytes(c.Graph));
        // A graph that was already blank would make the comparison after the reset prove nothing.
        ASSERT_FALSE(AllZero(before.back())) << c.Name;
    }
    std::vector<uint8_t> cellsBefore = GraphBytes(cells[0]);
    int fonts = Handle_GetCount(HANDLE_TYPE_FONT);
    Loads = 0;
    ASSERT_EQ(ForceNewDevice(), 0);
    // The file, the memory image, the block-compressed file and the divided image once for all its cells.
    EXPECT_EQ(Loads, 4);
    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE(cases[i].Name);
        EXPECT_EQ(GraphBytes(cases[i].Graph), before[i]);
        if (!cases[i].Pattern) continue;
        TEXELS texels = ReadGraph(cases[i].Graph);
        // The texture may be wider than the image; only the image's own 32 x 16 texels are
        // compared.
        ASSERT_GE(texels.Width, 32);
        for (int y = 0; y < 16; y++) {
            for (int x = 0; x < 32; x++) ASSERT_EQ(texels.At(x, y), Stored(cases[i].Graph, Pattern(x, y)));
        }
    }
    EXPECT_EQ(GraphBytes(cells[0]), cellsBefore);
    // Each cell shows its own part of the image.
    for (int i = 0; i < 8; i++) {
        SCOPED_TRACE(i);
        GRAPH_HANDLE* cell = Graphics_GetGraphRecord(cells[i], 0);
        ASSERT_NE(cell, nullptr);
        TEXELS texels = ReadGraph(cells[i]);
        ASSERT_FALSE(texels.Pixels.empty());
        // UsePosX and UsePosY place the cell within its texture, and (3, 5) is a point inside the
        // cell. For cell 6 the matching image point is (6 % 4 * 8 + 3, 6 / 4 * 8 + 5) = (19, 13).
        int x = cell->UsePosX + 3, y = cell->UsePosY + 5;
        EXPECT_EQ(texels.At(x, y), Stored(cells[i], Pattern(i % 4 * 8 + 3, i / 4 * 8 + 5)));
    }
    // An equal count shows that remaking the fonts neither lost handles nor added new ones.
    EXPECT_EQ(Handle_GetCount(HANDLE_TYPE_FONT), fonts);
    remove(ddsPath.c_str());
}

// Only the last file graph's images are reused, and only for the same file read the same way: a mirrored graph
// between two plain ones of one file makes each of the three load it.
TEST_F(GraphRestore, AMirroredGraphOfTheSameFileLoadsItAgainMirrored)
{
    const int graphs[3] = {ReadGraphFromFile(BmpPath.c_str()), ReadMirroredGraphFromFile(BmpPath.c_str()),
                           ReadGraphFromFile(BmpPath.c_str())};
    for (int graph : graphs) ASSERT_GE(graph, 0);
    Loads = 0;
    ASSERT_EQ(ForceNewDevice(), 0);
    EXPECT_EQ(Loads, 3);
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        TEXELS texels = ReadGraph(graphs[i]);
        ASSERT_GE(texels.Width, 32);
        for (int y = 0; y < 16; y++) {
            for (int x = 0; x < 32; x++) {
                // In the mirrored graph column 0 shows the pattern's column 31, and column 31 its
                // column 0.
                ASSERT_EQ(texels.At(x, y), Stored(graphs[i], Pattern(i == 1 ? 31 - x : x, y))) << x << ", " << y;
            }
        }
    }
}

TEST_F(GraphRestore, AMissingFileIsLoggedAndTheOthersStillComeBack)
{
    std::string gone = TempPath("HarvoRestoreGone.bmp");
    // A copy under a second name lets one graph lose its file while the other's stays in place.
    WriteWholeFile(gone, ReadWholeFile(BmpPath));
    int lost = ReadGraphFromFile(gone.c_str());
    int kept = ReadGraphFromFile(BmpPath.c_str());
    ASSERT_GE(lost, 0);
    ASSERT_GE(kept, 0);
    std::vector<uint8_t> keptBefore = GraphBytes(kept);
    remove(gone.c_str());
    int result = 0;
    std::wstring captured = CaptureLog([&] { result = ForceNewDevice(); });
    // A file that can't be read does not make the reset fail; it shows only in the log, between
    // the start and end messages.
    ASSERT_EQ(result, 0);
    std::wstring wideGone(gone.begin(), gone.end());
    size_t start = captured.find(L"グラフィックを復帰します\n");
    size_t error = captured.find(L"Image File Load Error : " + wideGone);
    size_t end = captured.find(L"グラフィックの復帰が完了しました\n");
    ASSERT_NE(start, std::wstring::npos);
    ASSERT_NE(error, std::wstring::npos);
    ASSERT_NE(end, std::wstring::npos);
    EXPECT_LT(start, error);
    EXPECT_LT(error, end);
    EXPECT_TRUE(AllZero(GraphBytes(lost)));
    EXPECT_EQ(GraphBytes(kept), keptBefore);
}

TEST_F(GraphRestore, DiscardableGraphsAreDeletedAndMadeAgainOnUse)
{
    int white = Graphics_GetWhiteTexture();
    int marked = ReadGraphFromFile(BmpPath.c_str());
    ASSERT_GE(white, 0);
    ASSERT_GE(marked, 0);
    // Any nonzero value marks the graph: 7 is stored as 1. An invalid handle gives -1.
    EXPECT_EQ(SetGraphDiscardOnDeviceLost(marked, 7), 0);
    EXPECT_EQ(Graphics_GetGraphRecord(marked, 0)->DiscardOnDeviceLost, 1);
    EXPECT_EQ(SetGraphDiscardOnDeviceLost(-1, 1), -1);
    ASSERT_EQ(ForceNewDevice(), 0);
    // The white texture goes as well, though the test never marked it; the next request for it
    // makes a new one.
    EXPECT_EQ(Graphics_GetGraphRecord(white, 0), nullptr);
    EXPECT_EQ(Graphics_GetGraphRecord(marked, 0), nullptr);
    int again = Graphics_GetWhiteTexture();
    ASSERT_GE(again, 0);
    TEXELS texels = ReadGraph(again);
    ASSERT_FALSE(texels.Pixels.empty());
    EXPECT_EQ(texels.At(0, 0), Stored(again, RGBA{255, 255, 255, 255}));
}

int UserRestores = 0;
// Starts at -1, which is neither state of the switch, so a value of 0 can only come from the
// handler having run.
int AsyncDuringRestore = -1;
int CountUserRestore()
{
    UserRestores++;
    AsyncDuringRestore = System_GetAsyncLoadFlag();
    return 0;
}

TEST_F(GraphRestore, TheApplicationsRestoreRunsInsteadAndTheSwitchComesBack)
{
    int graph = ReadGraphFromFile(BmpPath.c_str());
    ASSERT_GE(graph, 0);
    int fonts = Handle_GetCount(HANDLE_TYPE_FONT);
    ASSERT_EQ(SetGraphRestoreHandler(CountUserRestore), 0);
    EXPECT_EQ(HasGraphRestoreHandler(), 1);
    UserRestores = 0;
    // Switched on only after the graph is loaded. The handler must see 0 during the restore, and
    // the 1 must be back afterwards.
    System_SetAsyncLoadFlag(1);
    ASSERT_EQ(ForceNewDevice(), 0);
    EXPECT_EQ(System_GetAsyncLoadFlag(), 1);
    // Off again before the graph is read and the second reset runs.
    System_SetAsyncLoadFlag(0);
    EXPECT_EQ(UserRestores, 1);
    EXPECT_EQ(AsyncDuringRestore, 0);
    // The default restore did not run: the graph's texture is as the new device made it.
    EXPECT_TRUE(AllZero(GraphBytes(graph)));
    EXPECT_EQ(Handle_GetCount(HANDLE_TYPE_FONT), fonts);
    // Null brings the default back.
    ASSERT_EQ(SetGraphRestoreHandler(nullptr), 0);
    // Still 1 after null, because the default restore counts as a handler.
    EXPECT_EQ(HasGraphRestoreHandler(), 1);
    ASSERT_EQ(ForceNewDevice(), 0);
    EXPECT_EQ(UserRestores, 1);
    // The first reset left this graph blank but did not lose its source, so the default restore
    // can fill it from the file now.
    EXPECT_FALSE(AllZero(GraphBytes(graph)));
}

} // namespace

} // namespace HarvoTest
