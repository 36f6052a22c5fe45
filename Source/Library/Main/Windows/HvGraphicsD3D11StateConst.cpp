// Direct3D 11 shader constants: the constant-buffer records with their
// system-memory copies, the seven built-in records, and the fixed-function
// values (material, lights, fog, matrices, alpha test, factor colour) that
// the state cache writes into them. Owns D3D11_CONSTANT_BUFFER_STATE
// D3D11ConstantBuffers and the fixed-function block of D3D11State.
// Calls: HvD3D11Wrap, HvD3D11WrapContext, HvGraphicsD3D11StateCache,
// HvThreadWin; reads the records of ../HvGraphicsLight, ../HvGraphicsTransform.
#include "HvGraphicsD3D11State.h"
#include "../HvGraphics.h"
#include "../HvLog.h"
#include "../HvMemory.h"
#include "../HvThread.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace Harvo {

// Head, Count and the Next/Previous links change under ListLock. The BuiltIn array is read and
// written here without it; an entry is null until CreateBuiltIn has filled it and again after
// ReleaseBuiltIn.
D3D11_CONSTANT_BUFFER_STATE D3D11ConstantBuffers;

namespace {

// Byte sizes indexed by the D3D11_CB_ values. Each must be a multiple of 16, or
// ConstantBuffer_Create refuses it, and none may exceed the scratch block in ConstantFloats, which
// is as large as the biggest entry, 2592.
const uint32_t BuiltInSizes[D3D11_CB_BUILTIN_COUNT] = {768, 256, 288, 2592, 80, 96, 1280};
// Stride of one light in the common constants, in floats. Six lights take 6 * 28 = 168 floats,
// which is why the material starts at float 168; changing the stride moves everything behind it.
const int LightFloats = 28;
const float MinimumPower = 1e-11f;
const float SpotFactorLimit = 100000.0f;

// Guards the list of records; entered only around list changes, never around a
// device call, so a loader thread waiting for the main thread holds no lock.
LOCK_RECORD& ListLock()
{
    static LOCK_RECORD lock;
    // The initialiser of a function-local static runs once, even when several threads arrive
    // together, so the lock is set up before the first caller can enter it.
    static const int initialised = Thread_InitLock(&lock);
    (void)initialised;
    return lock;
}

float* Floats(int builtIn)
{
    // The address is fetched anew on each call instead of being kept, because it changes when the
    // built-in records are created or released.
    return Graphics_D3D11_ConstantFloats(builtIn);
}

int* Ints(int builtIn)
{
    // The same memory seen as integers, for the slots that hold raw integer bits, such as a
    // light's Type or the alpha test function. Writing those through Floats would store a
    // converted number instead.
    return reinterpret_cast<int*>(Floats(builtIn));
}

int Unchanged()
{
    // While ForceResend is set nothing counts as unchanged, so a setter called with the value it
    // already holds still writes it and marks the block.
    return !D3D11State.Draw.ForceResend;
}

// Common entry of a fixed-function setter: device test, compare, flush.
int Begin(bool same)
{
    // The three results steer the setters: -1 without a device, 0 when there is nothing to do, 1
    // to go on. They return any result of 0 or less as it stands, so an unchanged value reports
    // success.
    if (!D3D11_IsDeviceCreated()) return -1;
    if (same && Unchanged()) return 0;
    // The flush must come before the caller stores its new value; done afterwards, work queued
    // under the old constants would go out with the new ones.
    Graphics_D3D11_StateCache_Flush();
    return 1;
}

// Marks the block for upload. A nonzero settings argument also raises Draw.SettingsChanged;
// setters that change nothing but buffer contents, such as SetLight or SetAlphaTestRef, pass 0.
void Changed(int builtIn, int settings)
{
    Graphics_D3D11_MarkConstantsChanged(builtIn);
    if (settings) D3D11State.Draw.SettingsChanged = 1;
}

void Copy4(float* destination, const float* source)
{
    for (int i = 0; i < 4; i++) destination[i] = source[i];
}

// Row r of the buffer holds column r of the row-vector matrix.
// The first rows of the transposed matrix; true when that changed what the buffer held, so that a matrix
// sent again unchanged (every model draw sends its own) costs no upload.
bool WriteTransposed(float* destination, const float m[4][4], int rows)
{
    // For example, the x translation m[3][0] lands in destination[3], the last float of the first
    // row. With rows = 3 the matrix's fourth column is not written, so it suits matrices whose
    // fourth column is (0, 0, 0, 1).
    bool changed = false;
    for (int r = 0; r < rows; r++) {
        for (int c = 0; c < 4; c++) {
            // Once changed is true the comparison is skipped, but the assignment below still runs
            // for each element, so the copy is always complete.
            changed = changed || destination[r * 4 + c] != m[c][r];
            destination[r * 4 + c] = m[c][r];
        }
    }
    return changed;
}

void TransformPoint(const float m[4][4], const float* p, float* out)
{
    // Takes p as a row vector with w = 1, so the translation row m[3] is added. It writes three
    // floats, which leaves the fourth one of the slot to its other use.
    for (int c = 0; c < 3; c++) out[c] = p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c] + m[3][c];
}

