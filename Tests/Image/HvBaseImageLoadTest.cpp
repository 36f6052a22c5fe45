// The decoder chain: the order of the application's and the library's
// readers, the "_a" alpha files, the load settings (reverse, premultiply,
// colour key, expansion), header-only loads and the DIB mode.
#include "HvImageTestSupport.h"
#include "HvMemory.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// A 2 x 1 24-bit BMP: magenta, then the given colour (0xRRGGBB).
Bytes TwoPixelBmp(uint32_t second)
{
    // The file is 14 + 40 + 8 bytes long and its pixels start at 54. The single row has 6 bytes of
    // colour and 2 of padding, as BMP rows end on a multiple of 4. Pixels are stored blue first:
    // 0x102030 becomes 30 20 10.
    ByteWriter w;
    w.Text("BM").U32(14 + 40 + 8).U32(0).U32(54);
    w.U32(40).U32(2).U32(1).U16(1).U16(24).U32(0).U32(8).U32(0).U32(0).U32(0).U32(0);
    w.U8(0xFF).U8(0).U8(0xFF).U8(second).U8(second >> 8).U8(second >> 16).U8(0).U8(0);
    return w.Data;
}

// The readers are plain functions without a parameter for user data, so they report through these
// globals: Calls receives 1 from DeclineReader and 2 from AcceptReader, in the order they run.
std::vector<int> Calls;
int64_t PositionSeen = -1;

int DeclineReader(DATA_STREAM* stream, BASEIMAGE*)
{
    Calls.push_back(1);
    // Four bytes are consumed on purpose before declining, so a chain that failed to rewind would
    // hand the next reader a stream at position 4.
    uint8_t skip[4];
    stream->Ops.Read(skip, 1, 4, stream->Stream);
    return 1;
}

int AcceptReader(DATA_STREAM* stream, BASEIMAGE* image)
{
    Calls.push_back(2);
    // The position is taken before anything is read, so it is the one the chain left for this
    // reader.
    PositionSeen = stream->Ops.Tell(stream->Stream);
    BaseImage_CreateXRGB8(1, 1, image);
    *static_cast<uint32_t*>(image->GraphData) = 0xFF123456;
    return 0;
}

class DecoderChain : public testing::Test {
protected:
    void SetUp() override
    {
        Calls.clear();
        PositionSeen = -1;
    }
    // Readers and load settings are global to the library and would carry over into other tests.
    // googletest runs this also after a failed ASSERT, so cleanup placed here is not skipped as it
    // would be at the end of a test body.
    void TearDown() override
    {
        RemoveUserImageReader(DeclineReader);
        RemoveUserImageReader(AcceptReader);
        BaseImage_SetPremultiplyOnLoad(0);
        BaseImage_SetExpandOnLoad(0);
        BaseImage_SetLoadColorKey(0, 0);
        for (const std::wstring& path : files_) RemoveFile(path);
    }
    // Writes the file and notes its path, so that TearDown removes it however the test ends.
    std::wstring File(const std::wstring& name, const Bytes& bytes)
    {
        std::wstring path = TempPath(name);
        WriteFileBytes(path, bytes);
        files_.push_back(path);
        return path;
    }
    std::vector<std::wstring> files_;
};

TEST_F(DecoderChain, ApplicationReadersComeFirstEachFromPositionZero)
{
    ASSERT_EQ(AddUserImageReader(DeclineReader), 0);
    ASSERT_EQ(AddUserImageReader(AcceptReader), 0);
    Bytes bmp = TwoPixelBmp(0x010203);
    ImageHolder image;
    ASSERT_EQ(DecodeBytes(bmp, image.get()), 0);
    EXPECT_EQ(Calls, (std::vector<int>{1, 2}));
    EXPECT_EQ(PositionSeen, 0) << "the stream is rewound before every reader";
    EXPECT_EQ(*static_cast<uint32_t*>(image->GraphData), 0xFF123456u) << "the application reader wins over BMP";

    RemoveUserImageReader(DeclineReader);
    // Emptied so that the list shows the second decode alone.
    Calls.clear();
    ImageHolder again;
    ASSERT_EQ(DecodeBytes(bmp, again.get()), 0);
    EXPECT_EQ(Calls, (std::vector<int>{2})) << "the remaining reader after a removal";

    RemoveUserImageReader(AcceptReader);
    // Now only the declining reader stands before the library's own. The BMP reader needs the
    // first bytes, which DeclineReader has already consumed, so it succeeds only after a rewind.
    ASSERT_EQ(AddUserImageReader(DeclineReader), 0);
    ImageHolder library;
    ASSERT_EQ(DecodeBytes(bmp, library.get()), 0);
    EXPECT_EQ(PixelOf(library.get(), 1, 0), (RGBA{1, 2, 3, 0})) << "a declining reader lets BMP read from 0";

    ImageHolder nothing;
    // These bytes match no format. The registered reader declines them too, and the chain ends in
    // -1 without pixels.
    Bytes junk(40, 0x33);
    EXPECT_EQ(DecodeBytes(junk, nothing.get()), -1);
    EXPECT_EQ(nothing->GraphData, nullptr);
    EXPECT_EQ(BaseImage_LoadFromMem(nullptr, 4, nothing.get(), 0), -1);
    EXPECT_EQ(BaseImage_LoadFromMem(junk.data(), -1, nothing.get(), 0), -1);
}

