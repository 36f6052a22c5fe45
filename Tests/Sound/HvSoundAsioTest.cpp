// The ASIO output on the test's own driver DLL, registered for the test under
// HKLM\Software\ASIO and the class keys of the test prefix (removed after):
// the driver list with a driver whose DLL is missing and one whose DLL path is
// a folder (and what the listing logs of each), the driver index and
// buffer size clamps, the rate, and each buffer switch's two channel halves
// compared byte for byte with the samples of a sound the test made, in every
// PCM slot format (either byte order, every valid width, 32- and 64-bit
// floats); DSD slots get zeros.
#include "../Core/HvCoreTestSupport.h"
#include "HvSoundTestWave.h"
#include "HvTestFakeAsio.h"

#include "Harvo.h"
#include "HvSoundWin.h"
#include "HvWindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// Two working drivers of the same DLL, one whose DLL is not there and one whose
// DLL path is a folder; the key names sort those two first (in that order), so
// the listing has to go past them.
enum SERVER { MISSING, PRESENT, FOLDER };
struct TEST_DRIVER {
    const wchar_t* Key;
    const wchar_t* Clsid;
    const wchar_t* Description;
    SERVER Server;
};
const TEST_DRIVER Drivers[] = {
    {L"Harvo Test 0 Missing", L"{6E0D1C35-3F8B-4C9E-9A51-0C2D7B9E1A01}", L"Missing driver", MISSING},
    {L"Harvo Test 1", L"{6E0D1C35-3F8B-4C9E-9A51-0C2D7B9E1A02}", L"First driver", PRESENT},
    {L"Harvo Test 2", L"{6E0D1C35-3F8B-4C9E-9A51-0C2D7B9E1A03}", nullptr, PRESENT},
    {L"Harvo Test 0b Folder", L"{6E0D1C35-3F8B-4C9E-9A51-0C2D7B9E1A04}", L"Folder driver", FOLDER},
};

void SetText(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr), ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

std::wstring ProgramFolder()
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring s = path;
    return s.substr(0, s.find_last_of(L"\\/") + 1);
}

class AsioOutput : public testing::Test {
protected:
    void SetUp() override
    {
        std::wstring dll = ProgramFolder() + L"HvTestFakeAsio.dll";
        Module = LoadLibraryW(dll.c_str());
        ASSERT_NE(Module, nullptr);
        Setup = reinterpret_cast<FAKE_ASIO_SETUP_PROC>(reinterpret_cast<void*>(GetProcAddress(Module, "HvFakeAsio_Setup")));
        Seen = reinterpret_cast<FAKE_ASIO_SEEN_PROC>(reinterpret_cast<void*>(GetProcAddress(Module, "HvFakeAsio_Seen")));
        Switch = reinterpret_cast<FAKE_ASIO_SWITCH_PROC>(reinterpret_cast<void*>(GetProcAddress(Module, "HvFakeAsio_Switch")));
        ASSERT_TRUE(Setup != nullptr && Seen != nullptr && Switch != nullptr);
        for (const TEST_DRIVER& d : Drivers) {
            std::wstring classKey = std::wstring(L"Software\\Classes\\CLSID\\") + d.Clsid;
            std::wstring folder = ProgramFolder();
            std::wstring server = d.Server == PRESENT ? dll
                                  : d.Server == FOLDER ? folder.substr(0, folder.size() - 1)
                                                       : folder + L"HvNoSuchDriver.dll";
            SetText(HKEY_LOCAL_MACHINE, classKey + L"\\InprocServer32", nullptr, server);
            SetText(HKEY_LOCAL_MACHINE, classKey + L"\\InprocServer32", L"ThreadingModel", L"Both");
            std::wstring asioKey = std::wstring(L"Software\\ASIO\\") + d.Key;
            SetText(HKEY_LOCAL_MACHINE, asioKey, L"CLSID", d.Clsid);
            if (d.Description != nullptr) SetText(HKEY_LOCAL_MACHINE, asioKey, L"Description", d.Description);
        }
        HarvoTest::UseWindowModeInBackground();
    }
    void TearDown() override
    {
        EndLibrary();
        SoundState.Output = SOUND_OUTPUT_SETTINGS{};
        for (const TEST_DRIVER& d : Drivers) {
            RegDeleteTreeW(HKEY_LOCAL_MACHINE, (std::wstring(L"Software\\Classes\\CLSID\\") + d.Clsid).c_str());
            RegDeleteTreeW(HKEY_LOCAL_MACHINE, (std::wstring(L"Software\\ASIO\\") + d.Key).c_str());
        }
        if (Module != nullptr) FreeLibrary(Module);
    }
    // Starts on the given driver setup; the output kind is the result.
    int Start(const FAKE_ASIO_SETUP& setup, int bufferSize, int rate, int driverIndex = 0)
    {
        Setup(&setup);
        SetAsioOutput(1, bufferSize, rate);
        SetAsioDriverIndex(driverIndex);
        if (StartLibrary() != 0) return -1;
        return SoundState.OutputKind;
    }
    // One half of a channel's buffer as bytes.
    const uint8_t* Half(int channel, int half) const
    {
        return static_cast<const uint8_t*>(Seen()->Infos[channel].Buffers[half]);
    }