void TransformVector(const float m[4][4], const float* v, float* out)
{
    // Unlike TransformPoint it leaves out m[3]: a direction turns with the view but must not shift
    // with it. The result is not normalised.
    for (int c = 0; c < 3; c++) out[c] = v[0] * m[0][c] + v[1] * m[1][c] + v[2] * m[2][c];
}

// Rewrites just the view-dependent part of a light, floats 4 to 6 and 8 to 10. Floats 7 and 11
// between them hold the squared range and the falloff from WriteLight and survive a change of
// view.
void WriteLightPlacement(int index, const float view[4][4])
{
    const D3D11_LIGHT& l = D3D11State.Fixed.Lights[index];
    float* slot = Floats(D3D11_CB_COMMON) + index * LightFloats;
    TransformPoint(view, l.Position, slot + 4);
    TransformVector(view, l.Direction, slot + 8);
}

// Placed with the graphics core's view matrix: the core may hold a new view that it pushes only at the next
// 3D draw, and the light belongs to that view.
void WriteLight(int index)
{
    const D3D11_LIGHT& l = D3D11State.Fixed.Lights[index];
    float* slot = Floats(D3D11_CB_COMMON) + index * LightFloats;
    reinterpret_cast<int*>(slot)[0] = l.Type;
    WriteLightPlacement(index, TransformState.ViewMatrix.m);
    // Stored squared, so a range of 50 becomes 2500.
    slot[7] = l.Range * l.Range;
    slot[11] = l.Falloff;
    for (int i = 0; i < 3; i++) {
        slot[12 + i] = l.Diffuse[i];
        slot[16 + i] = l.Specular[i];
    }
    // Theta and Phi are full cone angles, hence the halves. With 60 and 120 degrees the cosines
    // are 0.866 and 0.5, and slot 19 gets 1 / 0.366, about 2.73.
    float cosTheta = std::cos(l.Theta / 2.0f);
    float cosPhi = std::cos(l.Phi / 2.0f);
    slot[15] = cosPhi;
    // Equal cone angles would divide by zero. A difference below 1e-7 takes the fixed limit
    // instead, which makes the edge of the cone practically hard.
    slot[19] = std::fabs(cosTheta - cosPhi) < 1e-7f ? SpotFactorLimit : 1.0f / (cosTheta - cosPhi);
    // This is the light's ambient colour before the material is applied. SetLight calls
    // UpdateAmbientTerms afterwards, which replaces it with the product for an enabled light.
    Copy4(slot + 20, l.Ambient);
    slot[24] = l.Attenuation0;
    slot[25] = l.Attenuation1;
    slot[26] = l.Attenuation2;
}

// The record's device buffer of its size; 0 or -1 (logged).
int CreateDeviceBuffer(D3D11_CONSTANT_BUFFER* record, int onWorker)
{
    D3D11_BUFFER_DESC desc = {};
    desc.ByteWidth = record->Size;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
    // A null buffer counts as failure even when the call reports success, so a caller that gets 0
    // can rely on record->Buffer.
    if (D3D11Device_CreateBuffer_ASync(&desc, nullptr, &record->Buffer, onWorker) < 0 || record->Buffer == nullptr) {
        record->Buffer = nullptr;
        Log_AddTextW(L"定数バッファ用の ID3D11Buffer の作成に失敗しました\n");
        return -1;
    }
    return 0;
}

} // namespace