TEST_F(DecoderChain, AlphaFileNamesInsertBeforeTheLastDot)
{
    // A name without a dot gets the suffix at its end. The last dot of the whole path counts, even
    // one in a folder name, as the third case shows.
    const struct {
        const wchar_t* Path;
        const wchar_t* Alpha;
    } cases[] = {{L"pic.png", L"pic_a.png"}, {L"pic", L"pic_a"}, {L"old.dir\\pic", L"old_a.dir\\pic"},
                 {L"a.b.c", L"a.b_a.c"}};
    for (const auto& c : cases) {
        wchar_t out[64];
        // The size is passed in bytes, not in characters.
        BaseImage_MakeAlphaFileName(c.Path, out, sizeof(out));
        EXPECT_STREQ(out, c.Alpha);
    }
    // Room for four characters and the terminator, so the suffix does not fit and the name itself
    // is cut.
    wchar_t small[5];
    BaseImage_MakeAlphaFileName(L"picture.png", small, sizeof(small));
    EXPECT_STREQ(small, L"pict") << "cut to the buffer with a terminator";
}

TEST_F(DecoderChain, ColourAndAlphaFilesLoadTogether)
{
    std::wstring colour = File(L"pair.bmp", TwoPixelBmp(0x102030));
    ImageHolder c, a;
    // A marker value: it would be lost if the failed alpha load cleared or filled the record.
    a->Width = 77;
    // The result tells what was loaded: 0 for colour and alpha, 1 for colour alone, -1 when the
    // colour image itself fails. With no alpha source given, its name is derived from the colour
    // path, here pair_a.bmp.
    EXPECT_EQ(BaseImage_LoadColorAlphaW(colour.c_str(), nullptr, 0, 0, nullptr, 0, 0, c.get(), a.get(), 0, 0), 1)
        << "no alpha file: only the colour image";
    EXPECT_EQ(a->GraphData, nullptr);
    EXPECT_EQ(a->Width, 77) << "the failed alpha load leaves its record as it was";
    a->Width = 0;
    BaseImage_Free(c.get());
    // Once the derived file exists, the same call as before finds it and returns 0.
    File(L"pair_a.bmp", TwoPixelBmp(0x808080));
    EXPECT_EQ(BaseImage_LoadColorAlphaW(colour.c_str(), nullptr, 0, 0, nullptr, 0, 0, c.get(), a.get(), 0, 0), 0);
    EXPECT_EQ(PixelOf(a.get(), 1, 0).R, 0x80);
    EXPECT_EQ(PixelOf(c.get(), 1, 0).R, 0x10);
    BaseImage_Free(c.get());
    BaseImage_Free(a.get());

    // With null paths both pictures come from memory, and different greys show that they are not
    // exchanged.
    Bytes alphaBytes = TwoPixelBmp(0x404040);
    Bytes colourBytes = TwoPixelBmp(0x050505);
    EXPECT_EQ(BaseImage_LoadColorAlphaW(nullptr, colourBytes.data(), static_cast<int>(colourBytes.size()), 1,
                                        alphaBytes.data(), static_cast<int>(alphaBytes.size()), 1, c.get(), a.get(), 0,
                                        0),
              0);
    EXPECT_EQ(PixelOf(a.get(), 1, 0).G, 0x40);
    BaseImage_Free(c.get());
    EXPECT_EQ(BaseImage_LoadColorAlphaW(nullptr, colourBytes.data(), static_cast<int>(colourBytes.size()), 1, nullptr,
                                        0, 7, c.get(), nullptr, 0, 0),
              1);
    std::wstring missing = TempPath(L"missing.bmp");
    ImageHolder none;
    EXPECT_EQ(BaseImage_LoadColorAlphaW(missing.c_str(), nullptr, 0, 0, nullptr, 0, 0, none.get(), nullptr, 0, 0), -1);
}

