// Installed font names: the list holds what GDI reports, a capacity is never written past (a guard page follows
// the caller's list) and capacity 0 lists every name, unknown names give 0; the font dump line; and font
// files registered with the process from a file and from memory.
#include "HvFontTestSupport.h"

#include "../Core/HvCoreTestSupport.h"

#include "HvHandle.h"
#include "HvLog.h"
#include "HvMemory.h"

#include <cstdio>
#include <set>
#include <string>
#include <vector>

using namespace Harvo;

namespace {

// A buffer of the given bytes that ends right at an inaccessible page.
class GuardedBuffer {
public:
    explicit GuardedBuffer(size_t bytes)
    {
        const size_t room = (bytes + PAGE - 1) / PAGE * PAGE + (bytes == 0 ? PAGE : 0);
        Base = static_cast<uint8_t*>(VirtualAlloc(nullptr, room + PAGE, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        VirtualProtect(Base + room, PAGE, PAGE_NOACCESS, &old);
        Data = Base + room - bytes;
    }
    ~GuardedBuffer() { VirtualFree(Base, 0, MEM_RELEASE); }
    uint8_t* Data;

private:
    static const size_t PAGE = 4096;
    uint8_t* Base;
};

enum FAMILY_NAME { FULL_NAMES, FACE_NAMES };

// The families GDI reports to the test itself by their full or face names, vertical variants left out.
std::set<std::wstring> ReportedFamilies(FAMILY_NAME kind)
{
    struct COLLECT {
        FAMILY_NAME Kind;
        std::set<std::wstring> Names;
    } collect = {kind, {}};
    HDC dc = GetDC(nullptr);
    LOGFONTW query = {};
    query.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(
        dc, &query,
        [](const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM data) -> int {
            COLLECT* c = reinterpret_cast<COLLECT*>(data);
            const wchar_t* name =
                c->Kind == FULL_NAMES ? reinterpret_cast<const ENUMLOGFONTEXW*>(font)->elfFullName : font->lfFaceName;
            if (name[0] != L'@') c->Names.insert(name);
            return 1;
        },
        reinterpret_cast<LPARAM>(&collect), 0);
    ReleaseDC(nullptr, dc);
    return collect.Names;
}

TEST(FontNames, TheListHoldsTheReportedFamiliesAndNoCapacityIsWrittenPast)
{
    int total = ListFontNamesW(nullptr, 0, 0);
    ASSERT_GT(total, 1);
    std::vector<wchar_t> names(static_cast<size_t>(total) * 64);
    EXPECT_EQ(ListFontNamesW(names.data(), total, 0), total);
    const std::set<std::wstring> reported = ReportedFamilies(FULL_NAMES);
    std::set<std::wstring> listed;
    for (int i = 0; i < total; i++) listed.insert(names.data() + i * 64);
    EXPECT_EQ(static_cast<int>(listed.size()), total);
    EXPECT_EQ(listed, reported);
    const std::wstring face = *listed.begin();

    GuardedBuffer wide(64 * sizeof(wchar_t));
    EXPECT_EQ(ListFontNamesW(reinterpret_cast<wchar_t*>(wide.Data), 1, 0), 1);
    EXPECT_GT(wcslen(reinterpret_cast<wchar_t*>(wide.Data)), 0u);
    GuardedBuffer narrow(64);
    EXPECT_EQ(ListFontNames(reinterpret_cast<char*>(narrow.Data), 1, 0), 1);
    EXPECT_GT(strlen(reinterpret_cast<char*>(narrow.Data)), 0u);
    // Capacity 0 sets no limit: a list made as large as the count asked first gets every name, in both forms.
    GuardedBuffer all(static_cast<size_t>(total) * 64 * sizeof(wchar_t));
    wchar_t* allNames = reinterpret_cast<wchar_t*>(all.Data);
    EXPECT_EQ(ListFontNamesW(allNames, 0, 0), total);
    std::set<std::wstring> listedAtZero;
    for (int i = 0; i < total; i++) listedAtZero.insert(allNames + i * 64);
    EXPECT_EQ(listedAtZero, reported);
    // A count never reaches a negative capacity either.
    EXPECT_EQ(ListFontNamesW(allNames, -1, 0), total);
    GuardedBuffer allNarrow(static_cast<size_t>(total) * 64);
    char* narrowNames = reinterpret_cast<char*>(allNarrow.Data);
    EXPECT_EQ(ListFontNames(narrowNames, 0, 0), total);
    int named = 0;
    for (int i = 0; i < total; i++) named += narrowNames[i * 64] != 0;
    EXPECT_EQ(named, total);
    const int inCharSet = ListFontNamesByCharSet(nullptr, 0, 0);
    GuardedBuffer charSetNames(static_cast<size_t>(inCharSet) * 64 * sizeof(wchar_t));
    EXPECT_EQ(ListFontNamesByCharSetW(reinterpret_cast<wchar_t*>(charSetNames.Data), 0, 0), inCharSet);
    EXPECT_GT(wcslen(reinterpret_cast<wchar_t*>(charSetNames.Data) + (inCharSet - 1) * 64), 0u);
    EXPECT_EQ(ListFontNamesW(nullptr, 0, 2), 0);

    char narrowFace[64] = {};
    WideCharToMultiByte(CP_ACP, 0, face.c_str(), -1, narrowFace, sizeof(narrowFace), nullptr, nullptr);
    std::string longer = std::string(narrowFace) + "xyz", vertical = std::string("@") + narrowFace;
    struct CASE {
        const char* Name;
        size_t Length;
        int Installed;
    };
    const CASE cases[] = {{narrowFace, strlen(narrowFace), 1},
                          {"No Such Font Face", 17, 0},
                          {vertical.c_str(), vertical.size(), 0},
                          {longer.c_str(), strlen(narrowFace), 1}};
    for (const CASE& c : cases) EXPECT_EQ(IsFontInstalledLen(c.Name, c.Length, -1), c.Installed) << c.Name;
    EXPECT_EQ(IsFontInstalled(narrowFace, -1), 1);
    EXPECT_EQ(IsFontInstalledW(face.c_str(), -1), 1);
    EXPECT_EQ(IsFontInstalledW(L"No Such Font Face", -1), 0);
    wchar_t byName[4 * 64] = {};
    EXPECT_GE(ListFontNamesByNameW(byName, 4, face.c_str(), -1), 1);
    EXPECT_EQ(std::wstring(byName).compare(0, face.size(), face), 0);
}

// A face name is looked for by all of its up to 31 units: every family GDI reports with a name longer than
// 15 units is found installed, and listed by its name.
TEST(FontNames, LongFaceNamesAreLookedForWhole)
{
    std::set<std::wstring> families;
    for (const std::wstring& face : ReportedFamilies(FACE_NAMES)) {
        if (face.size() > 15) families.insert(face);
    }
    ASSERT_FALSE(families.empty()) << "the set-up's fonts-dejavu-core gives DejaVu Sans Mono, 16 units";
    for (const std::wstring& face : families) {
        EXPECT_EQ(IsFontInstalledW(face.c_str(), -1), 1) << std::string(face.begin(), face.end());
        wchar_t names[8 * 64] = {};
        EXPECT_GE(ListFontNamesByNameW(names, 8, face.c_str(), -1), 1) << std::string(face.begin(), face.end());
    }
}

class FontFiles : public HarvoTest::StartedFontLibrary {};

// A listing without the caller's list, and the char forms' conversion, work in a scratch list of 256 MiB;
// when it cannot be had the listing fails and leaves the caller's list as it was.
TEST(FontNames, AScratchListThatCannotBeHadFailsTheListing)
{
    const size_t scratch = 268435456;
    const int total = ListFontNamesW(nullptr, 0, 0);
    ASSERT_GT(total, 0);
    const int some = total < 4 ? total : 4;
    char narrow[4 * 64];
    memset(narrow, 'x', sizeof(narrow));
    Memory_FailAllocationsOfSize(scratch);
    const int counted = ListFontNamesW(nullptr, 0, 0);
    const int listed = ListFontNames(narrow, 4, 0);
    const int installed = IsFontInstalledW(L"No Such Font Face", -1);
    Memory_FailAllocationsOfSize(0);
    EXPECT_EQ(counted, -1);
    EXPECT_EQ(listed, -1);
    EXPECT_EQ(narrow[0], 'x') << "nothing written to the caller's list";
    EXPECT_EQ(installed, 0) << "the check needs no list";
    wchar_t wide[4 * 64] = {};
    Memory_FailAllocationsOfSize(scratch);
    EXPECT_EQ(ListFontNamesW(wide, some, 0), some) << "the caller's own list needs no scratch";
    Memory_FailAllocationsOfSize(0);
}

TEST_F(FontFiles, TheDumpWritesOneLinePerFont)
{
    int font = CreateFontHandleW(L"Tahoma", 16, 6, HV_FONTTYPE_EDGE, 0, 1, 0, -1);
    ASSERT_GT(font, 0);
    ASSERT_EQ(Handle_Dump(HANDLE_TYPE_FONT), 0);
    wchar_t path[2048] = {};
    Log_GetFilePath(path, sizeof(path));
    std::string log = HarvoTest::ReadFileBytes(path);
    char line[160];
    snprintf(line, sizeof(line), "Handle:0x%08x IsFontFile:false FontName:Tahoma FontType:HV_FONTTYPE_EDGE Size:16 Thickness:6",
             static_cast<unsigned int>(font));
    EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_NE(log.find("Total Count : "), std::string::npos);
}

TEST_F(FontFiles, AFontFileAndAMemoryImageRegister)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring copy = std::wstring(temp) + L"HarvoFontCopy.ttf";
    std::string image = HarvoTest::ReadFileBytes(L"Z:\\usr\\share\\wine\\fonts\\tahoma.ttf");
    ASSERT_GT(image.size(), 1000u);
    FILE* file = _wfopen(copy.c_str(), L"wb");
    ASSERT_NE(file, nullptr);
    fwrite(image.data(), 1, image.size(), file);
    fclose(file);

    HANDLE fromFile = RegisterFontFileW(copy.c_str());
    EXPECT_NE(fromFile, nullptr);
    EXPECT_EQ(UnregisterFontFromMemory(fromFile), 0);
    HANDLE fromMemory = RegisterFontFromMemory(image.data(), static_cast<int>(image.size()));
    EXPECT_NE(fromMemory, nullptr);
    EXPECT_EQ(UnregisterFontFromMemory(fromMemory), 0);
    std::string garbage(4096, '\x5A');
    EXPECT_EQ(RegisterFontFromMemory(garbage.data(), static_cast<int>(garbage.size())), nullptr);
    EXPECT_EQ(UnregisterFontFromMemory(nullptr), -1);
    EXPECT_EQ(RegisterFontFileW(L"C:\\no\\such\\font.ttf"), nullptr);
    DeleteFileW(copy.c_str());
}

} // namespace
