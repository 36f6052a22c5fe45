// Information beside the samples: side-car loop files (names, the text rules,
// a load that takes their points), ID3v1 and v2.2-2.4 tags with texts in
// every encoding and cover pictures, broken tags, and Ogg Vorbis comments
// read from files.
#include "HvSoundTestWave.h"
#include "HvTestOgg.h"

#include "Harvo.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Harvo;

namespace {

// Fixture for tests that need real files on disk. Files go into the current folder under a common
// name prefix, and their paths are remembered so that they can be removed at the end.
class SoundTags : public HarvoTest::StartedLibrary {
protected:
    void TearDown() override
    {
        // Runs even when an ASSERT ended the test early, so no sample stays behind. A path written
        // twice, as wide_loop.txt is, stands here twice; the second removal finds nothing and its
        // result is ignored.
        for (const std::wstring& path : Files) HarvoTest::RemoveFile(path);
        StartedLibrary::TearDown();
    }
    // The prefix is added in front, so names that belong together still do: bgm.wav and
    // bgm_loop.txt become HvTagTest_bgm.wav and HvTagTest_bgm_loop.txt, which is the pair a load
    // looks for.
    std::wstring File(const std::wstring& name, const std::vector<uint8_t>& bytes)
    {
        std::wstring path = L"HvTagTest_" + name;
        HarvoTest::WriteBytes(path, bytes);
        Files.push_back(path);
        return path;
    }
    // In the order of the File calls. PicturesAndBrokenTags picks files by index, so a File call
    // added there before the broken ones shifts its numbers.
    std::vector<std::wstring> Files;
};

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Low byte first, after the mark FF FE when asked for. No terminator is added; a caller that needs
// one joins {0, 0}.
std::vector<uint8_t> Utf16Le(const std::wstring& text, bool mark)
{
    std::vector<uint8_t> out;
    if (mark) out = {0xFF, 0xFE};
    for (wchar_t c : text) {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    return out;
}

// A frame: the name, its size as the version writes it, flags, then the data.
std::vector<uint8_t> Frame(int major, const char* name, const std::vector<uint8_t>& data)
{
    // The length comes from the version and not from a terminator, so a name may hold a zero byte.
    // It must have at least three or four readable bytes.
    std::vector<uint8_t> out(name, name + (major == 2 ? 3 : 4));
    uint32_t n = static_cast<uint32_t>(data.size());
    // Version 2.2 has a 3-byte size and 2.3 a 4-byte one, both high byte first; 2.4 puts seven
    // bits in each of four bytes. A size of 200 is 00 00 C8, 00 00 00 C8 and 00 00 01 48 (1 * 128
    // + 72).
    if (major == 2) {
        out.insert(out.end(), {static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
    } else if (major == 3) {
        out.insert(out.end(), {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8),
                               static_cast<uint8_t>(n)});
    } else {
        out.insert(out.end(), {static_cast<uint8_t>((n >> 21) & 0x7F), static_cast<uint8_t>((n >> 14) & 0x7F),
                               static_cast<uint8_t>((n >> 7) & 0x7F), static_cast<uint8_t>(n & 0x7F)});
    }
    // Version 2.2 has no flag bytes, so its frame header is 6 bytes long and the others are 10.
    if (major != 2) out.insert(out.end(), {0, 0});
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::vector<uint8_t> Tag(int major, const std::vector<uint8_t>& frames, int padding = 16)
{
    // The size covers frames and padding but not the ten bytes of the tag header, and is written
    // seven bits to a byte in every version, unlike the frame sizes.
    uint32_t n = static_cast<uint32_t>(frames.size() + padding);
    std::vector<uint8_t> out = {'I', 'D', '3', static_cast<uint8_t>(major), 0, 0,
                                static_cast<uint8_t>((n >> 21) & 0x7F), static_cast<uint8_t>((n >> 14) & 0x7F),
                                static_cast<uint8_t>((n >> 7) & 0x7F), static_cast<uint8_t>(n & 0x7F)};
    out.insert(out.end(), frames.begin(), frames.end());
    out.resize(out.size() + padding, 0);
    return out;
}

// The fixed 128-byte block, which belongs at the very end of a file. The title field is 30 bytes,
// so a longer title would run into the artist; year must have four characters, which are copied
// without a terminator.
std::vector<uint8_t> Version1(const char* title, const char* year)
{
    std::vector<uint8_t> out(128, 0);
    memcpy(out.data(), "TAG", 3);
    memcpy(out.data() + 3, title, strlen(title));
    memcpy(out.data() + 93, year, 4);
    memcpy(out.data() + 97, "v1 comment", 10);
    return out;
}

// A 2 x 2 24-bit BMP.
std::vector<uint8_t> Bmp()
{
    // 14 bytes of file header and 40 of info header, then the pixels: a row of two 3-byte pixels
    // is 6 bytes, padded to 8, and two rows make 16.
    std::vector<uint8_t> out(54 + 16, 0);
    auto put32 = [&](size_t at, uint32_t v) { memcpy(&out[at], &v, 4); };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, static_cast<uint32_t>(out.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, 2);
    put32(22, 2);
    // One plane and 24 bits a pixel are 16-bit fields; their high bytes are already zero from the
    // fill.
    out[26] = 1;
    out[28] = 24;
    for (size_t i = 54; i < out.size(); i++) out[i] = 0x80;
    return out;
}

// In the calls below a braced number is a part of one byte with that value: {3} is the byte 3, not
// three zeros, and {0, 0} is a UTF-16 terminator.
std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The buffers start as empty strings, so a text that the read leaves alone compares equal to ""
// and not to stray bytes.
struct TEXTS {
    char Title[64] = "", Artist[64] = "", Album[64] = "", Year[8] = "", Comment[64] = "", Track[8] = "", Genre[16] = "";
};

// Returns what the library returns: 0 when a tag was found, -1 when not. With a null picture no
// graph is made for a cover.
int Read(const std::wstring& path, TEXTS* t, int* picture)
{
    return ReadSoundFileTagsW(path.c_str(), t->Title, sizeof(t->Title), t->Artist, sizeof(t->Artist), t->Album,
                              sizeof(t->Album), t->Year, sizeof(t->Year), t->Comment, sizeof(t->Comment), t->Track,
                              sizeof(t->Track), t->Genre, sizeof(t->Genre), picture);
}

} // namespace

TEST_F(SoundTags, LoopFileNamesAndTexts)
{
    wchar_t name[64];
    ASSERT_EQ(Sound_MakeLoopTextFileName(L"bgm.ogg", name, sizeof(name)), 0);
    EXPECT_STREQ(name, L"bgm_loop.txt");
    // The extension is looked for in the whole path, so the dot in the folder name cuts the path
    // there and the rest is lost.
    ASSERT_EQ(Sound_MakeLoopTextFileName(L"C:\\a.b\\bgm", name, sizeof(name)), 0);
    EXPECT_STREQ(name, L"C:\\a_loop.txt");
    ASSERT_EQ(Sound_MakeLoopTextFileName(L"bgm", name, sizeof(name)), 0);
    EXPECT_STREQ(name, L"bgm_loop.txt");
    // The result would need 27 characters and a terminator, far more than the size given.
    EXPECT_EQ(Sound_MakeLoopTextFileName(L"a_rather_long_name.ogg", name, 20), -1);

    struct ROW {
        const char* Name;
        std::vector<uint8_t> Text;
        int Result, Start, End;
    };
    // LOOPLENGTH is added to the start, 44100 + 88200 = 132300, while LOOPEND is taken as it
    // stands and must lie past the start. The first L in the text has to begin the keyword, and
    // the last number needs a character after it.
    const ROW rows[] = {
        {"length", Bytes("LOOPSTART=44100\r\nLOOPLENGTH=88200\r\n"), 0, 44100, 132300},
        {"end", Bytes("LOOPSTART=100\nLOOPEND=900\n"), 0, 100, 900},
        {"equal", Bytes("LOOPSTART=1000\nLOOPEND=1000\n"), -1, 0, 0},
        {"sign skipped", Bytes("LOOPSTART=-5\nLOOPEND=10\n"), 0, 5, 10},
        {"first L", Bytes("Loop LOOPSTART=5\nLOOPEND=10\n"), -1, 0, 0},
        {"nothing after the digits", Bytes("LOOPSTART=5\nLOOPEND=10"), -1, 0, 0},
        {"other keyword", Bytes("LOOPSTART=5\nLENGTH=10\n"), -1, 0, 0},
        {"UTF-16 mark", Utf16Le(L"LOOPSTART=7\nLOOPEND=70\n", true), 0, 7, 70},
        {"UTF-8 mark", Join({{0xEF, 0xBB, 0xBF}, Bytes("LOOPSTART=8\nLOOPEND=80\n")}), 0, 8, 80},
        {"two bytes", Bytes("LO"), -1, 0, 0},
        {"empty", {}, -1, 0, 0},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.Name);
        // Values that no row expects, so a success that leaves the outputs unwritten fails the
        // checks below.
        int start = -9, end = -9;
        ASSERT_EQ(Sound_ParseLoopText(row.Text.data(), row.Text.size(), &start, &end), row.Result);
        if (row.Result < 0) continue;
        EXPECT_EQ(start, row.Start);
        EXPECT_EQ(end, row.End);
    }
    // From a file, the first 239 units of text count whatever their bytes: 200 three-byte UTF-8 characters
    // before the keywords still leave them inside, 240 push them out.
    struct FILE_ROW {
        int Wide, Result;
    };
    // The keyword lines and the line break before them take 25 units, so 200 characters end at
    // 225, inside the limit, though they fill 600 bytes. With 240 the limit is passed before the
    // first keyword.
    for (FILE_ROW row : {FILE_ROW{200, 0}, FILE_ROW{240, -1}}) {
        SCOPED_TRACE(row.Wide);
        std::vector<uint8_t> text = {0xEF, 0xBB, 0xBF};
        for (int i = 0; i < row.Wide; i++) text.insert(text.end(), {0xE3, 0x81, 0x82});
        text = Join({text, Bytes("\nLOOPSTART=10\nLOOPEND=20\n")});
        std::wstring side = File(L"wide_loop.txt", text);
        int start = -9, end = -9;
        ASSERT_EQ(Sound_ReadLoopTextFile(side.c_str(), &start, &end), row.Result);
        if (row.Result < 0) continue;
        EXPECT_EQ(start, 10);
        EXPECT_EQ(end, 20);
    }
    // A load takes the points of the file beside it, unless told to ignore them.
    std::wstring wave = File(L"bgm.wav", HarvoTest::Stereo16Wave(std::vector<int16_t>(8000, 3)));
    // Must be written before the load, which is when the points are taken. The wave has 8000
    // interleaved samples, so 4000 stereo frames, and the end at 1000 + 2000 = 3000 lies inside
    // it.
    File(L"bgm_loop.txt", Bytes("LOOPSTART=1000\r\nLOOPLENGTH=2000\r\n"));
    int h = CreateSoundHandleFromFileW(wave.c_str(), 1);
    int64_t start = 0, end = 0;
    ASSERT_EQ(GetSoundHandleLoopSamples(&start, &end, h), 0);
    EXPECT_EQ(start, 1000);
    EXPECT_EQ(end, 3000);
    ASSERT_EQ(SetSoundCreateIgnoreLoopInfo(1), 0);
    int plain = CreateSoundHandleFromFileW(wave.c_str(), 1);
    // The setting outlives the load, so it is put back at once. The next check still sees its
    // effect because the points are settled while the handle is created.
    ASSERT_EQ(SetSoundCreateIgnoreLoopInfo(0), 0);
    ASSERT_EQ(GetSoundHandleLoopSamples(&start, &end, plain), 0);
    // start and end still held 1000 and 3000 from the first handle, so the zeros prove that the
    // call wrote them.
    EXPECT_EQ(start, 0) << "no loop area";
    EXPECT_EQ(end, 0);
}

TEST_F(SoundTags, Id3TextsOfEveryVersion)
{
    // Filler that holds neither tag signature, so a text can come only from the tags around it.
    std::vector<uint8_t> audio(600, 0xFF);
    struct ROW {
        int Major;
        const char* Title;
        const char* Artist;
        const char* Comment;
        const char* Year;
    };
    // Version 2.2 names have three letters. The 2.4 row keeps the 2.3 year name TYER, which the
    // reader is expected to take there too.
    const ROW rows[] = {{2, "TT2", "TP1", "COM", "TYE"}, {3, "TIT2", "TPE1", "COMM", "TYER"}, {4, "TIT2", "TPE1", "COMM", "TYER"}};
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.Major);
        // The first data byte is the encoding: 0 Latin-1, 1 UTF-16 with a mark, 3 UTF-8. In a
        // comment frame a 3-byte language and a zero-terminated description follow, and neither
        // may show up in the comment text.
        std::vector<uint8_t> frames = Join({
            Frame(row.Major, row.Title, Join({{0}, Bytes("Latin title")})),
            Frame(row.Major, row.Artist, Join({{1}, Utf16Le(L"Wide artist", true), {0, 0}})),
            Frame(row.Major, row.Comment, Join({{3}, Bytes("jpn"), Bytes("desc"), {0}, Bytes("UTF-8 comment")})),
            Frame(row.Major, row.Year, Join({{0}, Bytes("2026")})),
        });
        std::wstring path = File(L"v" + std::to_wstring(row.Major) + L".mp3",
                                 Join({Tag(row.Major, frames), audio, Version1("v1 title", "1999")}));
        TEXTS t;
        ASSERT_EQ(Read(path, &t, nullptr), 0);
        EXPECT_STREQ(t.Title, "Latin title") << "version 2 wins over version 1";
        EXPECT_STREQ(t.Artist, "Wide artist");
        EXPECT_STREQ(t.Comment, "UTF-8 comment");
        EXPECT_STREQ(t.Year, "2026");
    }
    // Version 1 alone; its year never passes a small buffer.
    std::wstring v1 = File(L"v1.mp3", Join({audio, Version1("Only v1", "1987")}));
    // Three bytes hold two digits and the terminator, so 1987 is cut to 19. The texts not wanted
    // are passed as null with size 0.
    char title[64] = "", year[3] = "xx";
    ASSERT_EQ(ReadSoundFileTagsW(v1.c_str(), title, sizeof(title), nullptr, 0, nullptr, 0, year, sizeof(year), nullptr,
                                 0, nullptr, 0, nullptr, 0, nullptr),
              0);
    EXPECT_STREQ(title, "Only v1");
    EXPECT_STREQ(year, "19");
    // A frame whose name starts with a zero byte is passed over by its size, not taken for the padding
    // that ends the frames; a version past 2.4 is still a tag, read in the 2.3 layout.
    struct LAYOUT_ROW {
        const char* Name;
        int Major;
        std::vector<uint8_t> Frames;
    };
    // Not a terminated string; Frame copies exactly four bytes of it for version 3.
    const char zeroName[4] = {0, 'X', 'Y', 'Z'};
    const LAYOUT_ROW layouts[] = {
        {"zero-named frame", 3,
         Join({Frame(3, zeroName, {1, 2, 3, 4}), Frame(3, "TALB", Join({{0}, Bytes("after zero")}))})},
        {"version 5", 5, Frame(3, "TALB", Join({{0}, Bytes("after zero")}))},
    };
    for (const LAYOUT_ROW& row : layouts) {
        SCOPED_TRACE(row.Name);
        TEXTS t;
        ASSERT_EQ(Read(File(L"layout" + std::to_wstring(row.Major) + L".mp3", Join({Tag(row.Major, row.Frames), audio})),
                       &t, nullptr),
                  0);
        EXPECT_STREQ(t.Album, "after zero");
    }
    std::wstring none = File(L"none.mp3", audio);
    TEXTS t;
    // A readable file without a tag and a missing file give the same result.
    EXPECT_EQ(Read(none, &t, nullptr), -1);
    EXPECT_EQ(Read(L"HvTagTest_missing.mp3", &t, nullptr), -1);
}

