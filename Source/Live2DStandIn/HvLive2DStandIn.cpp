// Stand-in core: revives the library's own moc layout (HvLive2DMoc.h) in
// place, lays a model out in a caller's block and evaluates it: vertex
// offsets and opacities keyed piecewise linearly over one parameter each,
// times the opacities of the part chain. It allocates nothing, so it needs
// no runtime of its own; the tests and the demo load it as a DLL.
#include "HvLive2DStandIn.h"

#include "HvLive2DMoc.h"

#include <cstring>

using namespace HvLive2DMoc;

namespace {

const unsigned int STANDIN_VERSION = 0x01000000;
// Bits of a drawable's DynamicFlags entry, combined by OR. The first update of a visible drawable
// sets all six, 1 + 2 + 4 + 8 + 16 + 32 = 63; a hidden one gets 62.
const uint8_t FLAG_VISIBLE = 1;
const uint8_t FLAG_VISIBILITY_CHANGED = 2;
const uint8_t FLAG_OPACITY_CHANGED = 4;
const uint8_t FLAG_DRAW_ORDER_CHANGED = 8;
const uint8_t FLAG_RENDER_ORDER_CHANGED = 16;
const uint8_t FLAG_POSITIONS_CHANGED = 32;
// A model instance must stay addressable by the 32-bit size the entry points pass.
const uint64_t MAX_MODEL_BYTES = 0x7FFFFFFF;

// Sits at the start of the caller's block, with its arrays behind it in the same block. The
// members are absolute pointers into that block and into the moc, so neither may be moved or
// released while the model is in use.
struct STANDIN_MODEL {
    const MOC_HEADER* Moc;
    int ParameterCount;
    int PartCount;
    int DrawableCount;
    // 0 until the first csmUpdateModel has finished; while it is 0, every change flag is raised
    // because there is no earlier result to compare with.
    int Updated;
    const char** ParameterIds;
    float* Minimum;
    float* Maximum;
    float* Default;
    // Writable by the caller through csmGetParameterValues; csmUpdateModel clamps the entries in
    // place before it uses them.
    float* Values;
    const char** PartIds;
    float* PartOpacities;
    int* PartParents;
    const char** DrawableIds;
    uint8_t* ConstantFlags;
    uint8_t* DynamicFlags;
    int* TextureIndices;
    int* DrawOrders;
    int* RenderOrders;
    // Holds the moc's own opacity after initialization and the fully multiplied result after each
    // update.
    float* Opacities;
    int* MaskCounts;
    const int** Masks;
    int* VertexCounts;
    // One pointer per drawable into PositionStore. The pointers stay fixed after initialization;
    // only the vertices behind them are rewritten.
    csmVector2** Positions;
    const csmVector2** Uvs;
    int* IndexCounts;
    const uint16_t** Indices;
    // The vertices of all drawables back to back, in drawable order.
    csmVector2* PositionStore;
};

// One handler for the whole module, not one per model; null until csmSetLogFunction stores one.
csmLogFunction LogFunction;

const uint8_t* Bytes(const MOC_HEADER* moc)
{
    return reinterpret_cast<const uint8_t*>(moc);
}

// Turns a block offset into a typed pointer without any check, so the offset must have passed
// Inside before the result is read.
template <typename T>
const T* At(const MOC_HEADER* moc, uint32_t offset)
{
    return reinterpret_cast<const T*>(Bytes(moc) + offset);
}

// True when bytes at offset lie inside the block and the offset is aligned.
bool Inside(uint32_t offset, uint64_t bytes, uint32_t alignment, uint32_t size)
{
    // The order matters: size - offset is unsigned and would wrap around if offset were larger
    // than size. With size 100, offset 96 and 8 bytes, the last test compares 8 <= 4 and fails,
    // whereas offset + bytes in 32 bits could overflow for large values.
    return offset % alignment == 0 && offset <= size && bytes <= size - offset;
}

// Ids are later handed out as plain C strings pointing into the moc, so a terminator has to exist
// within the fixed field.
bool IdTerminated(const char* id)
{
    return std::memchr(id, 0, MOC_ID_BYTES) != nullptr;
}

bool Finite(float value)
{
    // NaN fails the comparison with itself, and infinities fail the bounds. The limit lies a
    // little below the largest float, so values beyond 3.0e38 are refused too.
    return value == value && value <= 3.0e38f && value >= -3.0e38f;
}

bool ValidParameters(const MOC_HEADER* moc)
{
    const MOC_PARAMETER* parameters = At<MOC_PARAMETER>(moc, moc->ParameterOffset);
    for (uint32_t i = 0; i < moc->ParameterCount; i++) {
        const MOC_PARAMETER& parameter = parameters[i];
        if (!IdTerminated(parameter.Id) || !Finite(parameter.Minimum) || !Finite(parameter.Maximum)) return false;
        // Written as a negated range test so that a NaN default fails as well. It also refuses a
        // minimum above the maximum, while an equal minimum and maximum pass.
        if (!(parameter.Minimum <= parameter.Default && parameter.Default <= parameter.Maximum)) return false;
    }
    return true;
}

// Parents in range and no cycle: every chain reaches a root within PartCount steps.
bool ValidParts(const MOC_HEADER* moc)
{
    const MOC_PART* parts = At<MOC_PART>(moc, moc->PartOffset);
    int32_t count = static_cast<int32_t>(moc->PartCount);
    // All parents are range-checked here before the second loop uses any of them as an index.
    for (int32_t i = 0; i < count; i++) {
        if (!IdTerminated(parts[i].Id) || !Finite(parts[i].Opacity)) return false;
        if (parts[i].Parent < -1 || parts[i].Parent >= count) return false;
    }
    // Walks up from each part. With two parts that name each other as parent, the walk from part 0
    // goes 0, 1, 0 and is refused at step 2; a chain 0, 1, root ends after two steps and passes.
    // PartChainOpacity relies on this to terminate.
    for (int32_t i = 0; i < count; i++) {
        int32_t at = i;
        for (int32_t steps = 0; at != -1; steps++) {
            if (steps >= count) return false;
            at = parts[at].Parent;
        }
    }
    return true;
}

// Called last by ValidDrawable, after VertexCount has been bounded, so the stride and its product
// with KeyCount stay far below the 64-bit limit.
bool ValidKeys(const MOC_HEADER* moc, const MOC_DRAWABLE& drawable)
{
    // No key parameter and no keys must go together: EvaluateKeys looks only at KeyCount before it
    // indexes the parameter values.
    if (drawable.KeyParameter == -1) return drawable.KeyCount == 0;
    if (drawable.KeyParameter < 0 || uint32_t(drawable.KeyParameter) >= moc->ParameterCount) return false;
    if (drawable.KeyCount == 0 || drawable.KeyCount > MOC_MAX_ENTRIES) return false;
    uint64_t stride = KeyStride(drawable.VertexCount);
    if (!Inside(drawable.KeyOffset, stride * drawable.KeyCount, 4, moc->Size)) return false;
    float previous = 0;
    for (uint32_t k = 0; k < drawable.KeyCount; k++) {
        const MOC_KEY* key = reinterpret_cast<const MOC_KEY*>(Bytes(moc) + drawable.KeyOffset + stride * k);
        // Key values must rise strictly. EvaluateKeys divides by the difference of two
        // neighbouring values, so equal keys would divide by zero, and its search stops at the
        // first key above the value. The first key has no predecessor to compare with.
        if (!Finite(key->Value) || !Finite(key->Opacity) || (k > 0 && !(key->Value > previous))) return false;
        previous = key->Value;
    }
    return true;
}

// Needs the drawable table itself to have been bounds-checked, and the parameter and part counts
// to be settled, because the record refers to both.
bool ValidDrawable(const MOC_HEADER* moc, uint32_t number)
{
    const MOC_DRAWABLE& drawable = At<MOC_DRAWABLE>(moc, moc->DrawableOffset)[number];
    uint32_t size = moc->Size;
    if (!IdTerminated(drawable.Id) || !Finite(drawable.Opacity) || drawable.Texture < 0) return false;
    if (drawable.Part < -1 || (drawable.Part >= 0 && uint32_t(drawable.Part) >= moc->PartCount)) return false;
    uint32_t vertices = drawable.VertexCount;
    // Bounding the counts comes before the byte sizes are formed from them. A drawable may have
    // the full 65536 vertices, since the highest 16-bit index is 65535.
    if (vertices > MOC_MAX_VERTICES || drawable.IndexCount > MOC_MAX_INDICES) return false;
    if (drawable.MaskCount > moc->DrawableCount) return false;
    if (!Inside(drawable.PositionOffset, uint64_t(vertices) * 8, 4, size)) return false;
    if (!Inside(drawable.UvOffset, uint64_t(vertices) * 8, 4, size)) return false;
    if (!Inside(drawable.IndexOffset, uint64_t(drawable.IndexCount) * 2, 2, size)) return false;
    if (!Inside(drawable.MaskOffset, uint64_t(drawable.MaskCount) * 4, 4, size)) return false;
    const uint16_t* indices = At<uint16_t>(moc, drawable.IndexOffset);
    for (uint32_t i = 0; i < drawable.IndexCount; i++) {
        // A drawable with no vertices can therefore have no indices either.
        if (indices[i] >= vertices) return false;
    }
    const int32_t* masks = At<int32_t>(moc, drawable.MaskOffset);
    for (uint32_t i = 0; i < drawable.MaskCount; i++) {
        // A mask must name an existing drawable other than this one.
        if (masks[i] < 0 || uint32_t(masks[i]) >= moc->DrawableCount || uint32_t(masks[i]) == number) return false;
    }
    return ValidKeys(moc, drawable);
}

// Bump allocation of a model's arrays; with a null base it only counts.
struct LAYOUT_CURSOR {
    // Null while only measuring; otherwise the start of the model block, so Used counts from the
    // record and not from the first array.
    uint8_t* Base;
    uint64_t Used;
};

template <typename T>
T* Take(LAYOUT_CURSOR* cursor, uint64_t count)
{
    // Rounds up to a multiple of 8, enough for the pointers, floats and ints stored here: 13
    // becomes (13 + 7) & ~7 = 16, and 16 stays 16. The address is aligned too because the block
    // itself starts on a 16-byte boundary.
    cursor->Used = (cursor->Used + 7) & ~uint64_t(7);
    T* result = cursor->Base != nullptr ? reinterpret_cast<T*>(cursor->Base + cursor->Used) : nullptr;
    cursor->Used += count * sizeof(T);
    return result;
}

// Lays the model's arrays out after its record; returns the bytes needed.
uint64_t LayoutModel(const MOC_HEADER* moc, STANDIN_MODEL* model, uint8_t* base)
{
    STANDIN_MODEL scratch;
    // When measuring there is no record to fill, so the null pointers that Take returns go into a
    // throwaway one.
    STANDIN_MODEL* m = model != nullptr ? model : &scratch;
    LAYOUT_CURSOR cursor = {base, sizeof(STANDIN_MODEL)};
    uint64_t parameters = moc->ParameterCount, parts = moc->PartCount, drawables = moc->DrawableCount;
    uint64_t vertices = 0;
    const MOC_DRAWABLE* records = At<MOC_DRAWABLE>(moc, moc->DrawableOffset);
    // Summed in 64 bits: 65536 drawables of 65536 vertices give 2^32, which a 32-bit sum would
    // turn into 0.
    for (uint64_t i = 0; i < drawables; i++) vertices += records[i].VertexCount;
    m->ParameterIds = Take<const char*>(&cursor, parameters);
    m->Minimum = Take<float>(&cursor, parameters);
    m->Maximum = Take<float>(&cursor, parameters);
    m->Default = Take<float>(&cursor, parameters);
    m->Values = Take<float>(&cursor, parameters);
    m->PartIds = Take<const char*>(&cursor, parts);
    m->PartOpacities = Take<float>(&cursor, parts);
    m->PartParents = Take<int>(&cursor, parts);
    m->DrawableIds = Take<const char*>(&cursor, drawables);
    m->ConstantFlags = Take<uint8_t>(&cursor, drawables);
    m->DynamicFlags = Take<uint8_t>(&cursor, drawables);
    m->TextureIndices = Take<int>(&cursor, drawables);
    m->DrawOrders = Take<int>(&cursor, drawables);
    m->RenderOrders = Take<int>(&cursor, drawables);
    m->Opacities = Take<float>(&cursor, drawables);
    m->MaskCounts = Take<int>(&cursor, drawables);
    m->Masks = Take<const int*>(&cursor, drawables);
    m->VertexCounts = Take<int>(&cursor, drawables);
    m->Positions = Take<csmVector2*>(&cursor, drawables);
    m->Uvs = Take<const csmVector2*>(&cursor, drawables);
    m->IndexCounts = Take<int>(&cursor, drawables);
    m->Indices = Take<const uint16_t*>(&cursor, drawables);
    m->PositionStore = Take<csmVector2>(&cursor, vertices);
    return cursor.Used;
}

// The checks build on one another: the size before any header field is read, the counts before
// byte sizes are formed, the tables before their records are visited. Reordering them would read
// memory that has not been checked yet.
bool ValidMoc(const MOC_HEADER* moc, unsigned int size)
{
    if (size < sizeof(MOC_HEADER) || moc->Magic != MOC_MAGIC || moc->Version != MOC_VERSION) return false;
    // The block may be smaller than the caller's buffer. From here on everything is measured
    // against the block's own Size, not the buffer's.
    if (moc->Size < sizeof(MOC_HEADER) || moc->Size > size) return false;
    if (moc->ParameterCount > MOC_MAX_ENTRIES || moc->PartCount > MOC_MAX_ENTRIES ||
        moc->DrawableCount > MOC_MAX_ENTRIES) {
        return false;
    }
    if (!Inside(moc->ParameterOffset, uint64_t(moc->ParameterCount) * sizeof(MOC_PARAMETER), 4, moc->Size) ||
        !Inside(moc->PartOffset, uint64_t(moc->PartCount) * sizeof(MOC_PART), 4, moc->Size) ||
        !Inside(moc->DrawableOffset, uint64_t(moc->DrawableCount) * sizeof(MOC_DRAWABLE), 4, moc->Size)) {
        return false;
    }
    // The negated comparison refuses zero, negative numbers and NaN in one test.
    if (!(moc->PixelsPerUnit > 0) || !Finite(moc->PixelsPerUnit) || !Finite(moc->CanvasWidth) ||
        !Finite(moc->CanvasHeight) || !Finite(moc->OriginX) || !Finite(moc->OriginY)) {
        return false;
    }
    if (!ValidParameters(moc) || !ValidParts(moc)) return false;
    for (uint32_t i = 0; i < moc->DrawableCount; i++) {
        if (!ValidDrawable(moc, i)) return false;
    }
    // Comes last because it reads the vertex count of each drawable record. Drawables may share
    // position data in the moc while each gets its own copy in the model, so a small moc can still
    // ask for a very large model.
    return LayoutModel(moc, nullptr, nullptr) <= MAX_MODEL_BYTES;
}

// Render order = rank of the draw order, ties by drawable number.
void RankDrawOrders(STANDIN_MODEL* model)
{
    // Counts, for each drawable, how many come before it. Draw orders 5, 3, 5 give ranks 1, 0, 2:
    // the drawable number breaks the tie, so the ranks are distinct and run from 0 to
    // DrawableCount - 1. The work grows with the square of the drawable count, and it is done
    // once, at initialization.
    for (int i = 0; i < model->DrawableCount; i++) {
        int rank = 0;
        for (int j = 0; j < model->DrawableCount; j++) {
            int a = model->DrawOrders[j], b = model->DrawOrders[i];
            if (a < b || (a == b && j < i)) rank++;
        }
        model->RenderOrders[i] = rank;
    }
}

// Expects the counts to be set and LayoutModel to have placed the arrays. Ids, masks, texture
// coordinates and indices stay in the moc and are only pointed to; values that an update or the
// caller changes are copied.
void FillModel(const MOC_HEADER* moc, STANDIN_MODEL* model)
{
    const MOC_PARAMETER* parameters = At<MOC_PARAMETER>(moc, moc->ParameterOffset);
    for (int i = 0; i < model->ParameterCount; i++) {
        model->ParameterIds[i] = parameters[i].Id;
        model->Minimum[i] = parameters[i].Minimum;
        model->Maximum[i] = parameters[i].Maximum;
        model->Default[i] = parameters[i].Default;
        model->Values[i] = parameters[i].Default;
    }
    const MOC_PART* parts = At<MOC_PART>(moc, moc->PartOffset);
    for (int i = 0; i < model->PartCount; i++) {
        model->PartIds[i] = parts[i].Id;
        model->PartOpacities[i] = parts[i].Opacity;
        model->PartParents[i] = parts[i].Parent;
    }
    const MOC_DRAWABLE* drawables = At<MOC_DRAWABLE>(moc, moc->DrawableOffset);
    csmVector2* store = model->PositionStore;
    for (int i = 0; i < model->DrawableCount; i++) {
        const MOC_DRAWABLE& drawable = drawables[i];
        model->DrawableIds[i] = drawable.Id;
        // Keeps the low byte of the 32-bit field, which holds all four constant flags.
        model->ConstantFlags[i] = static_cast<uint8_t>(drawable.ConstantFlags);
        model->DynamicFlags[i] = 0;
        model->TextureIndices[i] = drawable.Texture;
        model->DrawOrders[i] = drawable.DrawOrder;
        model->Opacities[i] = drawable.Opacity;
        model->MaskCounts[i] = static_cast<int>(drawable.MaskCount);
        model->Masks[i] = At<int>(moc, drawable.MaskOffset);
        model->VertexCounts[i] = static_cast<int>(drawable.VertexCount);
        // Each drawable gets the next VertexCount entries of the store. LayoutModel sized it with
        // the same sum, so the last slice ends exactly at its end.
        model->Positions[i] = store;
        // The copy gives the model its base pose even before the first update.
        std::memcpy(store, At<csmVector2>(moc, drawable.PositionOffset), drawable.VertexCount * sizeof(csmVector2));
        store += drawable.VertexCount;
        model->Uvs[i] = At<csmVector2>(moc, drawable.UvOffset);
        model->IndexCounts[i] = static_cast<int>(drawable.IndexCount);
        model->Indices[i] = At<uint16_t>(moc, drawable.IndexOffset);
    }
    RankDrawOrders(model);
}

// Keys cannot be indexed as an array of MOC_KEY because each is followed by its vertex offsets.
// With 3 vertices the stride is 8 + 3 * 8 = 32 bytes, so key 2 starts 64 bytes after KeyOffset.
const MOC_KEY* KeyAt(const MOC_HEADER* moc, const MOC_DRAWABLE& drawable, uint32_t k)
{
    return reinterpret_cast<const MOC_KEY*>(Bytes(moc) + drawable.KeyOffset + KeyStride(drawable.VertexCount) * k);
}

// The X and Y offsets start directly behind the key record, as alternating floats.
const float* KeyOffsets(const MOC_KEY* key)
{
    return reinterpret_cast<const float*>(key + 1);
}

// Positions and key opacity of one drawable at the current parameter value.
float EvaluateKeys(const STANDIN_MODEL* model, const MOC_DRAWABLE& drawable, csmVector2* positions)
{
    const MOC_HEADER* moc = model->Moc;
    const csmVector2* base = At<csmVector2>(moc, drawable.PositionOffset);
    // Starts again from the base pose each time; adding to the previous result would let the
    // offsets pile up from update to update.
    std::memcpy(positions, base, drawable.VertexCount * sizeof(csmVector2));
    // Must come before the parameter is read, since KeyParameter is -1 for a drawable without
    // keys.
    if (drawable.KeyCount == 0) return 1.0f;
    float value = model->Values[drawable.KeyParameter];
    // Finds the last key whose value is not above the parameter's, or key 0 when the parameter
    // lies before all keys. With keys at 0, 10 and 30 and a value of 15, low ends at 1.
    uint32_t low = 0;
    while (low + 1 < drawable.KeyCount && KeyAt(moc, drawable, low + 1)->Value <= value) low++;
    const MOC_KEY* a = KeyAt(moc, drawable, low);
    // At the last key both ends are the same key, so the pose is held beyond it.
    const MOC_KEY* b = low + 1 < drawable.KeyCount ? KeyAt(moc, drawable, low + 1) : a;
    // The fraction between the two keys: (15 - 10) / (30 - 10) = 0.25, so an offset going from 4
    // to 8 becomes 5. It is 0 before the first key, exactly on a key and past the last one, which
    // also keeps the division away from a == b.
    float t = b != a && value > a->Value ? (value - a->Value) / (b->Value - a->Value) : 0.0f;
    const float* from = KeyOffsets(a);
    const float* to = KeyOffsets(b);
    for (uint32_t v = 0; v < drawable.VertexCount; v++) {
        positions[v].X += from[v * 2] + (to[v * 2] - from[v * 2]) * t;
        positions[v].Y += from[v * 2 + 1] + (to[v * 2 + 1] - from[v * 2 + 1]) * t;
    }
    return a->Opacity + (b->Opacity - a->Opacity) * t;
}

// Multiplies from the given part up to its root: a part at 0.5 under a root at 0.8 gives 0.4. Part
// -1 skips the loop and gives 1. It reads the model's opacities, so the caller's changes count.
float PartChainOpacity(const STANDIN_MODEL* model, int part)
{
    float opacity = 1.0f;
    for (; part >= 0; part = model->PartParents[part]) opacity *= model->PartOpacities[part];
    return opacity;
}

// The two overloads keep the constness of the caller's pointer, so the read-only entry points
// cannot change the model by accident. Null passes through as null.
const STANDIN_MODEL* Model(const void* model)
{
    return static_cast<const STANDIN_MODEL*>(model);
}

STANDIN_MODEL* Model(void* model)
{
    return static_cast<STANDIN_MODEL*>(model);
}

} // namespace