    HMODULE Module = nullptr;
    FAKE_ASIO_SETUP_PROC Setup = nullptr;
    FAKE_ASIO_SEEN_PROC Seen = nullptr;
    FAKE_ASIO_SWITCH_PROC Switch = nullptr;
};

FAKE_ASIO_SETUP Driver(long type, double rate = 48000.0)
{
    return FAKE_ASIO_SETUP{type, 64, 1024, 256, 32, 0, rate};
}

// The ASIO sample types that carry PCM: container bits, valid bits, float, big-endian.
struct SLOT_TYPE {
    long Type;
    int Bits, Valid;
    bool Float, Big;
};
const SLOT_TYPE SlotTypes[] = {
    {0, 16, 16, false, true},   {1, 24, 24, false, true},   {2, 32, 32, false, true},   {3, 32, 32, true, true},
    {4, 64, 64, true, true},    {8, 32, 16, false, true},   {9, 32, 18, false, true},   {10, 32, 20, false, true},
    {11, 32, 24, false, true},  {16, 16, 16, false, false}, {17, 24, 24, false, false}, {18, 32, 32, false, false},
    {19, 32, 32, true, false},  {20, 64, 64, true, false},  {24, 32, 16, false, false}, {25, 32, 18, false, false},
    {26, 32, 20, false, false}, {27, 32, 24, false, false},
};

// The bytes of one sample in an ASIO slot, from its value on the 16-bit scale: a float slot holds
// v / 32768; an integer slot holds v at the top of its valid bits with the bits above them 0.
std::vector<uint8_t> SlotBytes(const SLOT_TYPE& t, int16_t v)
{
    uint64_t u = 0;
    if (t.Float && t.Bits == 32) {
        float f = static_cast<float>(v) / 32768.0f;
        uint32_t bits = 0;
        memcpy(&bits, &f, 4);
        u = bits;
    } else if (t.Float) {
        double d = static_cast<float>(v) / 32768.0f;
        memcpy(&u, &d, 8);
    } else {
        uint64_t wide = static_cast<uint64_t>(static_cast<int64_t>(v)) << (t.Valid - 16);
        u = wide & ((uint64_t{1} << t.Valid) - 1);
    }
    std::vector<uint8_t> b(static_cast<size_t>(t.Bits / 8));
    for (size_t i = 0; i < b.size(); i++) b[t.Big ? b.size() - 1 - i : i] = static_cast<uint8_t>(u >> (8 * i));
    return b;
}

} // namespace

