// Shared helpers of the image tests and the environment that starts the
// file and image modules (with COM, for the platform decoder) once for the
// whole executable.
#include "HvImageTestSupport.h"
#include "HvSystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

using namespace Harvo;

namespace HarvoTest {

namespace {

class ImageModules : public testing::Environment {
public:
    void SetUp() override
    {
        if (!File_IsStarted()) {
            ASSERT_EQ(File_Initialize(), 0);
        }
        // COM first, so that the image module can make the platform decoder's factory.
        System_InitializeCom();
        BaseImage_Initialize();
    }
    void TearDown() override
    {
        BaseImage_Terminate();
        System_TerminateCom();
        File_Terminate();
    }
};

testing::Environment* const Modules = testing::AddGlobalTestEnvironment(new ImageModules);

} // namespace

ByteWriter& ByteWriter::U8(uint32_t v)
{
    Data.push_back(static_cast<uint8_t>(v));
    return *this;
}

ByteWriter& ByteWriter::U16(uint32_t v)
{
    return U8(v).U8(v >> 8);
}

ByteWriter& ByteWriter::U32(uint32_t v)
{
    return U16(v).U16(v >> 16);
}

ByteWriter& ByteWriter::Text(const char* text)
{
    while (*text != 0) U8(static_cast<uint8_t>(*text++));
    return *this;
}

ByteWriter& ByteWriter::Raw(const Bytes& bytes)
{
    Data.insert(Data.end(), bytes.begin(), bytes.end());
    return *this;
}

int ReadWith(IMAGE_READER reader, const Bytes& bytes, BASEIMAGE* image, int headerOnly)
{
    MEMORY_STREAM* memory = File_OpenMemoryStream(bytes.data(), bytes.size());
    if (memory == nullptr) return -3;
    DATA_STREAM stream = {*File_GetMemoryStreamOps(), reinterpret_cast<uintptr_t>(memory)};
    memset(image, 0, sizeof(*image));
    int result = reader(&stream, image, headerOnly);
    stream.Ops.Close(stream.Stream);
    // A refusal (the reader's format, but broken) fails the read as -1 does;
    // the decoder chain's tests tell the two apart.
    return result == IMAGE_READER_REFUSED ? -1 : result;
}

int DecodeBytes(const Bytes& bytes, BASEIMAGE* image)
{
    return BaseImage_LoadFromMem(bytes.data(), static_cast<int>(bytes.size()), image, 0);
}

RGBA PixelOf(BASEIMAGE* image, int x, int y)
{
    RGBA c = {-1, -1, -1, -1};
    if (BaseImage_GetPixelRGBA(image, x, y, &c.R, &c.G, &c.B, &c.A) != 0) return RGBA{-1, -1, -1, -1};
    return c;
}

void PrintTo(const RGBA& c, std::ostream* out)
{
    *out << "(" << c.R << ", " << c.G << ", " << c.B << ", " << c.A << ")";
}

std::wstring TempPath(const std::wstring& name)
{
    wchar_t folder[MAX_PATH];
    DWORD length = GetTempPathW(MAX_PATH, folder);
    std::wstring path(folder, length);
    return path + L"HvImageTest_" + name;
}

Bytes ReadFileBytes(const std::wstring& path)
{
    Bytes bytes;
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (file == nullptr) return bytes;
    uint8_t buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    fclose(file);
    return bytes;
}

void WriteFileBytes(const std::wstring& path, const Bytes& bytes)
{
    FILE* file = _wfopen(path.c_str(), L"wb");
    ASSERT_NE(file, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

void RemoveFile(const std::wstring& path)
{
    _wremove(path.c_str());
}

void SaveAtLongNarrowPath(const std::function<int(const char* path)>& save, const std::string& extension,
                          BASEIMAGE* back)
{
    const std::string cut = "HvCutPath." + extension, rest = "-whole." + extension;
    std::string path;
    while (path.size() + cut.size() < 511) path += ".\\";
    path += cut;
    ASSERT_EQ(path.size(), 511u);
    path += rest;
    ASSERT_EQ(save(path.c_str()), 0);
    EXPECT_EQ(GetFileAttributesA(cut.c_str()), INVALID_FILE_ATTRIBUTES) << "nothing written at the cut path";
    EXPECT_NE(GetFileAttributesA((cut + rest).c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(BaseImage_LoadFile(path.c_str(), back, 0), 0);
    // A file at the cut path would fail every later run: it goes too.
    DeleteFileA(cut.c_str());
    DeleteFileA((cut + rest).c_str());
}

uint32_t NextRandom(uint32_t* state)
{
    *state = *state * 1664525u + 1013904223u;
    return *state;
}

} // namespace HarvoTest