// Before the records exist (no device) writes land in a scratch block and are dropped.
float* Graphics_D3D11_ConstantFloats(int builtIn)
{
    // Sized for the largest built-in block, so an offset valid in any of them stays inside the
    // scratch block too. All blocks share it, so nothing read back from it is meaningful.
    static float scratch[2592 / sizeof(float)];
    D3D11_CONSTANT_BUFFER* record = D3D11ConstantBuffers.BuiltIn[builtIn];
    return record != nullptr ? reinterpret_cast<float*>(record->Data) : scratch;
}

void Graphics_D3D11_MarkConstantsChanged(int builtIn)
{
    // A missing record is ignored, which matches ConstantFloats: a write that went to the scratch
    // block has nothing to upload.
    D3D11_CONSTANT_BUFFER* record = D3D11ConstantBuffers.BuiltIn[builtIn];
    if (record != nullptr) record->Changed = 1;
}

// Returns a zero-filled record that is already on the list, or null after logging the reason. The
// device buffer is created before the list lock is taken, and a failure there frees the record
// while nothing else can see it.
D3D11_CONSTANT_BUFFER* Graphics_D3D11_ConstantBuffer_Create(uint32_t size, int onWorker)
{
    if (size % 16 != 0) {
        Log_AddTextW(L"定数バッファのサイズは１６の倍数である必要があります\n");
        return nullptr;
    }
    // A size past the int range (a negative one from the application) is refused as memory that cannot be had.
    auto* record = size <= uint32_t(INT32_MAX) ? static_cast<D3D11_CONSTANT_BUFFER*>(Memory_AllocZero(
                                                     sizeof(D3D11_CONSTANT_BUFFER) + size, HV_HERE))
                                               : nullptr;
    if (record == nullptr) {
        Log_AddTextW(L"定数バッファ情報を格納するメモリ領域の確保に失敗しました\n");
        return nullptr;
    }
    record->Size = size;
    if (CreateDeviceBuffer(record, onWorker) < 0) {
        Memory_Free(record);
        return nullptr;
    }
    // The system-memory copy follows the record in the same allocation, so the one Memory_Free of
    // the record frees both and Data must never be freed by itself.
    record->Data = reinterpret_cast<uint8_t*>(record + 1);
    // The record is linked in last, when size, buffer and data are complete. Its Previous needs no
    // assignment, since the memory came zeroed and a new head has no predecessor.
    LOCK_RECORD& lock = ListLock();
    Thread_EnterLock(&lock, HV_HERE);
    D3D11_CONSTANT_BUFFER_STATE& list = D3D11ConstantBuffers;
    record->Next = list.Head;
    if (list.Head != nullptr) list.Head->Previous = record;
    list.Head = record;
    list.Count++;
    Thread_LeaveLock(&lock);
    return record;
}

// Takes the record off the list, then releases the buffer and the memory. The record must not be
// null and must be on the list, as its links are followed and Count is lowered without a test.
int Graphics_D3D11_ConstantBuffer_Delete(D3D11_CONSTANT_BUFFER* record)
{
    LOCK_RECORD& lock = ListLock();
    Thread_EnterLock(&lock, HV_HERE);
    // The state cache remembers which buffer each stage slot holds. Entries naming this buffer are
    // cleared before it is released, so the cache keeps no pointer to a dead object.
    ID3D11Buffer** stages[3] = {D3D11State.VSConstants, D3D11State.GSConstants, D3D11State.PSConstants};
    for (ID3D11Buffer** slots : stages) {
        for (int i = 0; i < D3D11_CONSTANT_BUFFER_SLOTS; i++) {
            if (slots[i] == record->Buffer) slots[i] = nullptr;
        }
    }
    D3D11_CONSTANT_BUFFER_STATE& list = D3D11ConstantBuffers;
    if (record->Previous != nullptr) record->Previous->Next = record->Next;
    if (record->Next != nullptr) record->Next->Previous = record->Previous;
    if (list.Head == record) list.Head = record->Next;
    list.Count--;
    Thread_LeaveLock(&lock);
    if (record->Buffer != nullptr) D3D11Buffer_Release(record->Buffer);
    Memory_Free(record);
    return 0;
}

