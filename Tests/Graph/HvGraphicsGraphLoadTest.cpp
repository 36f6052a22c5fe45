// Creation requests and loading: single, divided and empty graphs made at once
// and on the loader threads, refills, the restore sources they record, image
// files with their alpha files through a test image reader, the log lines of
// failed loads, and the narrow and length forms of the public loaders.
#include "HvGraphTestSupport.h"

#include "HvASyncLoad.h"
#include "HvFile.h"
#include "HvGraphicsShader.h"
#include "HvHandle.h"
#include "HvLog.h"
#include "HvSystem.h"
#include "Public/HarvoCore.h"
#include "Public/HarvoGraph.h"
#include "Public/HarvoShader.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// Test image format: "HVTI", int width, int height, then width x height 32-bit pixels.
std::vector<uint8_t> TestImage(int width, int height, uint32_t seed)
{
    // The width is widened to size_t before the multiplication, so the byte count is not computed
    // in int.
    std::vector<uint8_t> bytes(12 + static_cast<size_t>(width) * height * 4);
    memcpy(bytes.data(), "HVTI", 4);
    memcpy(bytes.data() + 4, &width, 4);
    memcpy(bytes.data() + 8, &height, 4);
    for (int i = 0; i < width * height; i++) {
        // Pixels count up from the seed, so a single pixel tells which image was loaded and from
        // which end of the row: seed 0x300 with width 8 starts at 0x300, or at 0x307 when
        // mirrored.
        uint32_t value = seed + static_cast<uint32_t>(i);
        memcpy(bytes.data() + 12 + i * 4, &value, 4);
    }
    return bytes;
}

// While this is nonzero the reader waits, which lets a test look at a handle that is still
// loading. It is atomic because the test thread writes it while loader threads read it.
std::atomic<int> ReaderHold{0};
std::atomic<int> ReaderCalls{0};

// Returns -1 for data that is not in the test format, so that junk input follows the failure path
// of the loaders. On success the pixels are in a new image in out.
int ReadTestBytes(const void* data, size_t size, BASEIMAGE* out)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // The size is tested first, so the signature and both dimensions can be read without passing
    // the end of the data.
    if (size < 12 || memcmp(p, "HVTI", 4) != 0) return -1;
    int width = 0, height = 0;
    memcpy(&width, p + 4, 4);
    memcpy(&height, p + 8, 4);
    // The limit of 4096 also keeps the int products of the row copy below in range.
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return -1;
    if (size - 12 < static_cast<size_t>(width) * height * 4) return -1;
    if (BaseImage_CreateWithFormat(width, height, MemImg_GetColorFormat(1, 0, 0), out) < 0) return -1;
    for (int y = 0; y < height; y++) {
        // Rows are copied one at a time because the image's Pitch may be larger than width * 4.
        memcpy(static_cast<uint8_t*>(out->GraphData) + y * out->Pitch, p + 12 + y * width * 4, width * 4);
    }
    return 0;
}