TEST_F(SoundTags, PicturesAndBrokenTags)
{
    std::vector<uint8_t> bmp = Bmp();
    // Encoding, zero-terminated MIME type, picture type 3 for the front cover, zero-terminated
    // description, then the image.
    std::vector<uint8_t> apic = Join({{0}, Bytes("image/bmp"), {0}, {3}, Bytes("cover"), {0}, bmp});
    // The 2.2 form has a three-letter format without a terminator in place of the MIME type; the
    // description here is empty, so just its zero is left.
    std::vector<uint8_t> pic = Join({{0}, Bytes("BMP"), {3}, {0}, bmp});
    std::vector<uint8_t> audio(300, 0xFF);
    // Two pictures in one tag: the graph count below shows that a second one does not stay behind.
    std::wstring three = File(L"apic3.mp3", Join({Tag(3, Join({Frame(3, "APIC", apic), Frame(3, "APIC", apic)})), audio}));
    std::wstring two = File(L"pic2.mp3", Join({Tag(2, Frame(2, "PIC", pic)), audio}));
    int graphs = GetGraphHandleCount();
    for (const std::wstring& path : {three, two}) {
        TEXTS t;
        int picture = 0;
        ASSERT_EQ(Read(path, &t, &picture), 0);
        ASSERT_NE(picture, -1);
        int width = 0, height = 0;
        ASSERT_EQ(QueryGraphSize(picture, &width, &height), 0);
        // Both sizes in one number: 2 * 10 + 2 = 22.
        EXPECT_EQ(width * 10 + height, 22);
        EXPECT_EQ(GetGraphHandleCount(), graphs + 1) << "one graph kept";
        // The caller owns the graph. It has to go before the second read, whose check expects the
        // count from before the loop.
        DisposeGraph(picture);
        TEXTS again;
        ASSERT_EQ(Read(path, &again, nullptr), 0);
        EXPECT_EQ(GetGraphHandleCount(), graphs) << "no graph without a picture pointer";
    }
    // Frames whose sizes pass the tag, a tag size past the file, lengths cut inside a frame.
    std::vector<uint8_t> big = Frame(3, "TIT2", Join({{0}, Bytes("cut")}));
    // The top byte of the 2.3 frame size, which turns 4 into 0x7F000004, far past the tag and the
    // file.
    big[4] = 0x7F;
    std::vector<uint8_t> endless = Tag(4, Frame(4, "TIT2", Join({{0}, Bytes("fine")})));
    // The top seven bits of the tag size, which now claims over 266 million bytes.
    endless[6] = 0x7F;
    // After the two size cases: a picture frame that ends in its MIME type, a comment with two of
    // three language bytes, UTF-16 text ending in half a unit, and a genre with an unknown
    // encoding byte 9.
    const std::vector<uint8_t> broken[] = {
        Join({Tag(3, Join({Frame(3, "TALB", Join({{0}, Bytes("kept")})), big})), audio}),
        endless,
        Join({Tag(3, Frame(3, "APIC", Join({{0}, Bytes("image/bmp")}))), audio}),
        Join({Tag(3, Frame(3, "COMM", Join({{1}, Bytes("jp")}))), audio}),
        Join({Tag(4, Frame(4, "TPE1", Join({{1}, {0xFF, 0xFE, 'A'}}))), audio}),
        Join({Tag(3, Frame(3, "TCON", {9, 'x', 0})), audio}),
    };
    int index = 0;
    for (const std::vector<uint8_t>& file : broken) {
        SCOPED_TRACE(index);
        TEXTS t;
        int picture = 0;
        // The read still succeeds, since the tag header itself is found. The index goes up only
        // here, so the trace above and the file name carry the same number.
        EXPECT_EQ(Read(File(L"broken" + std::to_wstring(index++) + L".mp3", file), &t, &picture), 0);
        EXPECT_EQ(picture, -1);
        EXPECT_STREQ(t.Genre, "");
        EXPECT_STREQ(t.Artist, "");
    }
    TEXTS kept;
    // Files 0 and 1 are the two picture files, so 2 and 3 are the first two broken ones.
    Read(Files[2], &kept, nullptr);
    EXPECT_STREQ(kept.Album, "kept");
    EXPECT_STREQ(kept.Title, "") << "the frame past the tag is not read";
    Read(Files[3], &kept, nullptr);
    EXPECT_STREQ(kept.Title, "fine") << "a tag size past the file ends at the file";
}