int Graphics_D3D11_ConstantBuffer_RecreateDevice(D3D11_CONSTANT_BUFFER* record)
{
    // A record that still has its buffer is left alone, so this can be called for each record
    // without tracking which ones lost theirs.
    if (record->Buffer != nullptr) return 0;
    if (CreateDeviceBuffer(record, 0) < 0) return -1;
    // A fresh buffer does not hold the old contents, but the system-memory copy does. Without the
    // mark, Upload would skip it and shaders would read undefined values until the next change.
    record->Changed = 1;
    return Graphics_D3D11_ConstantBuffer_Upload(record);
}

// A null record or an unmarked one costs nothing and reports success, so callers need not test
// first. Several setters that touch one block between two uploads are served by a single transfer.
int Graphics_D3D11_ConstantBuffer_Upload(D3D11_CONSTANT_BUFFER* record)
{
    if (record == nullptr || !record->Changed) return 0;
    // The null box means the whole buffer is replaced, so Data must always be complete and not
    // just hold the floats that changed.
    D3D11DeviceContext_UpdateSubresource(record->Buffer, 0, nullptr, record->Data, 0, 0);
    record->Changed = 0;
    return 0;
}

namespace {

// The shared signature of the three stage setters in the state cache. It lets BindRecords do the
// range check and the translation from records to buffers once for all stages.
typedef int (*CONSTANT_STAGE_SETTER)(UINT first, UINT count, ID3D11Buffer* const* buffers);

int BindRecords(uint32_t first, uint32_t count, D3D11_CONSTANT_BUFFER* const* records, CONSTANT_STAGE_SETTER set)
{
    // Slots up to 13 are allowed: first 12 with count 2 gives 14 and passes, first 13 with count 2
    // gives 15 and is refused. The second test keeps count within the local array.
    if (first + count >= 15 || count > static_cast<uint32_t>(D3D11_CONSTANT_BUFFER_SLOTS)) return -1;
    ID3D11Buffer* buffers[D3D11_CONSTANT_BUFFER_SLOTS] = {};
    // A null record is allowed and passes a null buffer for its slot, which unbinds it.
    for (uint32_t i = 0; i < count; i++) buffers[i] = records[i] != nullptr ? records[i]->Buffer : nullptr;
    return set(first, count, buffers);
}

} // namespace

int Graphics_D3D11_ConstantBuffer_SetVS(uint32_t first, uint32_t count, D3D11_CONSTANT_BUFFER* const* records)
{
    return BindRecords(first, count, records, Graphics_D3D11_StateCache_SetVSConstantBuffers);
}

int Graphics_D3D11_ConstantBuffer_SetPS(uint32_t first, uint32_t count, D3D11_CONSTANT_BUFFER* const* records)
{
    return BindRecords(first, count, records, Graphics_D3D11_StateCache_SetPSConstantBuffers);
}

int Graphics_D3D11_ConstantBuffer_SetGS(uint32_t first, uint32_t count, D3D11_CONSTANT_BUFFER* const* records)
{
    return BindRecords(first, count, records, Graphics_D3D11_StateCache_SetGSConstantBuffers);
}

int Graphics_D3D11_ConstantBuffer_CreateBuiltIn()
{
    Log_AddTextW(L"各種シェーダー用定数バッファの作成.... ");
    // A failure partway gives back what was made: if entry 3 fails, entries 0 to 2 are deleted and
    // all entries are null again, so a later call can start afresh.
    for (int i = 0; i < D3D11_CB_BUILTIN_COUNT; i++) {
        D3D11ConstantBuffers.BuiltIn[i] = Graphics_D3D11_ConstantBuffer_Create(BuiltInSizes[i], 0);
        if (D3D11ConstantBuffers.BuiltIn[i] == nullptr) {
            Log_AddTextW(L"失敗\n");
            Graphics_D3D11_ConstantBuffer_ReleaseBuiltIn();
            return -1;
        }
    }
    Log_AddTextW(L"成功\n");
    return 0;
}

int Graphics_D3D11_ConstantBuffer_ReleaseBuiltIn()
{
    // The loop variable is a reference, so the null is written into the array itself. From then on
    // setters write to the scratch block, and a second call finds nothing to delete.
    for (D3D11_CONSTANT_BUFFER*& record : D3D11ConstantBuffers.BuiltIn) {
        if (record != nullptr) Graphics_D3D11_ConstantBuffer_Delete(record);
        record = nullptr;
    }
    return 0;
}

