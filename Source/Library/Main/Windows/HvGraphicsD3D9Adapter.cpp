// The Direct3D 9 adapter list: the identifiers of every adapter, read once
// from the back-end's Direct3D 9 object (made for the occasion, and released
// again, when the back-end has none), and the queries and the display choice
// by adapter identifier built on it. Owns D3D9_ADAPTER_LIST.
// Calls: HvD3D9Wrap, ../HvGraphicsDisplay; reads the records of HvGraphicsWin.
#include "HvGraphicsD3D9.h"
#include "../HvGraphicsPlatform.h"
#include "Public/HarvoSystem.h"

#include <cstring>

namespace Harvo {

namespace {

const int D3D9_ADAPTER_MAX = 32;

struct D3D9_ADAPTER_LIST {
    int Built;
    int Count;
    D3DADAPTER_IDENTIFIER9 Identifiers[D3D9_ADAPTER_MAX];
    HMONITOR Monitors[D3D9_ADAPTER_MAX];
};

D3D9_ADAPTER_LIST AdapterList = {};

void ReadAdapters()
{
    UINT count = Direct3D9_GetAdapterCount();
    AdapterList.Count = 0;
    for (UINT i = 0; i < count && AdapterList.Count < D3D9_ADAPTER_MAX; i++) {
        D3DADAPTER_IDENTIFIER9& id = AdapterList.Identifiers[AdapterList.Count];
        if (Direct3D9_GetAdapterIdentifier(i, 0, &id) < 0) memset(&id, 0, sizeof(id));
        AdapterList.Monitors[AdapterList.Count] = Direct3D9_GetAdapterMonitor(i);
        AdapterList.Count++;
    }
    AdapterList.Built = 1;
}

// 0 with the list read, also when no Direct3D 9 object could be made for it (then it stays empty);
// -1 when Direct3D 9 cannot be loaded.
int BuildAdapterList()
{
    if (AdapterList.Built) return 0;
    if (Direct3D9_IsCreated()) {
        ReadAdapters();
        return 0;
    }
    int loaded = D3D9DeviceState.Library == nullptr;
    if (loaded && Direct3D9_LoadDLL() < 0) return -1;
    if (Direct3D9_Create() == 0) ReadAdapters();
    Direct3D9_Release();
    if (loaded) Direct3D9_FreeDLL();
    AdapterList.Built = 1;
    return 0;
}

int ValidAdapter(int index)
{
    return BuildAdapterList() == 0 && index >= 0 && index < AdapterList.Count;
}

// The display-table entry that shows the adapter's monitor; the adapter's own index when none does.
int DisplayOfAdapter(int index)
{
    CountDisplays();
    for (int i = 0; i < GraphicsPlatform.DisplayCount && GraphicsPlatform.Displays != nullptr; i++) {
        if (GraphicsPlatform.Displays[i].Monitor == AdapterList.Monitors[index]) return i;
    }
    return index;
}

} // namespace

int Graphics_D3D9_GetAdapterCount()
{
    return BuildAdapterList() < 0 ? -1 : AdapterList.Count;
}

int Graphics_D3D9_GetAdapterDescription(int index, char* buffer)
{
    if (buffer == nullptr || !ValidAdapter(index)) return -1;
    const char* text = AdapterList.Identifiers[index].Description;
    size_t length = strnlen(text, MAX_DEVICE_IDENTIFIER_STRING - 1);
    memcpy(buffer, text, length);
    buffer[length] = 0;
    return 0;
}

const GUID* Graphics_D3D9_GetAdapterIdentifier(int index)
{
    return ValidAdapter(index) ? &AdapterList.Identifiers[index].DeviceIdentifier : nullptr;
}

int Graphics_D3D9_SelectDisplayByDeviceIdentifier(const GUID* identifier)
{
    if (identifier == nullptr || BuildAdapterList() < 0) return -1;
    for (int i = 0; i < AdapterList.Count; i++) {
        if (memcmp(&AdapterList.Identifiers[i].DeviceIdentifier, identifier, sizeof(GUID)) != 0) continue;
        return SelectDisplay(DisplayOfAdapter(i)) < 0 ? -1 : 0;
    }
    return -1;
}

} // namespace Harvo