// The listing skips the driver without a DLL; the index picks among the two
// left (clamped at both ends); the buffer size is the request clamped to the
// driver's range, or its preferred size for a negative request.
TEST_F(AsioOutput, DriverChoiceAndBufferSizeClamps)
{
    struct ROW {
        int Index, Request;
        int Driver;
        long Size;
    } const rows[] = {
        {0, 128, 0, 128}, {1, 10, 1, 64}, {7, 5000, 1, 1024}, {-3, -1, 0, 256},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.Index);
        ASSERT_EQ(Start(Driver(16), row.Request, 48000, row.Index), SOUND_OUTPUT_ASIO);
        const SOUND_ASIO_STATE& a = SoundOutput.Asio;
        ASSERT_EQ(a.DriverCount, 2);
        EXPECT_EQ(a.DriverIndex, row.Driver);
        EXPECT_STREQ(a.Drivers[0].Name, L"First driver");
        EXPECT_STREQ(a.Drivers[1].Name, L"Harvo Test 2") << "no description: the key name";
        wchar_t text[64];
        StringFromGUID2(Seen()->Class, text, 64);
        EXPECT_STREQ(text, Drivers[1 + row.Driver].Clsid);
        EXPECT_EQ(Seen()->Created, 1);
        EXPECT_EQ(Seen()->Initialised, 1);
        EXPECT_EQ(Seen()->Window, static_cast<void*>(WindowState.MainWindow));
        EXPECT_EQ(Seen()->BufferSize, row.Size);
        EXPECT_EQ(a.BufferSize, static_cast<int>(row.Size));
        EXPECT_EQ(Seen()->Channels, 2);
        for (int c = 0; c < 2; c++) {
            EXPECT_EQ(Seen()->Infos[c].IsInput, 0);
            EXPECT_EQ(Seen()->Infos[c].ChannelNum, c);
        }
        EXPECT_EQ(Seen()->Started, 1);
        EXPECT_DOUBLE_EQ(Seen()->RateAsked, 48000.0);
        EXPECT_EQ(SoundState.SelfMixing.Format.nSamplesPerSec, 48000u);
        EndLibrary();
        EXPECT_EQ(Seen()->Stopped, 1);
        EXPECT_EQ(Seen()->Disposed, 1);
        EXPECT_EQ(Seen()->Released, 1) << "the driver is let go";
        SoundState.Output = SOUND_OUTPUT_SETTINGS{};
    }
}

// The listing logs a missing DLL as missing and a found one as found; a path
// naming a folder is passed over without either line.
TEST_F(AsioOutput, ListingLogsMissingAndFoundDllsButNotFolders)
{
    std::string text;
    {
        LogCapture log(L"HvAsioListing.txt");
        ASSERT_EQ(Start(Driver(16), 128, 48000), SOUND_OUTPUT_ASIO);
        text = log.Text();
    }
    EXPECT_EQ(SoundOutput.Asio.DriverCount, 2);
    auto line = [](int number, const wchar_t* rest) {
        return Utf8((L"ASIOドライバNo." + std::to_wstring(number) + rest).c_str());
    };
    EXPECT_NE(text.find(line(0, L" のドライバDllの存在が確認できませんでした")), std::string::npos) << text;
    EXPECT_NE(text.find(line(1, L" のドライバのパスは ")), std::string::npos) << text;
    EXPECT_EQ(text.find(line(1, L" のドライバDllの存在が確認でき")), std::string::npos) << text;
    EXPECT_EQ(text.find(line(1, L" のドライバをリストに追加しました")), std::string::npos) << text;
    EXPECT_NE(text.find(line(2, L" のドライバDllの存在が確認できました")), std::string::npos) << text;
}

// Each switch fills the two halves it names with the sound's next frames,
// left and right apart, in the slot's format; the driver is told each time.
TEST_F(AsioOutput, BufferSwitchesCarryTheMixInEachSlotFormat)
{
    const int frames = 256, halves = 3;
    std::vector<int16_t> samples;
    for (int i = 0; i < frames * (halves + 1); i++) {
        samples.push_back(static_cast<int16_t>((i * 97) % 20000 - 10000));
        samples.push_back(static_cast<int16_t>(-(i * 31) % 15000));
    }
    std::vector<uint8_t> image = Stereo16Wave(samples, 48000);
    for (const SLOT_TYPE& t : SlotTypes) {
        long type = t.Type;
        SCOPED_TRACE(type);
        ASSERT_EQ(Start(Driver(type), frames, 48000), SOUND_OUTPUT_ASIO);
        EXPECT_EQ(SoundState.SelfMixing.Format.wBitsPerSample, FakeAsioSampleBytes(type) * 8);
        EXPECT_EQ(SoundState.SelfMixing.Format.wBitsPerSample, t.Bits);
        int h = CreateSoundHandleFromMemImage(image.data(), image.size(), 1);
        ASSERT_NE(h, -1);
        ASSERT_EQ(PlaySoundHandle(h, SOUND_PLAY_BACKGROUND, 1), 0);
        int bytes = FakeAsioSampleBytes(type);
        for (int k = 0; k < halves; k++) {
            int half = k % 2;
            Switch(half);
            EXPECT_EQ(Seen()->OutputReady, k + 1);
            for (int f = 0; f < frames; f++) {
                for (int side = 0; side < 2; side++) {
                    std::vector<uint8_t> want = SlotBytes(t, samples[static_cast<size_t>(2 * (k * frames + f) + side)]);
                    ASSERT_EQ(memcmp(Half(side, half) + static_cast<size_t>(f) * bytes, want.data(), want.size()), 0)
                        << "switch " << k << " frame " << f << " side " << side;
                }
            }
        }
        EndLibrary();
        SoundState.Output = SOUND_OUTPUT_SETTINGS{};
    }
}