TEST_F(SoundTags, OggCommentsFromFiles)
{
    // The third comment has no equals sign: it counts as a comment but cannot be split into name
    // and value.
    std::vector<uint8_t> ogg = HarvoTest::EncodeVorbis(HarvoTest::ToneSamples(4000, 2, 44100, 440.0), 2, 44100,
                                                       {"TITLE=Song", "LOOPSTART=10", "broken"});
    std::wstring path = File(L"c.ogg", ogg);
    EXPECT_EQ(GetOggCommentNumW(path.c_str()), 3);
    char name[32], value[32];
    ASSERT_EQ(GetOggCommentW(path.c_str(), 0, name, sizeof(name), value, sizeof(value)), 0);
    EXPECT_STREQ(name, "TITLE");
    EXPECT_STREQ(value, "Song");
    // Cuts each wide character to a char, which is enough because the path is plain ASCII.
    std::string narrow(path.begin(), path.end());
    ASSERT_EQ(GetOggCommentFromFile(narrow.c_str(), 1, name, sizeof(name), value, sizeof(value)), 0);
    EXPECT_STREQ(value, "10");
    EXPECT_EQ(GetOggCommentFromFileLen(narrow.c_str(), narrow.size(), 2, name, 32, value, 32), -1) << "no =";
    EXPECT_EQ(GetOggCommentW(path.c_str(), 3, name, 32, value, 32), -1) << "past the last";
    EXPECT_EQ(GetOggCommentNumFromFile(narrow.c_str()), 3);
    EXPECT_EQ(GetOggCommentNumFromFileLen(narrow.c_str(), narrow.size()), 3);
    EXPECT_EQ(GetOggCommentNumW(L"HvTagTest_missing.ogg"), -1);
}