// The graphics core's global ambient colour goes with the material: a colour changed since the last material
// rewrites the block even for the same material.
int Graphics_D3D11_StateCache_SetMaterial(const D3D11_MATERIAL& material)
{
    D3D11_FIXED_FUNCTION& f = D3D11State.Fixed;
    const FLOAT_COLOR& a = LightingState.GlobalAmbient;
    const float global[4] = {a.r, a.g, a.b, a.a};
    // Both comparisons work on raw bytes. Bit patterns that differ while the numbers are equal,
    // such as 0.0 and -0.0, count as a change and merely cause one extra write.
    int begun = Begin(std::memcmp(&material, &f.Material, sizeof(material)) == 0 &&
                      std::memcmp(global, f.GlobalAmbient, sizeof(global)) == 0);
    if (begun <= 0) return begun;
    f.Material = material;
    Copy4(f.GlobalAmbient, global);
    float* c = Floats(D3D11_CB_COMMON);
    Copy4(c + 168, material.Diffuse);
    Copy4(c + 172, material.Specular);
    // Keeps the specular exponent above zero: a Power of 0 or below is stored as 1e-11.
    c[180] = material.Power < MinimumPower ? MinimumPower : material.Power;
    for (int i = 0; i < 3; i++) c[181 + i] = global[i];
    Changed(D3D11_CB_COMMON, 1);
    // The ambient terms are products with the material's ambient and emissive colours, so they
    // must be computed again after f.Material has been replaced.
    return Graphics_D3D11_StateCache_UpdateAmbientTerms();
}

// The colour itself is not written to a buffer; it reaches the shaders through the sum in
// UpdateAmbientTerms. The argument must point to four floats.
int Graphics_D3D11_StateCache_SetAmbientLight(const float* color)
{
    D3D11_FIXED_FUNCTION& f = D3D11State.Fixed;
    int begun = Begin(std::memcmp(color, f.Ambient, sizeof(f.Ambient)) == 0);
    if (begun <= 0) return begun;
    Copy4(f.Ambient, color);
    D3D11State.Draw.SettingsChanged = 1;
    return Graphics_D3D11_StateCache_UpdateAmbientTerms();
}

int Graphics_D3D11_StateCache_SetLight(int index, const D3D11_LIGHT& light)
{
    // Six lights, 0 to 5, fit in front of the material. A higher index would write over the
    // material's floats.
    if (index < 0 || index > 5) return -1;
    D3D11_FIXED_FUNCTION& f = D3D11State.Fixed;
    int begun = Begin(std::memcmp(&light, &f.Lights[index], sizeof(light)) == 0);
    if (begun <= 0) return begun;
    f.Lights[index] = light;
    WriteLight(index);
    Changed(D3D11_CB_COMMON, 0);
    return Graphics_D3D11_StateCache_UpdateAmbientTerms();
}

int Graphics_D3D11_StateCache_SetLightEnable(int index, int enable)
{
    if (index < 0 || index > 5) return -1;
    D3D11_FIXED_FUNCTION& f = D3D11State.Fixed;
    int begun = Begin(f.LightEnable[index] == enable);
    if (begun <= 0) return begun;
    f.LightEnable[index] = enable;
    // Just the value 1 counts as on, here and in UpdateAmbientTerms; any other value is treated as
    // off.
    if (enable == 1) {
        if (f.HighestLight < index) f.HighestLight = index;
    } else if (f.HighestLight == index) {
        // With lights 0, 2 and 5 on, switching off 5 starts at 4, passes 4 and 3, and stops at 2.
        // Switching off light 0 as the highest gives -1, which the next step raises to 0.
        int highest = index - 1;
        while (highest > 0 && f.LightEnable[highest] != 1) highest--;
        // HighestLight is 0 both when light 0 is the highest and when no light is on, so readers
        // must still test LightEnable[0].
        f.HighestLight = highest < 0 ? 0 : highest;
    }
    D3D11State.Draw.SettingsChanged = 1;
    return Graphics_D3D11_StateCache_UpdateAmbientTerms();
}

