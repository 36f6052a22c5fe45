// The system information of the window settings on every back-end (kept
// here, where the program runs on each of them): the DirectX text and the
// video driver name the device that draws.
#include "HvDrawTestSupport.h"

#include "Harvo.h"

#include <string>

using namespace Harvo;

namespace {

class MachineInfo : public HarvoTest::DrawDevice {};

// Each byte as the character of that number (Latin-1).
std::wstring Narrowed(const char* text)
{
    std::wstring wide;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; p++) wide += wchar_t(*p);
    return wide;
}

} // namespace

// Direct3D 11 names itself and its adapter, Direct3D 9 itself and the driver file and description of the
// adapter its device is made on, the software renderer the recorded version without a driver; the narrow form agrees.
TEST_F(MachineInfo, NamesTheDeviceThatDraws)
{
    wchar_t directX[256] = L"?", file[256] = L"?", name[256] = L"?";
    ASSERT_EQ(GetMachineInfoW(nullptr, directX, nullptr, nullptr, nullptr, nullptr, file, name, nullptr, nullptr), 0);
    std::wstring wantDirectX = L"DirectX 7.0", wantFile, wantName;
    if (HarvoTest::TestBackend == HarvoTest::BACKEND_D3D11) {
        const D3D11_DEVICE_STATE& s = D3D11DeviceState;
        ASSERT_GE(s.AdapterIndex, 0);
        wantDirectX = L"DirectX 11";
        wantName = s.Adapters[s.AdapterIndex].Desc.Description;
    } else if (HarvoTest::IsD3D9Backend(HarvoTest::TestBackend)) {
        D3DADAPTER_IDENTIFIER9 id = {};
        ASSERT_EQ(Direct3D9_GetAdapterIdentifier(Direct3D9_GetDeviceAdapter(), 0, &id), S_OK);
        wantDirectX = L"DirectX 9";
        wantFile = Narrowed(id.Driver);
        wantName = Narrowed(id.Description);
    }
    EXPECT_EQ(directX, wantDirectX);
    EXPECT_EQ(file, wantFile);
    EXPECT_EQ(name, wantName);
    if (HarvoTest::TestBackend != HarvoTest::BACKEND_SOFT) {
        EXPECT_FALSE(wantName.empty());
    }
    char narrowDirectX[256] = "?", narrowName[256] = "?";
    ASSERT_EQ(GetMachineInfo(nullptr, narrowDirectX, nullptr, nullptr, nullptr, nullptr, nullptr, narrowName, nullptr,
                             nullptr),
              0);
    EXPECT_EQ(Narrowed(narrowDirectX), wantDirectX);
    EXPECT_EQ(Narrowed(narrowName), wantName);
}