TEST_F(DecoderChain, ReverseOnlyForOneAndPremultiplyWithTheColourKey)
{
    Bytes bmp = TwoPixelBmp(0x102030);
    // Just the value 1 mirrors the row, bringing the second pixel to column 0; 2 behaves like 0.
    for (int reverse : {0, 1, 2}) {
        ImageHolder image;
        ASSERT_EQ(BaseImage_LoadFromMem(bmp.data(), static_cast<int>(bmp.size()), image.get(), reverse), 0);
        EXPECT_EQ(PixelOf(image.get(), reverse == 1 ? 0 : 1, 0).R, 0x10) << reverse;
    }
    BaseImage_SetPremultiplyOnLoad(1);
    // The key is the magenta of the first pixel. The 24-bit picture becomes ARGB: the matching
    // pixel turns into 0, the other one gets alpha 0xFF and keeps its colour.
    BaseImage_SetLoadColorKey(1, 0xFF00FF);
    ImageHolder keyed;
    ASSERT_EQ(BaseImage_LoadFromMem(bmp.data(), static_cast<int>(bmp.size()), keyed.get(), 0), 0);
    ASSERT_TRUE(BaseImage_IsExactARGB8(&keyed->ColorData));
    EXPECT_EQ(static_cast<uint32_t*>(keyed->GraphData)[0], 0u) << "magenta is transparent black";
    EXPECT_EQ(static_cast<uint32_t*>(keyed->GraphData)[1], 0xFF102030u);

    ImageHolder skipped;
    ASSERT_EQ(BaseImage_LoadColorAlphaW(nullptr, bmp.data(), static_cast<int>(bmp.size()), 1, nullptr, 0, 0,
                                        skipped.get(), nullptr, 0, 1),
              1);
    EXPECT_EQ(skipped->ColorData.PixelByte, 3) << "the skip flag keeps the key out";

    ByteWriter alpha32;
    // At 32 bits the two pixels fill 8 bytes with no padding, so the header sizes stay as in
    // TwoPixelBmp.
    alpha32.Text("BM").U32(14 + 40 + 8).U32(0).U32(54);
    alpha32.U32(40).U32(2).U32(1).U16(1).U16(32).U32(0).U32(8).U32(0).U32(0).U32(0).U32(0);
    alpha32.U32(0x80FF00FF).U32(0xFFFF00FF);
    ImageHolder premultiplied;
    ASSERT_EQ(DecodeBytes(alpha32.Data, premultiplied.get()), 0);
    // Alpha 0x80 scales red and blue from 255 to 255 * 128 / 255 = 128, which is 0x80. The second
    // pixel has the key's colour but is left alone, because the key is not applied to a picture
    // with its own alpha.
    EXPECT_EQ(static_cast<uint32_t*>(premultiplied->GraphData)[0], 0x80800080u) << "alpha images premultiply";
    EXPECT_EQ(static_cast<uint32_t*>(premultiplied->GraphData)[1], 0xFFFF00FFu) << "and keep magenta";

    // The colour key is still set at this point; turning off premultiplying alone is enough to
    // keep the picture at 24 bits.
    BaseImage_SetPremultiplyOnLoad(0);
    ImageHolder plain;
    ASSERT_EQ(DecodeBytes(bmp, plain.get()), 0);
    EXPECT_EQ(plain->ColorData.PixelByte, 3) << "no key without premultiplying";
}