// The application reader the tests install: the whole stream, decoded as above.
int ReadTestImage(DATA_STREAM* stream, BASEIMAGE* out)
{
    ReaderCalls++;
    // The wait ends after 5000 sleeps even if nobody releases it, so a failing test slows down
    // instead of hanging.
    for (int spin = 0; ReaderHold.load() && spin < 5000; spin++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::vector<uint8_t> bytes;
    uint8_t buffer[4096];
    size_t read;
    // The stream is read in blocks until it gives nothing more, so its length need not be known
    // beforehand.
    while ((read = stream->Ops.Read(buffer, 1, sizeof(buffer), stream->Stream)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + read);
    }
    return ReadTestBytes(bytes.data(), bytes.size(), out);
}

// Returns an empty string when the file cannot be opened, which a caller cannot tell from an empty
// file.
std::string ReadBytes(const std::wstring& path)
{
    std::string bytes;
    // Sharing for writing lets the log be read while another handle still has it open for writing.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

// The log written while it lives, as UTF-8 text without the byte-order mark.
class LogCapture {
public:
    LogCapture()
    {
        // A log file left open by earlier code is closed first, so that the folder and name set
        // below apply to the file opened at the end.
        Log_CloseFile();
        SetLogFileOutput(1);
        SetLibraryLogOutput(1);
        // Time stamps would put changing text into the log, and the tests compare or search for
        // fixed text.
        SetLogTimeStamp(0);
        SetLogFileNameDated(0);
        SetLogDirectoryW(TestFolder().c_str());
        SetLogFileNameW(L"GraphLog.txt");
        Log_OpenFile();
    }
    ~LogCapture()
    {
        Log_CloseFile();
        // Time stamps are switched back on; the folder, file name and other output settings stay
        // as the constructor left them.
        SetLogTimeStamp(1);
    }
    std::string Text() const
    {
        std::string bytes = ReadBytes(TestFolder() + L"\\GraphLog.txt");
        // Drops the three bytes of the mark. A shorter file counts as an empty log.
        return bytes.size() >= 3 ? bytes.substr(3) : std::string();
    }
};

// Adds the test image reader to the common fixture and undoes what its tests change outside the
// graph settings: the held reader and the current directory. Tests that load by a relative name
// must set the directory themselves.
class GraphLoad : public GraphFixture {
protected:
    void SetUp() override
    {
        GraphFixture::SetUp();
        // Registered after the base set-up and removed before the base tear-down, so the reader
        // lives inside the fixture's lifetime.
        AddUserImageReader(ReadTestImage);
        ReaderHold = 0;
        ReaderCalls = 0;
        File_SourceGetCurrentDir(SavedDirectory, sizeof(SavedDirectory));
    }
    void TearDown() override
    {
        // Released first, so a load still waiting in the reader can finish instead of delaying the
        // tear-down until its spin limit.
        ReaderHold = 0;
        RemoveUserImageReader(ReadTestImage);
        File_SourceSetCurrentDir(SavedDirectory);
        GraphFixture::TearDown();
    }

    // Copies the settings as they are now. A test that changes a setting needs a new copy before
    // the next load, or the old value is used.
    GRAPH_CREATE_PARAM Param()
    {
        GRAPH_CREATE_PARAM param;
        Graphics_InitGraphCreateParam(&param);
        return param;
    }

    // Makes a new graph from the image and returns its handle. With async set, the load is queued
    // and the handle may still be loading on return.
    int LoadBaseImage(const BASEIMAGE* image, int mirror, int async)
    {
        GRAPH_CREATE_PARAM param = Param();
        return Graphics_CreateGraphFromBaseImageParam(&param, 0, -1, image, nullptr, 0, mirror, async, 0);
    }

    // Two 10 x 10 cells side by side from a test image in memory; 0 when made.
    int DivideTwoCells(const std::vector<uint8_t>& bytes, int* cells)
    {
        // The arguments ask for two cells, two across and one down, so the image has to be 20 x
        // 10.
        GRAPH_CREATE_PARAM param = Param();
        return Graphics_CreateDivGraphFromMemoryParam(&param, 0, bytes.data(), static_cast<int>(bytes.size()), 2, 2,
                                                      1, 0, 10, 10.0f, 10, 10.0f, cells, 0, 0, nullptr, 0, 0, 0);
    }

    wchar_t SavedDirectory[1024] = {};
};

TEST_F(GraphLoad, BaseImageLoadsAtOnceAndKeepsACopyToRestoreFrom)
{
    BASEIMAGE image = MakeImage(16, 8, 0x33);
    int graph = LoadBaseImage(&image, 0, 0);
    ASSERT_GT(graph, 0);
    int w = 0, h = 0;
    QueryGraphSize(graph, &w, &h);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 8);
    ASSERT_EQ(Backend.Uploads.size(), 1u);
    // The upload was made on the calling thread, as the load was not queued.
    EXPECT_EQ(Backend.Uploads[0].OnWorker, 0);
    GRAPH_RESTORE_SOURCE* source = Record(graph)->RestoreSource;
    ASSERT_NE(source, nullptr);
    ASSERT_NE(source->RgbBaseImage, nullptr);
    // The kept pixels are at another address with equal content, so the caller can free its image
    // while the graph can still be restored.
    EXPECT_NE(source->RgbBaseImage->GraphData, image.GraphData);
    EXPECT_EQ(memcmp(source->RgbBaseImage->GraphData, image.GraphData, image.Pitch * 8), 0);
    EXPECT_EQ(source->RefCount, 1);
    // A graph made from an image in memory has no file name to report.
    EXPECT_EQ(QueryGraphFileNameW(graph, nullptr), -1);
    BaseImage_Free(&image);
}

// The copy kept to restore a graph from holds all of the image: every face of
// a cube map, the partial blocks of a compressed image and its mip levels.
TEST_F(GraphLoad, TheKeptCopyHoldsEveryFaceBlockAndLevel)
{
    // Byte counts by case: a 4 x 4 face of 4-byte pixels is 64 bytes, times six faces. A 6 x 6
    // image needs 2 x 2 blocks of 8 bytes, since partial blocks count whole. An 8 x 8 image with
    // three levels needs four blocks, then one, then one, of 16 bytes.
    struct CASE {
        int Kind, Width, Height, Mips, Faces;
        size_t Bytes;
    } cases[] = {
        {0, 4, 4, 0, 6, 64 * 6},
        {1, 6, 6, 0, 0, 4 * 8},
        {5, 8, 8, 3, 0, 4 * 16 + 16 + 16},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Kind);
        std::vector<uint8_t> pixels(c.Bytes);
        // Neighbouring bytes differ, so a copy that is shifted or cut short does not compare
        // equal.
        for (size_t i = 0; i < pixels.size(); i++) pixels[i] = static_cast<uint8_t>(i * 7 + 1);
        BASEIMAGE image = {};
        BaseImage_DescribeARGB8(&image.ColorData);
        image.ColorData.FormatKind = static_cast<uint8_t>(c.Kind);
        // Four bits per pixel make a 4 x 4 block 8 bytes, which matches the size in the table.
        if (c.Kind == 1) image.ColorData.ColorBitDepth = 4;
        image.Width = c.Width;
        image.Height = c.Height;
        image.Pitch = c.Width * 4;
        image.MipMapCount = c.Mips;
        image.GraphDataCount = c.Faces;
        // The image borrows the vector's memory, so it is not passed to BaseImage_Free.
        image.GraphData = pixels.data();
        int graph = LoadBaseImage(&image, 0, 0);
        ASSERT_GT(graph, 0);
        GRAPH_RESTORE_SOURCE* source = Record(graph)->RestoreSource;
        ASSERT_NE(source, nullptr);
        ASSERT_NE(source->RgbBaseImage, nullptr);
        EXPECT_EQ(memcmp(source->RgbBaseImage->GraphData, pixels.data(), pixels.size()), 0);
        DisposeGraph(graph);
    }
}

// A block-compressed image reaches the upload at its own size, so the upload finds each mip level where the
// image holds it: an 18-pixel image taken as 20 pixels wide would have its third level two blocks wide.
TEST_F(GraphLoad, BlockImagesReachTheUploadAtTheirOwnSize)
{
    const int mips = 5;
    // Level sizes 18, 9, 4, 2 and 1 take 5 x 5, 3 x 3, 1, 1 and 1 blocks, 8 bytes each.
    std::vector<uint8_t> pixels((25 + 9 + 1 + 1 + 1) * 8);
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = static_cast<uint8_t>(i * 5 + 3);
    BASEIMAGE image = {};
    BaseImage_DescribeARGB8(&image.ColorData);
    image.ColorData.FormatKind = 1;
    image.ColorData.ColorBitDepth = 4;
    image.Width = image.Height = 18;
    image.Pitch = 18 * 4;
    image.MipMapCount = mips;
    image.GraphData = pixels.data();
    int graph = LoadBaseImage(&image, 0, 0);
    ASSERT_GT(graph, 0);
    ASSERT_FALSE(Backend.Uploads.empty());
    // The offsets are worked out twice, once with the size the upload received and once with the
    // image's own size. A difference at some level means the upload would read that level from the
    // wrong place.
    BASEIMAGE uploaded = image;
    uploaded.Width = Backend.Uploads.back().ColorWidth;
    uploaded.Height = Backend.Uploads.back().ColorHeight;
    for (int level = 0; level < mips; level++) {
        EXPECT_EQ(BaseImage_BlockLevelOffset(&uploaded, 0, level, nullptr, nullptr),
                  BaseImage_BlockLevelOffset(&image, 0, level, nullptr, nullptr))
            << "level " << level;
    }
    DisposeGraph(graph);
}