// Folds the material into the ambient colours on the CPU. It must run after any change to the
// material, the ambient light, a light or its enable flag, and it has no device test of its own.
int Graphics_D3D11_StateCache_UpdateAmbientTerms()
{
    const D3D11_FIXED_FUNCTION& f = D3D11State.Fixed;
    float* c = Floats(D3D11_CB_COMMON);
    for (int i = 0; i <= f.HighestLight && i < 6; i++) {
        // A light that is off keeps whatever its ambient floats held. That is harmless to later
        // use because SetLightEnable comes through here again when the light is switched on.
        if (f.LightEnable[i] != 1) continue;
        for (int k = 0; k < 4; k++) c[i * LightFloats + 20 + k] = f.Lights[i].Ambient[k] * f.Material.Ambient[k];
    }
    // For example, ambient 0.5, material ambient 0.4 and emissive 0.1 give 0.5 * 0.4 + 0.1 = 0.3.
    // The sum is not clamped.
    for (int k = 0; k < 4; k++) c[176 + k] = f.Ambient[k] * f.Material.Ambient[k] + f.Material.Emissive[k];
    Graphics_D3D11_MarkConstantsChanged(D3D11_CB_COMMON);
    return 0;
}

int Graphics_D3D11_StateCache_SetLightingEnable(int flag)
{
    int begun = Begin(D3D11State.Fixed.LightingEnable == flag);
    if (begun <= 0) return begun;
    D3D11State.Fixed.LightingEnable = flag;
    D3D11State.Draw.SettingsChanged = 1;
    return 0;
}

namespace {

int SetVertexBaseFlag(int& cached, int flag, int floatIndex)
{
    int begun = Begin(cached == flag);
    if (begun <= 0) return begun;
    cached = flag;
    // The cache keeps the flag as given while the shader sees 1 or 0, so going from 1 to 2 counts
    // as a change although the float stays 1.
    Floats(D3D11_CB_VERTEX_BASE)[floatIndex] = flag ? 1.0f : 0.0f;
    Changed(D3D11_CB_VERTEX_BASE, 1);
    return 0;
}

// The base vertex shaders of 3D vertices take the fog formula from vertex base float 63: the mode while fog
// is on, else 0 (no fog). The standard 3D shaders choose their fog variant from the same two values.
int SetFogSwitch(int& cached, int value)
{
    int begun = Begin(cached == value);
    if (begun <= 0) return begun;
    // cached refers to FogEnable or FogMode inside D3D11State.Fixed, so it must be assigned before
    // the float is derived from both. A mode set while fog is off is remembered and takes effect
    // when fog is switched on.
    cached = value;
    const D3D11_FIXED_FUNCTION& f = D3D11State.Fixed;
    Floats(D3D11_CB_VERTEX_BASE)[63] = f.FogEnable ? static_cast<float>(f.FogMode) : 0.0f;
    Changed(D3D11_CB_VERTEX_BASE, 1);
    return 0;
}

} // namespace

int Graphics_D3D11_StateCache_SetSpecularEnable(int flag)
{
    return SetVertexBaseFlag(D3D11State.Fixed.SpecularEnable, flag, 62);
}

int Graphics_D3D11_StateCache_SetDiffuseFromVertex(int flag)
{
    return SetVertexBaseFlag(D3D11State.Fixed.DiffuseFromVertex, flag, 60);
}

int Graphics_D3D11_StateCache_SetSpecularFromVertex(int flag)
{
    return SetVertexBaseFlag(D3D11State.Fixed.SpecularFromVertex, flag, 61);
}

int Graphics_D3D11_StateCache_SetOutlineWidth(float width)
{
    float* v = Floats(D3D11_CB_VERTEX_BASE);
    // No separate cached field exists: the buffer's own float 56 is the value compared. Floats 56
    // to 59 are always written together, so testing one is enough.
    int begun = Begin(v[56] == width);
    if (begun <= 0) return begun;
    for (int i = 0; i < 4; i++) v[56 + i] = width;
    Changed(D3D11_CB_VERTEX_BASE, 0);
    return 0;
}

int Graphics_D3D11_StateCache_SetFogEnable(int flag)
{
    return SetFogSwitch(D3D11State.Fixed.FogEnable, flag);
}

int Graphics_D3D11_StateCache_SetShaderSelect(int flag)
{
    D3D11State.ShaderSelect = flag;
    return 0;
}

int Graphics_D3D11_StateCache_SetFogMode(int mode)
{
    return SetFogSwitch(D3D11State.Fixed.FogMode, mode);
}

