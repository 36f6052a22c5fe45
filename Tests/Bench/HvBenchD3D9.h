// Shared by the Direct3D 9 benchmark programs: waiting until the device has
// carried out the commands given so far, so that a timing holds the work.
#pragma once

#include "HvBenchCommon.h"
#include "HvGraphicsD3D9State.h"

namespace HarvoBench {

// Waits (at most 30 seconds) until the device has carried out every command given so far.
inline void WaitForD3D9Device()
{
    IDirect3DQuery9* query = nullptr;
    if (Harvo::Direct3DDevice9_GetDevice()->CreateQuery(D3DQUERYTYPE_EVENT, &query) != D3D_OK) return;
    query->Issue(D3DISSUE_END);
    Clock::time_point start = Clock::now();
    while (query->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE && Seconds(start) < 30.0) {
    }
    query->Release();
}

} // namespace HarvoBench