extern "C" {

unsigned int csmGetVersion()
{
    return STANDIN_VERSION;
}

unsigned int csmGetLatestMocVersion()
{
    return MOC_VERSION;
}

// The moc's version, or 0 when the bytes are no moc of this core.
unsigned int csmGetMocVersion(const void* address, unsigned int size)
{
    const MOC_HEADER* moc = static_cast<const MOC_HEADER*>(address);
    if (moc == nullptr || size < sizeof(MOC_HEADER) || moc->Magic != MOC_MAGIC) return 0;
    return moc->Version;
}

csmLogFunction csmGetLogFunction()
{
    return LogFunction;
}

void csmSetLogFunction(csmLogFunction handler)
{
    LogFunction = handler;
}

// Only checks the block and returns the same address, writing nothing to it. The other entry
// points that take a moc do not repeat these checks, so they need a block that was accepted here.
void* csmReviveMocInPlace(void* address, unsigned int size)
{
    // Inside tests alignment relative to the block's start, which says something about real
    // addresses only when the block itself is aligned.
    if (address == nullptr || reinterpret_cast<uintptr_t>(address) % 64 != 0) return nullptr;
    return ValidMoc(static_cast<const MOC_HEADER*>(address), size) ? address : nullptr;
}

// The result covers the record and all its arrays. The narrowing loses nothing for a revived moc,
// because ValidMoc caps the size at MAX_MODEL_BYTES.
unsigned int csmGetSizeofModel(const void* moc)
{
    if (moc == nullptr) return 0;
    return static_cast<unsigned int>(LayoutModel(static_cast<const MOC_HEADER*>(moc), nullptr, nullptr));
}

// Builds the model in the caller's memory and returns that same address; null means a null
// argument, a block not aligned to 16 bytes or one that is too small. The caller keeps ownership
// of both blocks.
void* csmInitializeModelInPlace(const void* moc, void* address, unsigned int size)
{
    if (moc == nullptr || address == nullptr || reinterpret_cast<uintptr_t>(address) % 16 != 0) return nullptr;
    const MOC_HEADER* header = static_cast<const MOC_HEADER*>(moc);
    if (size < LayoutModel(header, nullptr, nullptr)) return nullptr;
    STANDIN_MODEL* model = static_cast<STANDIN_MODEL*>(address);
    // Leaves Updated at 0, whatever the memory held before. It has to precede LayoutModel, which
    // stores the array pointers in this record.
    std::memset(model, 0, sizeof(STANDIN_MODEL));
    model->Moc = header;
    model->ParameterCount = static_cast<int>(header->ParameterCount);
    model->PartCount = static_cast<int>(header->PartCount);
    model->DrawableCount = static_cast<int>(header->DrawableCount);
    LayoutModel(header, model, static_cast<uint8_t*>(address));
    FillModel(header, model);
    return model;
}

// Positions = base + keyed offsets; opacity = own x key x part chain. Values
// outside a parameter's range are taken at its nearest bound.
void csmUpdateModel(void* address)
{
    STANDIN_MODEL* model = Model(address);
    if (model == nullptr) return;
    // Clamping runs for all parameters before any drawable is evaluated, and the caller sees the
    // clamped values afterwards: with a range of -30 to 30, 45 becomes 30.
    for (int i = 0; i < model->ParameterCount; i++) {
        float& value = model->Values[i];
        // The negated test also catches NaN, which fails every comparison, and replaces it with
        // the minimum.
        if (!(value >= model->Minimum[i])) value = model->Minimum[i];
        if (value > model->Maximum[i]) value = model->Maximum[i];
    }
    const MOC_DRAWABLE* drawables = At<MOC_DRAWABLE>(model->Moc, model->Moc->DrawableOffset);
    for (int i = 0; i < model->DrawableCount; i++) {
        float keyed = EvaluateKeys(model, drawables[i], model->Positions[i]);
        // Uses the moc's own opacity and not model->Opacities, which holds the previous result and
        // would be multiplied in again on each update.
        float opacity = drawables[i].Opacity * keyed * PartChainOpacity(model, drawables[i].Part);
        uint8_t visible = opacity > 0 ? FLAG_VISIBLE : 0;
        uint8_t flags = visible | FLAG_POSITIONS_CHANGED;
        // Compares with the visible bit and the opacity left by the previous update, so both must
        // be read before they are overwritten below.
        if (!model->Updated || visible != (model->DynamicFlags[i] & FLAG_VISIBLE)) flags |= FLAG_VISIBILITY_CHANGED;
        if (!model->Updated || opacity != model->Opacities[i]) flags |= FLAG_OPACITY_CHANGED;
        if (!model->Updated) flags |= FLAG_DRAW_ORDER_CHANGED | FLAG_RENDER_ORDER_CHANGED;
        // Replaces the whole byte, so change bits of an earlier update do not linger even if the
        // caller did not reset them.
        model->DynamicFlags[i] = flags;
        model->Opacities[i] = opacity;
    }
    // Set after the loop, so that all drawables of the first update count as changed.
    model->Updated = 1;
}

// The visible bit has to survive: it is the state itself, and the next csmUpdateModel compares
// against it. Clearing it would report a visibility change for every drawable that is still
// visible.
void csmResetDrawableDynamicFlags(void* address)
{
    STANDIN_MODEL* model = Model(address);
    if (model == nullptr) return;
    for (int i = 0; i < model->DrawableCount; i++) model->DynamicFlags[i] &= FLAG_VISIBLE | FLAG_POSITIONS_CHANGED;
}

// Each output is optional and skipped when null; for a null model none of them is written.
void csmReadCanvasInfo(const void* address, csmVector2* size, csmVector2* origin, float* pixelsPerUnit)
{
    const STANDIN_MODEL* model = Model(address);
    if (model == nullptr) return;
    if (size != nullptr) *size = {model->Moc->CanvasWidth, model->Moc->CanvasHeight};
    if (origin != nullptr) *origin = {model->Moc->OriginX, model->Moc->OriginY};
    if (pixelsPerUnit != nullptr) *pixelsPerUnit = model->Moc->PixelsPerUnit;
}

// For a null model the count getters answer -1 and the array getters null, so a caller can tell
// that from a model with 0 entries.
int csmGetParameterCount(const void* model)
{
    return model != nullptr ? Model(model)->ParameterCount : -1;
}

const char** csmGetParameterIds(const void* model)
{
    return model != nullptr ? Model(model)->ParameterIds : nullptr;
}

const float* csmGetParameterMinimumValues(const void* model)
{
    return model != nullptr ? Model(model)->Minimum : nullptr;
}

const float* csmGetParameterMaximumValues(const void* model)
{
    return model != nullptr ? Model(model)->Maximum : nullptr;
}

const float* csmGetParameterDefaultValues(const void* model)
{
    return model != nullptr ? Model(model)->Default : nullptr;
}

// The caller writes here to pose the model. Nothing moves until the next csmUpdateModel, which
// clamps the entries and evaluates the drawables.
float* csmGetParameterValues(void* model)
{
    return model != nullptr ? Model(model)->Values : nullptr;
}

int csmGetPartCount(const void* model)
{
    return model != nullptr ? Model(model)->PartCount : -1;
}

const char** csmGetPartIds(const void* model)
{
    return model != nullptr ? Model(model)->PartIds : nullptr;
}

// Writable like the parameter values, but not clamped. A change reaches the drawables of the part
// and of its descendants at the next csmUpdateModel.
float* csmGetPartOpacities(void* model)
{
    return model != nullptr ? Model(model)->PartOpacities : nullptr;
}

// -1 marks a root part; other entries are valid part numbers, as ValidParts has checked.
const int* csmGetPartParentPartIndices(const void* model)
{
    return model != nullptr ? Model(model)->PartParents : nullptr;
}

int csmGetDrawableCount(const void* model)
{
    return model != nullptr ? Model(model)->DrawableCount : -1;
}

const char** csmGetDrawableIds(const void* model)
{
    return model != nullptr ? Model(model)->DrawableIds : nullptr;
}

const uint8_t* csmGetDrawableConstantFlags(const void* model)
{
    return model != nullptr ? Model(model)->ConstantFlags : nullptr;
}

// Filled by csmUpdateModel and all 0 before the first one.
const uint8_t* csmGetDrawableDynamicFlags(const void* model)
{
    return model != nullptr ? Model(model)->DynamicFlags : nullptr;
}

// Numbers are 0 or higher. The moc header carries no texture count, so an upper limit is not known
// here.
const int* csmGetDrawableTextureIndices(const void* model)
{
    return model != nullptr ? Model(model)->TextureIndices : nullptr;
}

const int* csmGetDrawableDrawOrders(const void* model)
{
    return model != nullptr ? Model(model)->DrawOrders : nullptr;
}

// Ranks computed at initialization; csmUpdateModel does not change them.
const int* csmGetDrawableRenderOrders(const void* model)
{
    return model != nullptr ? Model(model)->RenderOrders : nullptr;
}

const float* csmGetDrawableOpacities(const void* model)
{
    return model != nullptr ? Model(model)->Opacities : nullptr;
}

const int* csmGetDrawableMaskCounts(const void* model)
{
    return model != nullptr ? Model(model)->MaskCounts : nullptr;
}

// Each entry points at that drawable's list of drawable numbers in the moc. Read only as many as
// its mask count says, since the list has no end marker.
const int** csmGetDrawableMasks(const void* model)
{
    return model != nullptr ? Model(model)->Masks : nullptr;
}

const int* csmGetDrawableVertexCounts(const void* model)
{
    return model != nullptr ? Model(model)->VertexCounts : nullptr;
}

// The pointers may be kept for the model's lifetime, but each csmUpdateModel rewrites the vertices
// behind them. The cast is needed because C++ does not implicitly convert a pointer to non-const
// pointers into one to const pointers.
const csmVector2** csmGetDrawableVertexPositions(const void* model)
{
    return model != nullptr ? const_cast<const csmVector2**>(Model(model)->Positions) : nullptr;
}

const csmVector2** csmGetDrawableVertexUvs(const void* model)
{
    return model != nullptr ? Model(model)->Uvs : nullptr;
}

const int* csmGetDrawableIndexCounts(const void* model)
{
    return model != nullptr ? Model(model)->IndexCounts : nullptr;
}

// The lists lie in the moc, and every index is below the drawable's own vertex count, so it counts
// within that drawable's positions and not within the shared store.
const uint16_t** csmGetDrawableIndices(const void* model)
{
    return model != nullptr ? Model(model)->Indices : nullptr;
}

} // extern "C"