int Graphics_D3D11_StateCache_SetFogColor(uint32_t color)
{
    D3D11_FIXED_FUNCTION& f = D3D11State.Fixed;
    int begun = Begin(f.FogColor == color);
    if (begun <= 0) return begun;
    f.FogColor = color;
    float* c = Floats(D3D11_CB_COMMON);
    // Red, green and blue come from bits 16 to 23, 8 to 15 and 0 to 7: 0xFF8000 gives 1.0, 0.502
    // and 0. The top byte does not reach the constants, yet it takes part in the comparison above.
    c[188] = ((color >> 16) & 0xFF) / 255.0f;
    c[189] = ((color >> 8) & 0xFF) / 255.0f;
    c[190] = (color & 0xFF) / 255.0f;
    c[191] = 1.0f;
    Changed(D3D11_CB_COMMON, 1);
    return 0;
}

int Graphics_D3D11_StateCache_SetFogDensity(float density)
{
    D3D11_FIXED_FUNCTION& f = D3D11State.Fixed;
    int begun = Begin(f.FogDensity == density);
    if (begun <= 0) return begun;
    f.FogDensity = density;
    D3D11State.Draw.SettingsChanged = 1;
    return Graphics_D3D11_StateCache_UpdateFogConstants();
}

int Graphics_D3D11_StateCache_SetFogStartEnd(float start, float end)
{
    if (!D3D11_IsDeviceCreated()) return -1;
    Graphics_D3D11_StateCache_Flush();
    D3D11_FIXED_FUNCTION& f = D3D11State.Fixed;
    int stored = 0;
    // Start and end are compared separately, and the constants are computed once, after both are
    // stored, so the range never mixes a new start with an old end.
    if (f.FogStart != start || D3D11State.Draw.ForceResend) {
        f.FogStart = start;
        stored = 1;
    }
    if (f.FogEnd != end || D3D11State.Draw.ForceResend) {
        f.FogEnd = end;
        stored = 1;
    }
    D3D11State.Draw.SettingsChanged = 1;
    return stored ? Graphics_D3D11_StateCache_UpdateFogConstants() : 0;
}

// A range of zero length has no slope: the linear factor is then 1 (no fog) everywhere.
int Graphics_D3D11_StateCache_UpdateFogConstants()
{
    const D3D11_FIXED_FUNCTION& f = D3D11State.Fixed;
    float* c = Floats(D3D11_CB_COMMON);
    float range = f.FogEnd - f.FogStart;
    // The two values form the linear factor c[184] + distance * c[185]. Start 100 and end 500 give
    // 1.25 and -0.0025: the factor is 1 at distance 100, 0.5 at 300 and 0 at 500.
    c[184] = range != 0.0f ? f.FogEnd / range : 1.0f;
    c[185] = range != 0.0f ? -1.0f / range : 0.0f;
    c[186] = f.FogDensity;
    c[187] = 2.7182817f;
    Graphics_D3D11_MarkConstantsChanged(D3D11_CB_COMMON);
    return 0;
}

int Graphics_D3D11_StateCache_SetFactorColor(const float* color)
{
    float* p = Floats(D3D11_CB_PIXEL_BASE);
    int begun = Begin(p[0] == color[0] && p[1] == color[1] && p[2] == color[2] && p[3] == color[3]);
    if (begun <= 0) return begun;
    Copy4(p, color);
    Changed(D3D11_CB_PIXEL_BASE, 0);
    return 0;
}

int Graphics_D3D11_StateCache_SetAlphaTestFunc(int function)
{
    int begun = Begin(D3D11State.AlphaTestFunc == function);
    if (begun <= 0) return begun;
    D3D11State.AlphaTestFunc = function;
    Ints(D3D11_CB_PIXEL_BASE)[8] = function;
    Changed(D3D11_CB_PIXEL_BASE, 0);
    return 0;
}

int Graphics_D3D11_StateCache_SetAlphaTestRef(int reference)
{
    int begun = Begin(D3D11State.AlphaTestRef == reference);
    if (begun <= 0) return begun;
    D3D11State.AlphaTestRef = reference;
    // The reference is cached as the integer given and stored as a fraction, so 128 becomes about
    // 0.502. It is not clamped to 0..255.
    Floats(D3D11_CB_PIXEL_BASE)[5] = reference / 255.0f;
    Changed(D3D11_CB_PIXEL_BASE, 0);
    return 0;
}