TEST_F(GraphLoad, MirroredLoadsLeaveTheCallersImageAsItWas)
{
    BASEIMAGE image = MakeImage(16, 2);
    int graph = LoadBaseImage(&image, 1, 0);
    ASSERT_GT(graph, 0);
    // The red byte holds the column, so the first uploaded pixel comes from column 15, the right
    // edge.
    EXPECT_EQ(Backend.Uploads[0].FirstPixel, 0x0F0000u);
    EXPECT_EQ(BaseImage_GetPixelARGB8(&image, 0, 0) & 0xFFFFFF, 0u);
    // The kept copy is mirrored as well, matching what the graph shows, while the caller's image
    // still begins with column 0.
    EXPECT_EQ(BaseImage_GetPixelARGB8(Record(graph)->RestoreSource->RgbBaseImage, 0, 0) & 0xFFFFFF, 0x0F0000u);
    BaseImage_Free(&image);
}

TEST_F(GraphLoad, WithoutKeptSourcesAGraphRemembersNothing)
{
    // Set before the load, because the load's parameters copy the setting when they are
    // initialised.
    SetKeepGraphRestoreSource(0);
    BASEIMAGE image = MakeImage(4, 4);
    int graph = LoadBaseImage(&image, 0, 0);
    ASSERT_GT(graph, 0);
    EXPECT_EQ(Record(graph)->RestoreSource, nullptr);
    BaseImage_Free(&image);
}

