// Direct3D 9 shader-constant cache: one private copy of every constant
// register per client (constant set 0 the back-end, 1 filters and masks, 2
// models, 3 the application); among the active sets that use a register the
// highest wins, and only registers whose visible value can change are sent.
// Owns D3D9_SHADER_CONSTANT_CACHE D3D9Constants.
// Calls: HvD3D9Wrap; reads the records of HvGraphicsD3D9.
#include "HvGraphicsD3D9State.h"

#include <cstring>

namespace Harvo {

// Each write lands in the calling set's private copy first, and a per-register winner table then
// decides whether it shows. Values that show are put together in a device copy, one bank per type,
// and ranges are sent from that copy, so one call can carry registers won by different sets.
// Initialize must run first, because it fills in the element sizes that every address calculation
// uses, and it leaves all sets inactive until SetUseMask turns some on. Sets keep their claims as
// register runs, from which SetUseMask rebuilds the winners.
D3D9_SHADER_CONSTANT_CACHE D3D9Constants;

namespace {

// Lies above every set number, so tests for "this set or a lower one" must check for it
// separately. Being a single byte value, it also lets memset clear a whole winner map.
const uint8_t NO_WINNER = 0xFF;

struct TYPE_INFO {
    int Registers;
    int ElementSize;
};

// Indexed by constant type in the same order as the cases of DeviceSend: float, int and bool for
// the vertex stage, then the same for the pixel stage. Sizes are in bytes: 16 for a four-component
// register, 4 for one BOOL.
const TYPE_INFO TypeInfo[D3D9_CONSTANT_TYPE_COUNT] = {{256, 16}, {16, 16}, {16, 4}, {224, 16}, {16, 16}, {16, 4}};

// The type is tested before it indexes TypeInfo. An empty range passes; for type 3, first 220 with
// count 4 just fits the 224 registers, while count 5 is refused.
bool ValidRange(int type, int set, int first, int count)
{
    return type >= 0 && type < D3D9_CONSTANT_TYPE_COUNT && set >= 0 && set < D3D9_CONSTANT_SET_COUNT && first >= 0 &&
           count >= 0 && first + count <= TypeInfo[type].Registers;
}

uint8_t* Values(D3D9_SHADER_CONSTANT_SET& set, int reg)
{
    return set.Values + static_cast<size_t>(reg) * set.ElementSize;
}

// The device method of a type; the bool types take one BOOL (4 bytes) per register.
void DeviceSend(int type, int first, const void* data, int count)
{
    // Both numbers count registers, not bytes or single components.
    UINT f = static_cast<UINT>(first), n = static_cast<UINT>(count);
    switch (type) {
    case 0: Direct3DDevice9_SetVertexShaderConstantF(f, static_cast<const float*>(data), n); break;
    case 1: Direct3DDevice9_SetVertexShaderConstantI(f, static_cast<const int*>(data), n); break;
    case 2: Direct3DDevice9_SetVertexShaderConstantB(f, static_cast<const BOOL*>(data), n); break;
    case 3: Direct3DDevice9_SetPixelShaderConstantF(f, static_cast<const float*>(data), n); break;
    case 4: Direct3DDevice9_SetPixelShaderConstantI(f, static_cast<const int*>(data), n); break;
    default: Direct3DDevice9_SetPixelShaderConstantB(f, static_cast<const BOOL*>(data), n); break;
    }
}

// Each register's winning value gathered into the device copy's range; registers without a winner are zero.
void Gather(D3D9_SHADER_CONSTANT_CACHE& c, int type, int first, int count)
{
    D3D9_SHADER_CONSTANT_SET& device = c.Device[type];
    for (int r = first; r < first + count; r++) {
        uint8_t w = c.Winner[type][r];
        if (w == NO_WINNER) {
            std::memset(Values(device, r), 0, device.ElementSize);
        } else {
            std::memcpy(Values(device, r), Values(c.Sets[type][w], r), device.ElementSize);
        }
    }
}

} // namespace

// Entries left in Runs don't matter afterwards, since every loop over them stops at RunCount.
int Graphics_D3D9_ShaderConstants_ClearRuns(D3D9_SHADER_CONSTANT_SET* set, int registers)
{
    set->RunCount = 0;
    set->RegisterCount = registers;
    return 0;
}

// Adds or removes the range [first, first + count) in a list of half-open runs that stays sorted,
// with a gap between neighbours. Adding 4-7 to [0,4) and [8,12) touches both and yields [0,12);
// removing 4-7 from [0,12) yields [0,4) and [8,12) again.
int Graphics_D3D9_ShaderConstants_UpdateRuns(D3D9_SHADER_CONSTANT_SET* set, int add, int first, int count)
{
    if (count <= 0) return 0;
    int end = first + count;
    // Built aside because removing from the middle of a run turns one entry into two, which would
    // overwrite runs not yet read. Ends need 16 bits, as an end can be 256.
    uint16_t runs[D3D9_CONSTANT_MAX_REGISTERS][2];
    int n = 0;
    bool placed = false;
    for (int i = 0; i < set->RunCount; i++) {
        int a = set->Runs[i][0], b = set->Runs[i][1];
        if (add) {
            // Overlapping or touching runs merge into the new range.
            if (b >= first && a <= end) {
                if (a < first) first = a;
                if (b > end) end = b;
                continue;
            }
            // The first run wholly beyond the range marks its sorted place; by then every earlier
            // run that touches it has been merged in.
            if (!placed && a > end) {
                runs[n][0] = static_cast<uint16_t>(first);
                runs[n++][1] = static_cast<uint16_t>(end);
                placed = true;
            }
            runs[n][0] = static_cast<uint16_t>(a);
            runs[n++][1] = static_cast<uint16_t>(b);
            continue;
        }
        if (a < first) {
            runs[n][0] = static_cast<uint16_t>(a);
            runs[n++][1] = static_cast<uint16_t>(b < first ? b : first);
        }
        if (b > end) {
            runs[n][0] = static_cast<uint16_t>(a > end ? a : end);
            runs[n++][1] = static_cast<uint16_t>(b);
        }
    }
    // No run lay beyond the range, so it goes last; this also covers an empty list.
    if (add && !placed) {
        runs[n][0] = static_cast<uint16_t>(first);
        runs[n++][1] = static_cast<uint16_t>(end);
    }
    std::memcpy(set->Runs, runs, sizeof(runs[0]) * n);
    set->RunCount = n;
    return 0;
}

// Overwrites whatever the map holds, so painting the sets in ascending order leaves the highest
// one on each register.
int Graphics_D3D9_ShaderConstants_PaintRuns(const D3D9_SHADER_CONSTANT_SET* set, uint8_t* map, int number)
{
    for (int i = 0; i < set->RunCount; i++) {
        for (int r = set->Runs[i][0]; r < set->Runs[i][1]; r++) map[r] = static_cast<uint8_t>(number);
    }
    return 0;
}

int Graphics_D3D9_ShaderConstants_Initialize(D3D9_SHADER_CONSTANT_CACHE* cache)
{
    std::memset(cache, 0, sizeof(*cache));
    std::memset(cache->Winner, NO_WINNER, sizeof(cache->Winner));
    for (int t = 0; t < D3D9_CONSTANT_TYPE_COUNT; t++) {
        for (int s = 0; s < D3D9_CONSTANT_SET_COUNT; s++) {
            Graphics_D3D9_ShaderConstants_ClearRuns(&cache->Sets[t][s], TypeInfo[t].Registers);
            cache->Sets[t][s].ElementSize = TypeInfo[t].ElementSize;
        }
        cache->Device[t].RegisterCount = TypeInfo[t].Registers;
        cache->Device[t].ElementSize = TypeInfo[t].ElementSize;
    }
    return 0;
}

// With null values the range is gathered from the current winners, so the winner table must be up
// to date before the call. The caller must pass a valid type and range.
int Graphics_D3D9_ShaderConstants_Send(D3D9_SHADER_CONSTANT_CACHE* cache, int type, int first, const void* values,
                                       int count)
{
    if (!Direct3DDevice9_IsCreated()) return -1;
    D3D9_SHADER_CONSTANT_SET& device = cache->Device[type];
    if (values != nullptr) {
        std::memmove(Values(device, first), values, static_cast<size_t>(count) * device.ElementSize);
    } else {
        Gather(*cache, type, first, count);
    }
    // The device copy is updated even while programmable shaders are off, so SendAll can pass the
    // values on later.
    if (D3D9Backend.UseProgrammableShaders) DeviceSend(type, first, Values(device, first), count);
    return 0;
}

int Graphics_D3D9_ShaderConstants_Set(D3D9_SHADER_CONSTANT_CACHE* cache, int type, int set, int first,
                                      const void* values, int count, int markUsed)
{
    if (!ValidRange(type, set, first, count) || (count > 0 && values == nullptr)) return -1;
    D3D9_SHADER_CONSTANT_SET& s = cache->Sets[type][set];
    // Only claims recorded as runs are seen when SetUseMask rebuilds the winners; a write without
    // markUsed competes through the Used flags and the current winner table alone.
    if (markUsed) Graphics_D3D9_ShaderConstants_UpdateRuns(&s, 1, first, count);
    std::memcpy(Values(s, first), values, static_cast<size_t>(count) * s.ElementSize);
    bool active = cache->Active[set] != 0;
    bool allWon = true;
    for (int r = first; r < first + count; r++) {
        cache->Used[type][set][r] = 1;
        // An inactive set's value is kept and flagged as used, but it neither takes the register
        // nor causes a send.
        if (!active) continue;
        uint8_t& w = cache->Winner[type][r];
        if (w == NO_WINNER || w <= set) {
            w = static_cast<uint8_t>(set);
        } else {
            allWon = false;
        }
    }
    if (!active || count == 0) return 0;
    // If set 3 holds register 10 and set 1 writes 8-11, set 1 wins 8, 9 and 11 only. The null
    // pointer then makes Send gather, so register 10 goes out with set 3's value instead of the
    // one just written.
    Graphics_D3D9_ShaderConstants_Send(cache, type, first, allWon ? values : nullptr, count);
    return 0;
}

// A range reaching past the type's bank (the pixel float clears go to 256, the bank ends at 224) ends the
// claims on the registers it holds. A register a lower set takes over gets that set's value; one no set
// claims keeps its last value on the device. The range is sent only when some register was taken over.
int Graphics_D3D9_ShaderConstants_Reset(D3D9_SHADER_CONSTANT_CACHE* cache, int type, int set, int first, int count)
{
    // Clamped before the range check, which would otherwise refuse the call: for pixel floats,
    // first 32 with count 224 becomes count 192. Subtracting avoids overflow in first + count.
    if (type >= 0 && type < D3D9_CONSTANT_TYPE_COUNT && first >= 0 && first < TypeInfo[type].Registers &&
        count > TypeInfo[type].Registers - first) {
        count = TypeInfo[type].Registers - first;
    }
    if (!ValidRange(type, set, first, count)) return -1;
    Graphics_D3D9_ShaderConstants_UpdateRuns(&cache->Sets[type][set], 0, first, count);
    bool changed = false;
    D3D9_SHADER_CONSTANT_SET& device = cache->Device[type];
    for (int r = first; r < first + count; r++) {
        // Must be cleared before the search below, which starts at this very set and would
        // otherwise find it again.
        cache->Used[type][set][r] = 0;
        uint8_t& w = cache->Winner[type][r];
        // A register won by another set looks the same after this claim ends, so its winner and
        // value stay.
        if (w != set) continue;
        w = NO_WINNER;
        for (int lower = set; lower >= 0; lower--) {
            if (!cache->Used[type][lower][r]) continue;
            w = static_cast<uint8_t>(lower);
            std::memcpy(Values(device, r), Values(cache->Sets[type][lower], r), device.ElementSize);
            changed = true;
            break;
        }
    }
    if (changed && Direct3DDevice9_IsCreated() && D3D9Backend.UseProgrammableShaders) {
        DeviceSend(type, first, Values(device, first), count);
    }
    return 0;
}

// Bit s of the mask activates set s, so mask 5 activates sets 0 and 2. Without a device the mask
// is not recorded and -1 is returned, so the call has to be repeated once a device exists.
int Graphics_D3D9_ShaderConstants_SetUseMask(D3D9_SHADER_CONSTANT_CACHE* cache, int mask)
{
    if (!Direct3DDevice9_IsCreated()) return -1;
    if (cache->UseMask == mask) return 0;
    cache->UseMask = mask;
    for (int s = 0; s < D3D9_CONSTANT_SET_COUNT; s++) cache->Active[s] = (mask >> s) & 1;
    for (int t = 0; t < D3D9_CONSTANT_TYPE_COUNT; t++) {
        uint8_t map[D3D9_CONSTANT_MAX_REGISTERS];
        std::memset(map, NO_WINNER, sizeof(map));
        for (int s = 0; s < D3D9_CONSTANT_SET_COUNT; s++) {
            if (cache->Active[s]) Graphics_D3D9_ShaderConstants_PaintRuns(&cache->Sets[t][s], map, s);
        }
        // Runs of registers that gained a new winner; those left without one keep their device values.
        int registers = TypeInfo[t].Registers;
        uint8_t* old = cache->Winner[t];
        int r = 0;
        // With old winners 0,0,1,1 and new ones 0,2,2,1, only the middle two registers are sent,
        // in one call.
        while (r < registers) {
            if (map[r] == NO_WINNER || map[r] == old[r]) {
                old[r] = map[r];
                r++;
                continue;
            }
            int start = r;
            while (r < registers && map[r] != NO_WINNER && map[r] != old[r]) {
                // The table has to hold the new winners before Gather runs, since Gather reads
                // them from there.
                old[r] = map[r];
                r++;
            }
            Gather(*cache, t, start, r - start);
            DeviceSend(t, start, Values(cache->Device[t], start), r - start);
        }
    }
    return 0;
}

// Sends every bank in full from the device copy without choosing winners again, so registers that
// no set claims go out with the value last held there, or zero if never written.
int Graphics_D3D9_ShaderConstants_SendAll(D3D9_SHADER_CONSTANT_CACHE* cache)
{
    if (!Direct3DDevice9_IsCreated() || !D3D9Backend.UseProgrammableShaders) return 0;
    for (int t = 0; t < D3D9_CONSTANT_TYPE_COUNT; t++) {
        DeviceSend(t, 0, cache->Device[t].Values, TypeInfo[t].Registers);
    }
    return 0;
}

} // namespace Harvo