TEST_F(DecoderChain, HeaderOnlyLoadsAndTheDibMode)
{
    std::wstring path = File(L"header.bmp", TwoPixelBmp(0x102030));
    BASEIMAGE_LOAD_PARAM param;
    BaseImage_InitLoadParam(&param, 1);
    ImageHolder header;
    // The parameter block makes this a header-only load: the size is filled in and no pixels are
    // allocated.
    ASSERT_EQ(BaseImage_LoadWithParamW(&param, path.c_str(), nullptr, 0, 0, 0, 0, 0, header.get(), nullptr, nullptr),
              0);
    EXPECT_EQ(header->Width, 2);
    EXPECT_EQ(header->GraphData, nullptr);

    int width = 0, height = 0;
    ASSERT_EQ(GetImageSizeFromFileW(path.c_str(), &width, &height), 0);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 1);
    Bytes bmp = TwoPixelBmp(0);
    // Either size pointer may be null when the caller wants just the other value; here the width
    // is left out.
    EXPECT_EQ(GetImageSizeFromMemory(bmp.data(), static_cast<int>(bmp.size()), nullptr, &height), 0);
    Bytes junk(30, 1);
    EXPECT_EQ(GetImageSizeFromMemory(junk.data(), 30, &width, &height), -1);

    BITMAPINFO* info = nullptr;
    void* pixels = nullptr;
    ImageHolder untouched;
    ASSERT_EQ(BaseImage_LoadExW(path.c_str(), nullptr, 0, 0, 1, 0, 0, untouched.get(), &info, &pixels), 0);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->bmiHeader.biBitCount, 24);
    // A negative height marks a DIB whose rows run from top to bottom; the picture is one row
    // high.
    EXPECT_EQ(info->bmiHeader.biHeight, -1);
    // The second pixel starts at byte 3 and is stored blue, green, red.
    EXPECT_EQ(static_cast<uint8_t*>(pixels)[5], 0x10) << "red of the second pixel";
    EXPECT_EQ(untouched->GraphData, nullptr) << "the image record is not written in DIB mode";
    // In DIB mode the header and the pixels are two separate blocks that the caller has to
    // release.
    Memory_Free(pixels);
    Memory_Free(info);

    // The Len form reads only the path's first characters.
    std::string narrow(path.begin(), path.end());
    ImageHolder image;
    ASSERT_EQ(BaseImage_LoadExLen((narrow + ".more").c_str(), narrow.size(), nullptr, 0, 0, 0, 0, image.get(), nullptr,
                                  nullptr),
              0);
    EXPECT_EQ(image->Width, 2);
    // The picture has no alpha of its own, so the top byte is masked out of the comparison.
    EXPECT_EQ(BaseImage_GetPixelARGB8(image.get(), 1, 0) & 0xFFFFFF, 0x102030u);
}

TEST_F(DecoderChain, ConvertToDibKeepsOrCopiesPixels)
{
    ImageHolder palette;
    ASSERT_EQ(BaseImage_CreatePal8(4, 2, palette.get(), 0), 0);
    memset(palette->GraphData, 9, 8);
    // BITMAPINFO declares a single colour entry, while an 8-bit DIB needs 256 after the header.
    // The space is therefore reserved as bytes, aligned so that it can be used as a BITMAPINFO.
    alignas(BITMAPINFO) uint8_t block[sizeof(BITMAPINFOHEADER) + 256 * 4 + 4] = {};
    BITMAPINFO* info = reinterpret_cast<BITMAPINFO*>(block);
    void* pixels = nullptr;
    // Four 8-bit pixels already fill a row of 4 bytes, the multiple a DIB requires. The result 0
    // means that pixels points into the image, so it must not be freed here; 1 means a new block
    // the caller releases.
    EXPECT_EQ(BaseImage_ConvertToDIB(palette.get(), info, &pixels, 0, 0), 0);
    EXPECT_EQ(pixels, palette->GraphData) << "pitches agree: the image's own pixels";
    EXPECT_EQ(info->bmiHeader.biBitCount, 8);
    // Palette entries are 0xRRGGBB, and the shift binds tighter than the mask, so this isolates
    // the red byte.
    EXPECT_EQ(info->bmiColors[9].rgbRed, palette->ColorData.Palette[9] >> 16 & 0xFF);
    // The last argument asks for 24-bit output, so even with matching pitches a converted copy is
    // made.
    ASSERT_EQ(BaseImage_ConvertToDIB(palette.get(), info, &pixels, 0, 1), 1);
    EXPECT_EQ(info->bmiHeader.biBitCount, 24);
    Memory_Free(pixels);
    ImageHolder r565;
    ASSERT_EQ(BaseImage_CreateR5G6B5(3, 1, r565.get()), 0);
    BaseImage_FillColor(r565.get(), 255, 0, 0, 0);
    ASSERT_EQ(BaseImage_ConvertToDIB(r565.get(), info, &pixels, 0, 0), 1);
    // Red 255 is kept as the five bits 31 and comes back as 31 * 8 = 0xF8: the low bits are left
    // zero instead of being filled from the high ones. Byte 2 is the red of the first pixel.
    EXPECT_EQ(static_cast<uint8_t*>(pixels)[2], 0xF8) << "converted through the engine's fast path";
    Memory_Free(pixels);
}

} // namespace