// Sub-graphs made and deleted on several threads at once share and release the parent's source and set.
TEST_F(GraphLoad, SharedSourcesCountUnderALock)
{
    BASEIMAGE image = MakeImage(16, 16);
    int parent = LoadBaseImage(&image, 0, 0);
    ASSERT_GT(parent, 0);
    GRAPH_RESTORE_SOURCE* source = Record(parent)->RestoreSource;
    GRAPH_SHARED_IMAGE* set = Record(parent)->SharedImage;
    ASSERT_NE(source, nullptr);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // The four threads make and delete 12000 sub-graphs, and each one takes and gives back a
    // reference to the parent's source and set. An unlocked counter could lose a step and end
    // above 1, or reach 0 and free them under the parent.
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([&] {
            for (int i = 0; i < 3000; i++) {
                int sub = Graphics_CreateSubGraphHandle(0, 1, 1.0f, 1, 1.0f, 4, 4.0f, 4, 4.0f, parent, 1);
                if (sub < 0 || DisposeGraph(sub, 0) != 0) failures++;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    // One reference is left, the parent's own.
    EXPECT_EQ(source->RefCount, 1);
    EXPECT_EQ(set->RefCount, 1);
    BaseImage_Free(&image);
}

TEST_F(GraphLoad, AsynchronousLoadsReturnAtOnceAndRunOnALoaderThread)
{
    BASEIMAGE image = MakeImage(24, 12);
    // Held before the request is queued, so the load cannot finish before the checks on the
    // loading handle have run.
    ReaderHold = 1;
    System_SetAsyncLoadFlag(1);
    GRAPH_CREATE_PARAM param = Param();
    std::vector<uint8_t> bytes = TestImage(24, 12, 7);
    int held = Graphics_CreateGraphFromMemoryParam(&param, 0, -1, bytes.data(), static_cast<int>(bytes.size()),
                                                   nullptr, 0, 0, 0, 1);
    ASSERT_GT(held, 0);
    EXPECT_EQ(Handle_IsAsyncLoading(held), 1);
    // Settings changed after the call do not reach the queued request.
    SetCreateRenderTargetFlag(1);
    // The second argument makes this a refill of the held graph. It is refused while that graph is
    // still loading.
    EXPECT_EQ(Graphics_CreateGraphFromMemoryParam(&param, 1, held, bytes.data(), static_cast<int>(bytes.size()),
                                                  nullptr, 0, 0, 0, 1),
              -1);
    // Released before the size query, which waits for the load; otherwise the query would block
    // until the reader's spin limit.
    ReaderHold = 0;
    int w = 0;
    EXPECT_EQ(QueryGraphSize(held, &w, nullptr), 0);
    EXPECT_EQ(w, 24);
    EXPECT_EQ(Handle_IsAsyncLoading(held), 0);
    // The queued request kept the render target flag of its own parameters, although the setting
    // was 1 before the load ran.
    EXPECT_EQ(Record(held)->SharedImage->Format.RenderTarget, 0);
    ASSERT_FALSE(Backend.Uploads.empty());
    EXPECT_EQ(Backend.Uploads.back().OnWorker, 1);
    ASSERT_NE(Record(held)->RestoreSource, nullptr);
    EXPECT_EQ(Record(held)->RestoreSource->ImageFileSize, static_cast<int>(bytes.size()));
    // The restore source holds its own copy of the file bytes, so the caller's buffer can go away
    // after the load.
    EXPECT_NE(Record(held)->RestoreSource->ImageFileData, static_cast<const void*>(bytes.data()));
    // Put back so that the next load starts from the plain setting again.
    SetCreateRenderTargetFlag(0);

    int graph = LoadBaseImage(&image, 0, 1);
    ASSERT_GT(graph, 0);
    EXPECT_EQ(QueryGraphSize(graph, &w, nullptr), 0);
    EXPECT_EQ(w, 24);
    EXPECT_EQ(Handle_GetAsyncLoadResult(graph), 0);
    BaseImage_Free(&image);
}

// With the switch on, a graph still loading can be shared by a sub-graph and deleted: both wait for the load.
TEST_F(GraphLoad, GraphsStillLoadingCanBeSharedAndDeleted)
{
    std::wstring folder = TestFolder();
    WriteTestFile(folder + L"\\slow.tst", TestImage(16, 16, 0x500));
    File_SourceSetCurrentDir(folder.c_str());
    System_SetAsyncLoadFlag(1);
    for (int deleteIt : {0, 1}) {
        ReaderHold = 1;
        int graph = ReadGraphFromFile("slow.tst");
        ASSERT_GT(graph, 0);
        // The main thread blocks in the delete or the sub-graph call below, so another thread has
        // to let the reader go. The delay gives the main thread time to get there first.
        std::thread release([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ReaderHold = 0;
        });
        if (deleteIt) {
            EXPECT_EQ(DisposeGraph(graph, 0), 0);
            EXPECT_EQ(QueryGraphSize(graph, nullptr, nullptr), -1);
        } else {
            int sub = CreateSubGraph(4, 4, 8, 8, graph);
            ASSERT_GT(sub, 0);
            EXPECT_EQ(Record(sub)->SharedImage, Record(graph)->SharedImage);
            // One reference belongs to the graph and one to the sub-graph.
            EXPECT_EQ(Record(graph)->SharedImage->RefCount, 2);
            EXPECT_EQ(Record(sub)->RestoreSource, Record(graph)->RestoreSource);
            EXPECT_EQ(Record(graph)->RestoreSource->RefCount, 2);
            EXPECT_EQ(DisposeGraph(graph, 0), 0);
            // The sub-graph's own references keep the set alive after its parent is deleted.
            EXPECT_EQ(QueryGraphSize(sub, nullptr, nullptr), 0);
        }
        // Joined before the next pass holds the reader again; a late release would let that load
        // through too early.
        release.join();
    }
}

TEST_F(GraphLoad, FailedAsynchronousLoadsLeaveAnInvalidHandle)
{
    System_SetAsyncLoadFlag(1);
    int before = GetGraphHandleCount();
    int graph = ReadGraphFromFileW(L"no such picture.tst");
    // The call still gives a handle, because the missing file is discovered later on the loader
    // thread.
    ASSERT_GT(graph, 0);
    // This query waits for the load, which fails and takes the graph with it. The load result can
    // still be read through the dead handle, and the handle count is back where it was.
    EXPECT_EQ(QueryGraphSize(graph, nullptr, nullptr), -1);
    EXPECT_LT(Handle_GetAsyncLoadResult(graph), 0);
    EXPECT_EQ(GetGraphHandleCount(), before);
}

TEST_F(GraphLoad, AlphaFileNamesInsertBeforeTheLastDotOfThePath)
{
    struct CASE {
        const wchar_t* Name;
        const wchar_t* Alpha;
    };
    // The last dot of the whole string counts, even one in a folder name, so a name without an
    // extension in a folder "dir.x" gets its suffix in the folder part. Without a dot, the suffix
    // goes at the end.
    const CASE cases[] = {{L"pic.png", L"pic_a.png"}, {L"pic", L"pic_a"}, {L"a.b.png", L"a.b_a.png"},
                          {L"dir.x\\pic", L"dir_a.x\\pic"}, {L"dir.x/pic.bmp", L"dir.x/pic_a.bmp"}, {L"", L"_a"}};
    for (const CASE& c : cases) {
        wchar_t out[64];
        ASSERT_EQ(BaseImage_MakeAlphaFileName(c.Name, out, sizeof(out)), 0);
        EXPECT_EQ(std::wstring(out), c.Alpha);
    }
    // The buffer size is in bytes; a name that does not fit is cut and still terminated.
    wchar_t small[6];
    // Six characters leave room for five and the terminator: "abcd_a" has six and loses its last
    // letter, while "abc_a" fits exactly.
    EXPECT_EQ(BaseImage_MakeAlphaFileName(L"abcd", small, sizeof(small)), 0);
    EXPECT_EQ(std::wstring(small), L"abcd_");
    EXPECT_EQ(BaseImage_MakeAlphaFileName(L"abc", small, sizeof(small)), 0);
    EXPECT_EQ(std::wstring(small), L"abc_a");
}

TEST_F(GraphLoad, FilesLoadWithTheirAlphaFileAndRecordTheirFullPath)
{
    std::wstring folder = TestFolder();
    WriteTestFile(folder + L"\\pic.tst", TestImage(8, 4, 0x100));
    WriteTestFile(folder + L"\\pic_a.tst", TestImage(8, 4, 0x200));
    WriteTestFile(folder + L"\\noext", TestImage(4, 4, 0x100));
    WriteTestFile(folder + L"\\noext_a", TestImage(4, 4, 0x200));
    File_SourceSetCurrentDir(folder.c_str());
    int graph = ReadGraphFromFileW(L"pic.tst");
    ASSERT_GT(graph, 0);
    EXPECT_EQ(Backend.Uploads.back().HasAlpha, 1);
    wchar_t name[1024] = {};
    int length = QueryGraphFileNameW(graph, name);
    EXPECT_EQ(std::wstring(name), folder + L"\\pic.tst");
    // The length is counted in characters, without the terminator.
    EXPECT_EQ(length, static_cast<int>(wcslen(name)));
    char narrow[1024] = {};
    EXPECT_EQ(QueryGraphFileName(graph, narrow), length);
    EXPECT_EQ(ReadGraphFromFile("noext") > 0, true);
    EXPECT_EQ(Backend.Uploads.back().HasAlpha, 1);
    // The alpha file is still in the folder, so the missing alpha below comes from the setting and
    // not from a missing file.
    SetUseAlphaImageFile(0);
    // Just the first 7 characters are the name; reading on to the terminator would look for
    // "pic.tstXYZ" and fail.
    ASSERT_GT(ReadGraphFromFileLen("pic.tstXYZ", 7), 0);
    EXPECT_EQ(Backend.Uploads.back().HasAlpha, 0);
    EXPECT_EQ(Backend.Uploads.back().ColorWidth, 8);
}

TEST_F(GraphLoad, RefillsReplaceTheContentAndFailQuietly)
{
    std::wstring folder = TestFolder();
    WriteTestFile(folder + L"\\refill.tst", TestImage(8, 4, 0x300));
    File_SourceSetCurrentDir(folder.c_str());
    int graph = MakeGraph(8, 4);
    EXPECT_EQ(ReloadGraphFromFileW(L"refill.tst", graph), 0);
    EXPECT_EQ(Backend.Uploads.back().FirstPixel, 0x300u);
    EXPECT_EQ(ReloadMirroredGraphFromFile("refill.tst", graph), 0);
    // The mirrored row of 8 pixels begins with its last one, 0x300 + 7.
    EXPECT_EQ(Backend.Uploads.back().FirstPixel, 0x307u);
    // The capture begins after the refills that work, so the empty log belongs to the failed one
    // alone.
    LogCapture log;
    EXPECT_EQ(ReloadGraphFromFileW(L"missing.tst", graph), -1);
    EXPECT_EQ(log.Text(), "");
    // The failed refill leaves the graph alive, unlike a failed new load, which deletes its graph.
    EXPECT_EQ(QueryGraphSize(graph, nullptr, nullptr), 0);
}

TEST_F(GraphLoad, FailedLoadsLogTheirSourceAndDeleteTheirGraph)
{
    File_SourceSetCurrentDir(TestFolder().c_str());
    int before = GetGraphHandleCount();
    LogCapture log;
    EXPECT_EQ(ReadGraphFromFileW(L"absent.tst"), -1);
    GRAPH_CREATE_PARAM param = Param();
    const char junk[] = "not an image";
    // The array is 13 bytes with its terminator, enough to pass the reader's size check, so it is
    // the signature that refuses it.
    EXPECT_EQ(Graphics_CreateGraphFromMemoryParam(&param, 0, -1, junk, sizeof(junk), nullptr, 0, 0, 0, 0), -1);
    EXPECT_EQ(GetGraphHandleCount(), before);
    std::string text = log.Text();
    std::wstring wideFolder = TestFolder();
    // Narrowing character by character gives the right text just for folder names in plain ASCII.
    std::string folder(wideFolder.begin(), wideFolder.end());
    // The log line gives the full path, although the call passed a bare file name.
    EXPECT_NE(text.find("\xE7\x94\xBB\xE5\x83\x8F\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB " + folder +
                        "\\absent.tst \xE3\x81\x8C\xE3\x81\x82\xE3\x82\x8A\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93"),
              std::string::npos)
        << text;
    // An image in memory has no name, so the place for it stays empty instead of showing a null
    // pointer as text.
    EXPECT_NE(text.find("Image File Load Error :  \r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("null"), std::string::npos) << text;
}

TEST_F(GraphLoad, TheHandleDumpWritesOneLinePerGraph)
{
    int graph = MakeGraph(20, 10);
    LogCapture log;
    Handle_Dump(HANDLE_TYPE_GRAPH);
    char expected[96];
    // A graph that was not loaded from a file shows "None". The handle is printed as eight
    // hexadecimal digits.
    snprintf(expected, sizeof(expected), "Handle:0x%08x Size:20x10 UsePos:0,0 File:None", graph);
    EXPECT_NE(log.Text().find(expected), std::string::npos) << log.Text();
}

TEST_F(GraphLoad, DividedLoadsShareOneSetAndOneSource)
{
    std::vector<uint8_t> bytes = TestImage(40, 30, 0);
    GRAPH_CREATE_PARAM param = Param();
    int before = GetGraphHandleCount();
    int cells[10] = {};
    EXPECT_EQ(Graphics_CreateDivGraphFromMemoryParam(&param, 0, bytes.data(), static_cast<int>(bytes.size()), 10, 4, 3,
                                                     0, 10, 10.0f, 10, 10.0f, cells, 0, 0, nullptr, 0, 0, 0),
              0);
    // The 4 x 3 grid has room for 12 cells, but handles are made just for the 10 asked for.
    EXPECT_EQ(GetGraphHandleCount(), before + 10);
    GRAPH_RESTORE_SOURCE* source = Record(cells[0])->RestoreSource;
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->RefCount, 10);
    int x = 0, y = 0;
    // Cell 9 is in column 9 % 4 = 1 and row 9 / 4 = 2, so it starts at 10, 20.
    QueryGraphRectInTexture(cells[9], &x, &y, nullptr, nullptr);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    for (int cell : cells) EXPECT_EQ(Record(cell)->SharedImage, Record(cells[0])->SharedImage);
    EXPECT_EQ(Record(cells[0])->SharedImage->RefCount, 10);

    int refill[10];
    memcpy(refill, cells, sizeof(cells));
    size_t uploads = Backend.Uploads.size();
    param = Param();
    EXPECT_EQ(Graphics_CreateDivGraphFromMemoryParam(&param, 1, bytes.data(), static_cast<int>(bytes.size()), 10, 4, 3,
                                                     0, 10, 10.0f, 10, 10.0f, refill, 0, 0, nullptr, 0, 0, 0),
              0);
    // Ten cells are refilled by a single upload, because they share one texture set.
    EXPECT_EQ(Backend.Uploads.size(), uploads + 1);
    EXPECT_EQ(Backend.Uploads.back().TileMode, 1);
}

// A refill that is refused copies nothing, so the cells keep the source they show.
TEST_F(GraphLoad, RefusedDividedRefillsKeepTheSourceTheCellsShow)
{
    std::vector<uint8_t> bytes = TestImage(20, 10, 0);
    int cells[2] = {};
    ASSERT_EQ(DivideTwoCells(bytes, cells), 0);
    // Deleted at once, so the value has the form of a graph handle but no longer refers to a
    // graph.
    int gone = MakeGraph(10, 10);
    DisposeGraph(gone);
    BASEIMAGE whole = MakeImage(20, 10, 0x55), narrow = MakeImage(10, 10, 0x55);
    struct Case {
        const char* Name;
        const BASEIMAGE* Image;
        int Second;
    };
    const Case cases[] = {{"a cell that is gone", &whole, gone}, {"an image narrower than the grid", &narrow, cells[1]}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The first cell is valid in both cases. A refill that replaced sources before checking
        // the second cell or the image size would change it, and the checks below would see that.
        int refill[2] = {cells[0], c.Second};
        EXPECT_EQ(Graphics_RefillDivGraphFromImages(nullptr, nullptr, nullptr, 0, c.Image, nullptr, 2, 2, 1, 10, 10,
                                                    refill, 0),
                  -1);
        GRAPH_RESTORE_SOURCE* source = Record(cells[0])->RestoreSource;
        ASSERT_NE(source, nullptr);
        // The source is still the one from the first load: the file bytes are there, and no image
        // from the refused refill was recorded.
        EXPECT_EQ(source->ImageFileSize, static_cast<int>(bytes.size()));
        EXPECT_EQ(source->RgbBaseImage, nullptr);
    }
    BaseImage_Free(&whole);
    BaseImage_Free(&narrow);
}

// A refill of divided graphs queued to the loader, or made on another subsystem's loader thread, runs while the
// cells carry its pending load: it takes the new image all the same.
TEST_F(GraphLoad, DividedRefillsOffTheMainThreadTakeTheNewImage)
{
    const std::vector<uint8_t> first = TestImage(20, 10, 0x100), second = TestImage(20, 10, 0x700);
    for (int queued : {1, 0}) {
        SCOPED_TRACE(queued ? "queued" : "on a loader thread");
        int cells[2] = {};
        ASSERT_EQ(DivideTwoCells(first, cells), 0);
        // Uploads of the first load are dropped, so the single one counted later belongs to the
        // refill.
        Backend.Uploads.clear();
        GRAPH_CREATE_PARAM param = Param();
        // Neither success nor failure, so a refill that did not run is noticed.
        int result = -2;
        auto refill = [&](int async, int onLoader) {
            result = Graphics_CreateDivGraphFromMemoryParam(&param, 1, second.data(), static_cast<int>(second.size()),
                                                            2, 2, 1, 0, 10, 10.0f, 10, 10.0f, cells, 0, 0, nullptr, 0,
                                                            async, onLoader);
        };
        if (queued) {
            System_SetAsyncLoadFlag(1);
            refill(1, 0);
            // Waits for the queued refill through the second cell, which shows that the pending
            // load is carried by more than the first.
            EXPECT_EQ(QueryGraphSize(cells[1], nullptr, nullptr), 0);
            // Switched off again so that the next pass starts with the switch as this one did.
            System_SetAsyncLoadFlag(0);
            EXPECT_EQ(Handle_GetAsyncLoadResult(cells[0]), 0);
        } else {
            std::thread loader([&] { refill(0, 1); });
            loader.join();
        }
        EXPECT_EQ(result, 0);
        for (int cell : cells) EXPECT_EQ(Handle_IsAsyncLoading(cell), 0);
        ASSERT_EQ(Backend.Uploads.size(), 1u);
        EXPECT_EQ(Backend.Uploads[0].OnWorker, 1);
        EXPECT_EQ(Backend.Uploads[0].FirstPixel, 0x700u);
        ASSERT_NE(Record(cells[1])->RestoreSource, nullptr);
        // The source has to change with the pixels, or a later restore would bring back the first
        // image.
        EXPECT_EQ(memcmp(Record(cells[1])->RestoreSource->ImageFileData, second.data(), second.size()), 0);
        for (int cell : cells) DisposeGraph(cell, 0);
    }
}

TEST_F(GraphLoad, DividedLoadsRefuseBadGridsAndCleanUp)
{
    std::vector<uint8_t> bytes = TestImage(40, 30, 0);
    int before = GetGraphHandleCount();
    int cells[13];
    // The marker shows what a refused call writes: a count of zero leaves the array alone, while
    // 13 cells in a grid of 12 set every entry to -1.
    for (int& cell : cells) cell = 5;
    GRAPH_CREATE_PARAM param = Param();
    EXPECT_EQ(Graphics_CreateDivGraphFromMemoryParam(&param, 0, bytes.data(), static_cast<int>(bytes.size()), 0, 4, 3,
                                                     0, 10, 10.0f, 10, 10.0f, cells, 0, 0, nullptr, 0, 0, 0),
              -1);
    EXPECT_EQ(cells[0], 5);
    param = Param();
    EXPECT_EQ(Graphics_CreateDivGraphFromMemoryParam(&param, 0, bytes.data(), static_cast<int>(bytes.size()), 13, 4, 3,
                                                     0, 10, 10.0f, 10, 10.0f, cells, 0, 0, nullptr, 0, 0, 0),
              -1);
    for (int cell : cells) EXPECT_EQ(cell, -1);
    param = Param();
    // Four cells of 12 pixels need 48, and the image is 40 wide, so the size check refuses the
    // grid.
    EXPECT_EQ(Graphics_CreateDivGraphFromMemoryParam(&param, 0, bytes.data(), static_cast<int>(bytes.size()), 4, 4, 1,
                                                     0, 12, 12.0f, 10, 10.0f, cells, 0, 0, nullptr, 0, 0, 0),
              -1);
    EXPECT_EQ(GetGraphHandleCount(), before);
    SetCheckDivGraphSize(0);
    // A new copy is needed for the switched-off size check to reach the request.
    param = Param();
    EXPECT_EQ(Graphics_CreateDivGraphFromMemoryParam(&param, 0, bytes.data(), static_cast<int>(bytes.size()), 4, 4, 1,
                                                     0, 12, 12.0f, 10, 10.0f, cells, 0, 0, nullptr, 0, 0, 0),
              0);
    int w = 0;
    EXPECT_EQ(QueryGraphSize(cells[3], &w, nullptr), 0);
    // The fourth cell starts at 3 * 12 = 36 and is cut at the image edge, which leaves 4 pixels.
    EXPECT_EQ(w, 4);
}

TEST_F(GraphLoad, DividedLoadsTakeWantedHandlesWhenThereAreEnough)
{
    // Made to learn a current handle value; the wanted handles are placed a little above it, and
    // the probe is deleted before the load.
    int probe = MakeGraph(1, 1);
    int wanted[2] = {probe + 7, probe + 9};
    DisposeGraph(probe, 0);
    SetCreateDivGraphHandle(wanted, 2);
    std::vector<uint8_t> bytes = TestImage(20, 10, 0);
    int cells[2] = {};
    ASSERT_EQ(DivideTwoCells(bytes, cells), 0);
    // The index bits are what a wanted handle fixes, so the other bits are left out of the
    // comparison.
    EXPECT_EQ(cells[0] & HANDLE_INDEX_BITS, wanted[0] & HANDLE_INDEX_BITS);
    EXPECT_EQ(cells[1] & HANDLE_INDEX_BITS, wanted[1] & HANDLE_INDEX_BITS);
    // The load does not use up the setting; it stays until it is changed.
    EXPECT_EQ(QueryCreateDivGraphHandles(nullptr), 2);
}

// Loads made by another subsystem's loader thread run at once there and finish their own pending loads.
TEST_F(GraphLoad, LoadsOnALoaderThreadFinishTheirPendingLoads)
{
    std::vector<uint8_t> bytes = TestImage(20, 10, 0);
    BASEIMAGE image = MakeImage(8, 8);
    int before = GetGraphHandleCount();
    int cells[2] = {};
    // Neither a handle nor an error code, so a call that was not made shows up after the join.
    int divided = -2, single = -2;
    std::thread loader([&] {
        GRAPH_CREATE_PARAM param;
        Graphics_InitGraphCreateParam(&param);
        divided = Graphics_CreateDivGraphFromMemoryParam(&param, 0, bytes.data(), static_cast<int>(bytes.size()), 2, 2,
                                                         1, 0, 10, 10.0f, 10, 10.0f, cells, 0, 0, nullptr, 0, 0, 1);
        Graphics_InitGraphCreateParam(&param);
        single = Graphics_CreateGraphFromBaseImageParam(&param, 0, -1, &image, nullptr, 0, 0, 0, 1);
    });
    loader.join();
    EXPECT_EQ(divided, 0);
    ASSERT_GT(single, 0);
    for (int graph : {cells[0], cells[1], single}) EXPECT_EQ(Handle_IsAsyncLoading(graph), 0);
    // Two cells and the single graph.
    EXPECT_EQ(GetGraphHandleCount(), before + 3);
    for (const RECORDED_UPLOAD& upload : Backend.Uploads) EXPECT_EQ(upload.OnWorker, 1);
    BaseImage_Free(&image);
}

TEST_F(GraphLoad, QueuedDividedRequestsAboveThePackLimitAreRefusedWhole)
{
    BASEIMAGE image = MakeImage(GRAPH_DIV_PACK_MAX + 1, 1);
    // Filled with a marker, so the check after the refusal shows that the array was not written.
    std::vector<int> cells(GRAPH_DIV_PACK_MAX + 1, 3);
    int before = GetGraphHandleCount();
    GRAPH_CREATE_PARAM param = Param();
    EXPECT_EQ(Graphics_CreateDivGraphFromBaseImageParam(&param, 0, &image, nullptr, GRAPH_DIV_PACK_MAX + 1,
                                                        GRAPH_DIV_PACK_MAX + 1, 1, 0, 1, 1.0f, 1, 1.0f, cells.data(),
                                                        0, 0, 1),
              -1);
    EXPECT_EQ(GetGraphHandleCount(), before);
    EXPECT_EQ(cells[0], 3);
    param = Param();
    // Exactly the limit is still accepted, so the refusal above comes from the one extra cell.
    ASSERT_EQ(Graphics_CreateDivGraphFromBaseImageParam(&param, 0, &image, nullptr, GRAPH_DIV_PACK_MAX,
                                                        GRAPH_DIV_PACK_MAX, 1, 0, 1, 1.0f, 1, 1.0f, cells.data(), 0,
                                                        0, 1),
              0);
    int x = -1;
    EXPECT_EQ(QueryGraphRectInTexture(cells[GRAPH_DIV_PACK_MAX - 1], &x, nullptr, nullptr, nullptr), 0);
    // Cells are one pixel wide, so the last one starts at its own index.
    EXPECT_EQ(x, GRAPH_DIV_PACK_MAX - 1);
    EXPECT_EQ(GetGraphHandleCount(), before + GRAPH_DIV_PACK_MAX);
    BaseImage_Free(&image);
}

TEST_F(GraphLoad, QueuedDividedFileLoadsResolveTheirPathWhenCalled)
{
    std::wstring folder = TestFolder();
    std::wstring other = folder + L"\\other";
    CreateDirectoryW(other.c_str(), nullptr);
    WriteTestFile(folder + L"\\grid.tst", TestImage(8, 4, 0));
    File_SourceSetCurrentDir(folder.c_str());
    ReaderHold = 1;
    System_SetAsyncLoadFlag(1);
    int cells[2] = {};
    ASSERT_EQ(ReadDivGraphsFromFile("grid.tst", 2, 2, 1, 4, 4, cells), 0);
    // The directory changes while the reader is held, so a path worked out after the load would
    // point into the other folder.
    File_SourceSetCurrentDir(other.c_str());
    ReaderHold = 0;
    wchar_t name[1024] = {};
    // Asking for the name waits for the load. The second cell reports the path too, since it
    // shares the source.
    ASSERT_GT(QueryGraphFileNameW(cells[1], name), 0);
    EXPECT_EQ(std::wstring(name), folder + L"\\grid.tst");
    // The file is decoded once for both cells.
    EXPECT_EQ(ReaderCalls.load(), 1);
}

TEST_F(GraphLoad, EmptyGraphsAreMadeAtOnceOrQueued)
{
    GRAPH_SETUP_PARAM setup = LoadSetup();
    // Changed in the local copy, which shows that the call works from the setup it is given and
    // not from the stored settings.
    setup.EmptyGraphAlpha = 1;
    int graph = Graphics_CreateEmptyGraph(&setup, 32, 16, 0, 0, 8, 0, 0);
    ASSERT_GT(graph, 0);
    EXPECT_EQ(Record(graph)->SharedImage->Format.AlphaChannel, 1);
    int queued = Graphics_CreateEmptyGraph(&setup, 8, 8, 0, 0, 8, 1, 0);
    ASSERT_GT(queued, 0);
    int w = 0;
    // Waits for the queued graph, so the back-end record read below already has its entry.
    EXPECT_EQ(QueryGraphSize(queued, &w, nullptr), 0);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(Backend.CreateOnWorker.back(), 1);
    // A width of zero is refused.
    EXPECT_EQ(Graphics_CreateEmptyGraph(&setup, 0, 8, 0, 0, 8, 0, 0), -1);
}

TEST_F(GraphLoad, BlendGraphLoadsRestoreTheSetting)
{
    std::wstring folder = TestFolder();
    WriteTestFile(folder + L"\\blend.tst", TestImage(4, 4, 0));
    File_SourceSetCurrentDir(folder.c_str());
    SetCreateBlendGraphFlag(0);
    int graph = ReadBlendGraphFromFile("blend.tst");
    ASSERT_GT(graph, 0);
    // The graph is made as a blend graph although the setting is 0, and the setting reads 0 again
    // afterwards, also when the load fails.
    EXPECT_EQ(Record(graph)->SharedImage->Format.IsBlendGraph, 1);
    EXPECT_EQ(GetCreateBlendGraphFlag(), 0);
    EXPECT_EQ(ReadBlendGraphFromFile("none.tst"), -1);
    EXPECT_EQ(GetCreateBlendGraphFlag(), 0);
}

// Names of every length reach the loader whole: "./" steps pad them and the absolute path in the log shows the end.
TEST_F(GraphLoad, LongNamesAreConvertedWhole)
{
    std::wstring folder = TestFolder();
    std::string narrowFolder(folder.begin(), folder.end());
    File_SourceSetCurrentDir(folder.c_str());
    for (size_t length : {size_t{495}, size_t{496}, size_t{497}, size_t{600}}) {
        // The padding adds two characters at a time, so odd lengths need a tail of odd length: 9 +
        // 243 * 2 = 495 and 8 + 244 * 2 = 496.
        std::string tail = length % 2 == 0 ? "gone.tst" : "gone1.tst";
        std::string name;
        while (name.size() + tail.size() < length) name += "./";
        name += tail;
        ASSERT_EQ(name.size(), length);
        // The space after the name is part of the match, so a name that is cut short or runs on is
        // not found.
        std::string expected = narrowFolder + "\\" + tail + " ";
        {
            LogCapture log;
            EXPECT_EQ(ReadGraphFromFile(name.c_str()), -1);
            EXPECT_NE(log.Text().find(expected), std::string::npos) << length;
        }
        {
            LogCapture log;
            std::string padded = name + "garbage";
            EXPECT_EQ(ReadGraphFromFileLen(padded.c_str(), name.size()), -1);
            EXPECT_EQ(ReadBlendGraphFromFileLen(padded.c_str(), name.size()), -1);
            std::string text = log.Text();
            // Both calls log the same path, so the second search starts behind the first match to
            // prove there are two lines.
            size_t first = text.find(expected);
            ASSERT_NE(first, std::string::npos) << length;
            EXPECT_NE(text.find(expected, first + 1), std::string::npos) << length;
            EXPECT_EQ(text.find("garbage"), std::string::npos);
        }
    }
    // A null name and a length of zero fail as well, without reading a name.
    EXPECT_EQ(ReadGraphFromFile(nullptr), -1);
    EXPECT_EQ(ReadGraphFromFileLen("x.tst", 0), -1);
}

} // namespace

// With the switch on, a shader made from memory and a shadow map are made on a loader thread: the calls
// return at once with handles still loading, the back-end is asked from that thread with the loader flag,
// and the handles are ready once their loads are waited for.
TEST_F(GraphLoad, ShadersAndShadowMapsAreMadeOnALoaderThread)
{
    struct MADE {
        // The flag starts at -1, which is neither of its real values, so a back-end that was not
        // called can be told from one called without the loader flag.
        std::atomic<int> Hold{1}, Calls{0}, OnWorker{-1};
        std::atomic<bool> OtherThread{false};
        std::thread::id Main = std::this_thread::get_id();
    };
    // Static, so that the lambdas below can use these objects without capturing them; a lambda
    // with captures does not convert to a plain function pointer.
    static MADE shader, shadowMap;
    auto wait = [](MADE& made, int onWorker) {
        made.Calls++;
        made.OnWorker = onWorker;
        made.OtherThread = std::this_thread::get_id() != made.Main;
        // Holds the back-end like ReaderHold holds the reader, with the same limit of 5000 sleeps,
        // so that the handles can be seen while still loading.
        for (int spin = 0; made.Hold.load() && spin < 5000; spin++) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 0;
    };
    static int (*waitFor)(MADE&, int) = wait;
    GraphicsD3D11Bodies.IsDeviceCreated = [] { return 1; };
    // Stands in for the device: it ignores the code bytes and records how it was called.
    GraphicsD3D11Bodies.CreateShader = [](int, int, const void*, int, int, int onWorker) {
        return waitFor(shader, onWorker);
    };
    GraphicsD3D11Bodies.CreateShadowMap = [](SHADOW_MAP_HANDLE*, int onWorker) { return waitFor(shadowMap, onWorker); };
    GraphicsState.Caps.ApplicationShadersAvailable = 1;
    System_SetAsyncLoadFlag(1);
    static const unsigned char code[16] = {'D', 'X', 'B', 'C'};
    const int shaderHandle = Graphics_CreateShaderFromImage(1, code, sizeof(code), 0, 1, 0);
    const int mapHandle = Graphics_CreateShadowMapEx(64, 32, 1, 0);
    ASSERT_GT(shaderHandle, 0);
    ASSERT_GT(mapHandle, 0);
    EXPECT_EQ(Handle_IsAsyncLoading(shaderHandle), 1);
    EXPECT_EQ(Handle_IsAsyncLoading(mapHandle), 1);
    // The handles are released after the loading checks and before the record lookups, which wait
    // for the loads to end.
    shader.Hold = 0;
    shadowMap.Hold = 0;
    EXPECT_NE(Graphics_GetShaderRecord(shaderHandle, 0), nullptr);
    const SHADOW_MAP_HANDLE* map = Graphics_GetShadowMapRecord(mapHandle, 0);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->Width, 64);
    EXPECT_EQ(Handle_IsAsyncLoading(shaderHandle), 0);
    EXPECT_EQ(Handle_IsAsyncLoading(mapHandle), 0);
    for (const MADE* made : {&shader, &shadowMap}) {
        // Read after both loads are finished, so the counts are final: the back-end was asked once
        // per handle.
        EXPECT_EQ(made->Calls.load(), 1);
        EXPECT_EQ(made->OnWorker.load(), 1);
        EXPECT_TRUE(made->OtherThread.load()) << "made on a loader thread";
    }
    System_SetAsyncLoadFlag(0);
    DisposeShader(shaderHandle);
    DisposeShadowMap(mapHandle);
}