// Read by the model pixel shaders only, from the first padding float of the pixel base constants.
int Graphics_D3D11_StateCache_SetPremultipliedAlpha(int flag)
{
    float value = flag ? 1.0f : 0.0f;
    int begun = Begin(Floats(D3D11_CB_PIXEL_BASE)[6] == value);
    if (begun <= 0) return begun;
    Floats(D3D11_CB_PIXEL_BASE)[6] = value;
    Changed(D3D11_CB_PIXEL_BASE, 0);
    return 0;
}

int Graphics_D3D11_StateCache_SetPixelConstantFlag(int flag)
{
    if (!D3D11_IsDeviceCreated()) return -1;
    Graphics_D3D11_StateCache_Flush();
    Floats(D3D11_CB_PIXEL_BASE)[4] = flag ? 1.0f : 0.0f;
    Changed(D3D11_CB_PIXEL_BASE, 1);
    return 0;
}

int Graphics_D3D11_StateCache_SetTextureTransform(int enable, const float matrix[4][4])
{
    D3D11_STATE_CACHE& s = D3D11State;
    // The call is skipped just when the transform is off and stays off. The matrix is not
    // compared, so an enabled transform is written on each call.
    int begun = Begin(s.TextureTransformEnable == 0 && enable == 0);
    if (begun <= 0) return begun;
    s.TextureTransformEnable = enable;
    for (int r = 0; r < 4; r++) {
        // matrix is read when enable is 1 and at no other time, so it may be null when switching
        // off. The identity then stored leaves coordinates unchanged.
        for (int c = 0; c < 4; c++) s.TextureMatrix[r][c] = enable == 1 ? matrix[r][c] : (r == c ? 1.0f : 0.0f);
    }
    return Graphics_D3D11_StateCache_UploadTextureTransform();
}

int Graphics_D3D11_StateCache_UploadTextureTransform()
{
    float* v = Floats(D3D11_CB_VERTEX_AUX);
    // Columns 0 and 1 of the row-vector matrix become two rows of four floats, one for each
    // texture coordinate the shader computes. The other two columns are not sent.
    for (int r = 0; r < 4; r++) {
        v[48 + r] = D3D11State.TextureMatrix[r][0];
        v[52 + r] = D3D11State.TextureMatrix[r][1];
    }
    Graphics_D3D11_MarkConstantsChanged(D3D11_CB_VERTEX_AUX);
    return 0;
}

// Has neither a device test nor a flush. Lights are held in view space, so all six are placed
// again, switched on or not; a light enabled later is then already right for this view.
int Graphics_D3D11_StateCache_SetViewMatrix(const float matrix[4][4])
{
    for (int i = 0; i < 6; i++) WriteLightPlacement(i, matrix);
    WriteTransposed(Floats(D3D11_CB_VERTEX_BASE) + 32, matrix, 3);
    Graphics_D3D11_MarkConstantsChanged(D3D11_CB_COMMON);
    Graphics_D3D11_MarkConstantsChanged(D3D11_CB_VERTEX_BASE);
    return 0;
}

int Graphics_D3D11_StateCache_SetWorldMatrix(const float matrix[4][4])
{
    // The vertex base block holds, in floats, the anti-viewport matrix at 0, projection at 16,
    // three rows of view at 32 and three of world at 44, ending at 56 where the outline width
    // begins.
    if (WriteTransposed(Floats(D3D11_CB_VERTEX_BASE) + 44, matrix, 3)) Graphics_D3D11_MarkConstantsChanged(D3D11_CB_VERTEX_BASE);
    return 0;
}

int Graphics_D3D11_StateCache_SetProjectionMatrix(const float matrix[4][4])
{
    if (WriteTransposed(Floats(D3D11_CB_VERTEX_BASE) + 16, matrix, 4)) Graphics_D3D11_MarkConstantsChanged(D3D11_CB_VERTEX_BASE);
    return 0;
}

int Graphics_D3D11_StateCache_SetAntiViewportMatrix(const float matrix[4][4])
{
    if (WriteTransposed(Floats(D3D11_CB_VERTEX_BASE), matrix, 4)) Graphics_D3D11_MarkConstantsChanged(D3D11_CB_VERTEX_BASE);
    return 0;
}

} // namespace Harvo