// The one-bit DSD slot formats start and get zero bytes; a type the table
// does not know fails the start-up, which falls back to another output.
TEST_F(AsioOutput, DsdSlotsGetZerosAndUnknownTypesFallBack)
{
    std::vector<int16_t> samples(4096, 12345);
    std::vector<uint8_t> image = Stereo16Wave(samples, 48000);
    for (long type : {32L, 33L}) {
        SCOPED_TRACE(type);
        ASSERT_EQ(Start(Driver(type), 128, 48000), SOUND_OUTPUT_ASIO);
        int h = CreateSoundHandleFromMemImage(image.data(), image.size(), 1);
        ASSERT_NE(h, -1);
        ASSERT_EQ(PlaySoundHandle(h, SOUND_PLAY_LOOP, 1), 0);
        Switch(1);
        size_t bytes = static_cast<size_t>(128 * FakeAsioSampleBytes(type));
        for (int side = 0; side < 2; side++) {
            std::vector<uint8_t> zero(bytes, 0);
            EXPECT_EQ(memcmp(Half(side, 1), zero.data(), bytes), 0) << side;
        }
        EndLibrary();
        SoundState.Output = SOUND_OUTPUT_SETTINGS{};
    }
    for (long type : {5L, 21L, 39L, 40L, -1L}) {
        SCOPED_TRACE(type);
        int kind = Start(Driver(type), 128, 48000);
        EXPECT_NE(kind, SOUND_OUTPUT_ASIO);
        EXPECT_NE(kind, -1) << "another output starts";
        EXPECT_EQ(Seen()->Released, 1);
        EXPECT_EQ(Seen()->Started, 0);
        EndLibrary();
        SoundState.Output = SOUND_OUTPUT_SETTINGS{};
    }
}

// A refused rate keeps the driver's own, which the output then runs at; a
// rate change from the driver reaches the mixer's format.
TEST_F(AsioOutput, RefusedRateKeepsTheDriversAndChangesFollow)
{
    FAKE_ASIO_SETUP setup = Driver(16, 44100.0);
    setup.RefuseRate = 1;
    ASSERT_EQ(Start(setup, 256, 96000), SOUND_OUTPUT_ASIO);
    EXPECT_DOUBLE_EQ(Seen()->RateAsked, 96000.0);
    EXPECT_EQ(SoundOutput.Asio.Format.Format.nSamplesPerSec, 44100u);
    EXPECT_EQ(SoundState.SelfMixing.Format.nSamplesPerSec, 44100u);
    Seen()->Callbacks->SampleRateDidChange(22050.0);
    EXPECT_EQ(SoundState.SelfMixing.Format.nSamplesPerSec, 22050u);
    EXPECT_EQ(SoundState.SelfMixing.Format.nAvgBytesPerSec, 22050u * 4);
    EXPECT_EQ(Seen()->Callbacks->AsioMessage(1, 0, nullptr, nullptr), 0);
}

// Without any registered driver the output falls back.
TEST_F(AsioOutput, NoDriverFallsBack)
{
    for (const TEST_DRIVER& d : Drivers)
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, (std::wstring(L"Software\\ASIO\\") + d.Key).c_str());
    int kind = Start(Driver(16), 256, 48000);
    EXPECT_NE(kind, SOUND_OUTPUT_ASIO);
    EXPECT_NE(kind, -1);
    EXPECT_EQ(SoundOutput.Asio.DriverCount, 0);
    EXPECT_EQ(Seen()->Created, 0);
}
