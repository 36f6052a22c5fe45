// Live2D framework: the matrices, the moc and the model, which reach the
// Cubism Core only through the binding's table (Live2DCore_Call).
// Calls: HvUseCLibLive2DCubism4; reads the records of HvLive2DCubism4,
// Windows/HvLive2DCoreWin.
#include "HvLive2DFramework.h"

#include "HvLive2DCubism4.h"

namespace Harvo {

// Holds the view matrices and wraps the Core's moc and model, each of which lives in an aligned
// memory block that its wrapper owns and frees. A moc is revived from a private copy of the file's
// bytes and then creates models, which fetch their counts, value arrays and ids once, at
// construction. Parameter and part writes go straight into the Core's own arrays and reach the
// drawables at Update, so a frame sets its values first, then updates, then reads the drawables.
// Ids are interned through the registry returned here, so lookups compare handles and not text;
// callers check it for null.
K_CubismIdRegistry* Live2DFramework_GetIdRegistry()
{
    return Live2DSystem.IdRegistry;
}

// K_CubismMatrix44 ----------------------------------------------------------

void K_CubismMatrix44::LoadIdentity()
{
    std::memset(Tr, 0, sizeof(Tr));
    Tr[0] = Tr[5] = Tr[10] = Tr[15] = 1.0f;
}

void K_CubismMatrix44::Scale(float x, float y)
{
    // Replaces the scale and leaves the translation alone, unlike ScaleRelative.
    Tr[0] = x;
    Tr[5] = y;
}

void K_CubismMatrix44::ScaleRelative(float x, float y)
{
    // The scale is the left factor, so it also scales the translation already there: with x = 2, a
    // Tr[12] of 3 becomes 6.
    float scale[16] = {x, 0, 0, 0, 0, y, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Multiply(scale, Tr, Tr);
}

void K_CubismMatrix44::Translate(float x, float y)
{
    Tr[12] = x;
    Tr[13] = y;
}

void K_CubismMatrix44::TranslateRelative(float x, float y)
{
    // As the left factor the move is added unscaled: on a matrix with scale 2, moving by 3 adds 3
    // to Tr[12], not 6.
    float move[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, 0, 1};
    Multiply(move, Tr, Tr);
}

void K_CubismMatrix44::MultiplyByMatrix(const K_CubismMatrix44& m)
{
    // The result is Tr times m, so a point goes through m first and then through the old Tr.
    Multiply(Tr, m.Tr, Tr);
}

void K_CubismMatrix44::Multiply(const float* a, const float* b, float* dst)
{
    // The callers pass Tr both as an input and as dst, so the product is built aside; writing into
    // dst directly would change factors still to be read.
    float out[16];
    for (int column = 0; column < 4; column++) {
        for (int row = 0; row < 4; row++) {
            float sum = 0;
            // Storage is column by column: the element at (row, column) sits at row + column * 4,
            // which puts the translation at 12 and 13.
            for (int k = 0; k < 4; k++) sum += a[row + k * 4] * b[k + column * 4];
            out[row + column * 4] = sum;
        }
    }
    std::memcpy(dst, out, sizeof(out));
}

// K_CubismModelMatrix -------------------------------------------------------

K_CubismModelMatrix::K_CubismModelMatrix(float width, float height) : Width(width), Height(height)
{
    // The model starts 2 units tall and centred on the origin, so it spans -1 to 1 vertically. The
    // height has to come first because centring reads the scale.
    SetHeight(2.0f);
    SetCenterPosition(0, 0);
}

void K_CubismModelMatrix::SetWidth(float width)
{
    // One factor serves both axes, which keeps the proportions: a 4 by 6 model set to width 2 gets
    // scale 0.5 and becomes 3 tall.
    float scale = width / Width;
    Scale(scale, scale);
}

void K_CubismModelMatrix::SetHeight(float height)
{
    float scale = height / Height;
    Scale(scale, scale);
}

void K_CubismModelMatrix::SetCenterPosition(float x, float y)
{
    CenterX(x);
    CenterY(y);
}

void K_CubismModelMatrix::Bottom(float y)
{
    // The translation places the model's zero edge, so its scaled size is taken off to put the far
    // edge at y: height 4 at scale 0.5 with y = 1 translates to -1.
    TranslateY(y - Height * GetScaleY());
}

void K_CubismModelMatrix::Right(float x)
{
    TranslateX(x - Width * GetScaleX());
}

void K_CubismModelMatrix::CenterX(float x)
{
    // Half the scaled width is taken off, so a later change of scale moves the centre and this has
    // to be called again.
    TranslateX(x - Width * GetScaleX() / 2.0f);
}

void K_CubismModelMatrix::CenterY(float y)
{
    TranslateY(y - Height * GetScaleY() / 2.0f);
}

// Sizes first, then positions, so that a position sees the final scale.
void K_CubismModelMatrix::SetupFromLayout(K_csmMap<K_csmString, float>& layout)
{
    // Each size sets the scale of both axes, so when a layout gives both, the height decides.
    if (float* width = layout.Get(K_csmString("width"))) SetWidth(*width);
    if (float* height = layout.Get(K_csmString("height"))) SetHeight(*height);
    // Positions are applied in the map's order; of two keys for the same axis, such as "x" and
    // "center_x", the later one wins.
    for (int i = 0; i < layout.GetSize(); i++) {
        const K_csmString& key = layout.PairAt(i).First;
        float value = layout.PairAt(i).Second;
        if (key == "x") SetPosition(value, GetTranslateY());
        if (key == "y") SetPosition(GetTranslateX(), value);
        if (key == "center_x") CenterX(value);
        if (key == "center_y") CenterY(value);
        if (key == "top") Top(value);
        if (key == "bottom") Bottom(value);
        if (key == "left") Left(value);
        if (key == "right") Right(value);
    }
}

// K_CubismMoc ---------------------------------------------------------------

K_CubismMoc* K_CubismMoc::Create(const uint8_t* bytes, uint64_t size)
{
    // The Core takes the size as a 32-bit number, so a larger one is refused here before the cast
    // below could cut it.
    if (bytes == nullptr || size == 0 || size > 0xFFFFFFFFu) return nullptr;
    // The Core requires a moc to lie at a 64-byte boundary; a model needs 16.
    void* block = Live2DFramework_AllocateAligned(size, 64);
    if (block == nullptr) return nullptr;
    // Reviving works in place and alters the bytes, so it gets a copy; the caller's buffer stays
    // unchanged and is not needed afterwards.
    std::memcpy(block, bytes, size_t(size));
    void* moc = Live2DCore_Call<void*>(LIVE2D_CORE_csmReviveMocInPlace, block, static_cast<unsigned int>(size));
    // On success the new object owns the block, into which moc points. If reviving or the
    // allocation of the object fails, the block still belongs to this method and is freed below.
    K_CubismMoc* result = moc != nullptr ? Live2DFramework_New<K_CubismMoc>(block, moc) : nullptr;
    if (result == nullptr) Live2DFramework_FreeAligned(block);
    return result;
}

K_CubismMoc::~K_CubismMoc()
{
    // The Core's moc lies inside this block and goes with it. Models refer to their moc, so they
    // have to be deleted before it.
    Live2DFramework_FreeAligned(Block);
}

K_CubismModel* K_CubismMoc::CreateModel()
{
    unsigned int size = Live2DCore_Call<unsigned int>(LIVE2D_CORE_csmGetSizeofModel, static_cast<const void*>(Moc));
    // A size of 0 means that the Core could not size a model for this moc.
    if (size == 0) return nullptr;
    void* block = Live2DFramework_AllocateAligned(size, 16);
    if (block == nullptr) return nullptr;
    void* model =
        Live2DCore_Call<void*>(LIVE2D_CORE_csmInitializeModelInPlace, static_cast<const void*>(Moc), block, size);
    // Ownership of the block passes to the model object, whose destructor frees it; until then
    // each failure has to free it here.
    K_CubismModel* result = model != nullptr ? Live2DFramework_New<K_CubismModel>(block, model) : nullptr;
    if (result == nullptr) {
        Live2DFramework_FreeAligned(block);
        return nullptr;
    }
    // Counts only models that were really created; DeleteModel takes one off for each.
    ModelCount++;
    return result;
}

void K_CubismMoc::DeleteModel(K_CubismModel* model)
{
    if (model == nullptr) return;
    Live2DFramework_Delete(model);
    ModelCount--;
}

// K_CubismModel -------------------------------------------------------------

namespace {

// For Core functions that take a const model. The ones that hand out writable arrays or update the
// model take a mutable one and are called directly.
template <typename R>
R CoreArray(LIVE2D_CORE_ENTRY entry, void* model)
{
    return Live2DCore_Call<R>(entry, static_cast<const void*>(model));
}

void InternIds(K_csmVector<K_CubismIdHandle>* ids, const char** names, int count)
{
    K_CubismIdRegistry* registry = Live2DFramework_GetIdRegistry();
    // A null handle is stored when there is no registry, so that position i in the list still
    // means the Core's item i.
    for (int i = 0; i < count; i++) ids->PushBack(registry != nullptr ? registry->Obtain(names[i]) : nullptr);
}

} // namespace

K_CubismModel::K_CubismModel(void* block, void* model) : Block(block), Model(model), ModelOpacity(1.0f)
{
    Live2DCore_Call<void>(LIVE2D_CORE_csmReadCanvasInfo, static_cast<const void*>(model), &CanvasSize, &CanvasOrigin,
                          &PixelsPerUnit);
    ParameterCount = CoreArray<int>(LIVE2D_CORE_csmGetParameterCount, model);
    PartCount = CoreArray<int>(LIVE2D_CORE_csmGetPartCount, model);
    DrawableCount = CoreArray<int>(LIVE2D_CORE_csmGetDrawableCount, model);
    // These pointers lead into the model's own memory and stay valid as long as Block does.
    // Writing through Values or PartOpacities changes the input of the next Update without a
    // further Core call.
    Values = Live2DCore_Call<float*>(LIVE2D_CORE_csmGetParameterValues, model);
    Minimum = CoreArray<const float*>(LIVE2D_CORE_csmGetParameterMinimumValues, model);
    Maximum = CoreArray<const float*>(LIVE2D_CORE_csmGetParameterMaximumValues, model);
    Default = CoreArray<const float*>(LIVE2D_CORE_csmGetParameterDefaultValues, model);
    PartOpacities = Live2DCore_Call<float*>(LIVE2D_CORE_csmGetPartOpacities, model);
    InternIds(&ParameterIds, CoreArray<const char**>(LIVE2D_CORE_csmGetParameterIds, model), ParameterCount);
    InternIds(&PartIds, CoreArray<const char**>(LIVE2D_CORE_csmGetPartIds, model), PartCount);
    InternIds(&DrawableIds, CoreArray<const char**>(LIVE2D_CORE_csmGetDrawableIds, model), DrawableCount);
    // The saved copy starts with the initial values, so LoadParameters has something to restore
    // even before the first SaveParameters.
    for (int i = 0; i < ParameterCount; i++) SavedValues.PushBack(Values[i]);
}

K_CubismModel::~K_CubismModel()
{
    Live2DFramework_FreeAligned(Block);
}

// Evaluates the model, then clears the change flags of this update.
void K_CubismModel::Update()
{
    Live2DCore_Call<void>(LIVE2D_CORE_csmUpdateModel, Model);
    Live2DCore_Call<void>(LIVE2D_CORE_csmResetDrawableDynamicFlags, Model);
}

float K_CubismModel::GetCanvasWidth() const
{
    // The Core gives the canvas in pixels; 2000 pixels at 1000 per unit make a width of 2 units.
    return CanvasSize.X / PixelsPerUnit;
}

float K_CubismModel::GetCanvasHeight() const
{
    return CanvasSize.Y / PixelsPerUnit;
}

int K_CubismModel::IndexOf(const K_csmVector<K_CubismIdHandle>& ids, K_CubismIdHandle id) const
{
    // A null id has to be caught first, because the list itself may hold null handles and would
    // otherwise report a match.
    if (id == nullptr) return -1;
    for (int i = 0; i < ids.GetSize(); i++) {
        if (ids[i] == id) return i;
    }
    return -1;
}

int K_CubismModel::GetParameterIndex(K_CubismIdHandle id) const
{
    return IndexOf(ParameterIds, id);
}

float K_CubismModel::GetParameterValue(int index) const
{
    // An index out of range reads as 0, so the -1 of a failed lookup can be passed on without a
    // check.
    return index >= 0 && index < ParameterCount ? Values[index] : 0.0f;
}

void K_CubismModel::SetParameterValue(int index, float value, float weight)
{
    if (index < 0 || index >= ParameterCount) return;
    // The target is limited before it is blended, so with a weight from 0 to 1 a parameter that is
    // in range stays in range.
    if (value < Minimum[index]) value = Minimum[index];
    if (value > Maximum[index]) value = Maximum[index];
    // Moves from the old value toward the new one by weight: 10 toward 30 at 0.25 gives 7.5 + 7.5
    // = 15. Weight 1 stores the value exactly, without rounding.
    Values[index] = weight == 1.0f ? value : Values[index] * (1.0f - weight) + value * weight;
}

void K_CubismModel::SetParameterValue(K_CubismIdHandle id, float value, float weight)
{
    SetParameterValue(GetParameterIndex(id), value, weight);
}

void K_CubismModel::AddParameterValue(int index, float value, float weight)
{
    if (index < 0 || index >= ParameterCount) return;
    // The weight scales the amount added, and the sum is then limited by SetParameterValue: 25
    // plus 20 at weight 0.5 is 35, which a maximum of 30 cuts to 30.
    SetParameterValue(index, Values[index] + value * weight);
}

void K_CubismModel::AddParameterValue(K_CubismIdHandle id, float value, float weight)
{
    AddParameterValue(GetParameterIndex(id), value, weight);
}

void K_CubismModel::MultiplyParameterValue(int index, float value, float weight)
{
    if (index < 0 || index >= ParameterCount) return;
    // The factor runs from 1 at weight 0 to the full value at weight 1; a value of 0.5 at weight
    // 0.5 multiplies by 0.75.
    SetParameterValue(index, Values[index] * (1.0f + (value - 1.0f) * weight));
}

void K_CubismModel::MultiplyParameterValue(K_CubismIdHandle id, float value, float weight)
{
    MultiplyParameterValue(GetParameterIndex(id), value, weight);
}

void K_CubismModel::SaveParameters()
{
    // Changes made after this call are dropped by the next LoadParameters. The second bound covers
    // a saved list that is shorter than the parameter count.
    for (int i = 0; i < ParameterCount && i < SavedValues.GetSize(); i++) SavedValues[i] = Values[i];
}

void K_CubismModel::LoadParameters()
{
    for (int i = 0; i < ParameterCount && i < SavedValues.GetSize(); i++) Values[i] = SavedValues[i];
}

int K_CubismModel::GetPartIndex(K_CubismIdHandle id) const
{
    return IndexOf(PartIds, id);
}

float K_CubismModel::GetPartOpacity(int index) const
{
    return index >= 0 && index < PartCount ? PartOpacities[index] : 0.0f;
}

void K_CubismModel::SetPartOpacity(int index, float opacity)
{
    // The opacity is stored as given, without limiting; an index out of range is ignored.
    if (index >= 0 && index < PartCount) PartOpacities[index] = opacity;
}

int K_CubismModel::GetDrawableIndex(K_CubismIdHandle id) const
{
    return IndexOf(DrawableIds, id);
}

int K_CubismModel::GetDrawableTextureIndex(int index) const
{
    // This and the following drawable getters fetch the Core's array on each call and index it
    // unchecked. The caller has to pass 0 to DrawableCount - 1, so a -1 from GetDrawableIndex must
    // be filtered out before.
    return CoreArray<const int*>(LIVE2D_CORE_csmGetDrawableTextureIndices, Model)[index];
}

int K_CubismModel::GetDrawableVertexCount(int index) const
{
    return CoreArray<const int*>(LIVE2D_CORE_csmGetDrawableVertexCounts, Model)[index];
}

const float* K_CubismModel::GetDrawableVertices(int index) const
{
    // The same memory seen as a flat list: vertex i has its x at 2 * i and its y at 2 * i + 1.
    return reinterpret_cast<const float*>(GetDrawableVertexPositions(index));
}

const LIVE2D_CORE_VECTOR2* K_CubismModel::GetDrawableVertexPositions(int index) const
{
    return CoreArray<const LIVE2D_CORE_VECTOR2**>(LIVE2D_CORE_csmGetDrawableVertexPositions, Model)[index];
}

const LIVE2D_CORE_VECTOR2* K_CubismModel::GetDrawableVertexUvs(int index) const
{
    return CoreArray<const LIVE2D_CORE_VECTOR2**>(LIVE2D_CORE_csmGetDrawableVertexUvs, Model)[index];
}

int K_CubismModel::GetDrawableVertexIndexCount(int index) const
{
    return CoreArray<const int*>(LIVE2D_CORE_csmGetDrawableIndexCounts, Model)[index];
}

const uint16_t* K_CubismModel::GetDrawableVertexIndices(int index) const
{
    return CoreArray<const uint16_t**>(LIVE2D_CORE_csmGetDrawableIndices, Model)[index];
}

float K_CubismModel::GetDrawableOpacity(int index) const
{
    return CoreArray<const float*>(LIVE2D_CORE_csmGetDrawableOpacities, Model)[index];
}

const int* K_CubismModel::GetDrawableRenderOrders() const
{
    // The whole array, with one entry per drawable; it belongs to the Core and must not be freed.
    return CoreArray<const int*>(LIVE2D_CORE_csmGetDrawableRenderOrders, Model);
}

uint8_t K_CubismModel::GetDrawableConstantFlags(int index) const
{
    return CoreArray<const uint8_t*>(LIVE2D_CORE_csmGetDrawableConstantFlags, Model)[index];
}

uint8_t K_CubismModel::GetDrawableDynamicFlags(int index) const
{
    return CoreArray<const uint8_t*>(LIVE2D_CORE_csmGetDrawableDynamicFlags, Model)[index];
}

bool K_CubismModel::GetDrawableDynamicFlagIsVisible(int index) const
{
    return (GetDrawableDynamicFlags(index) & LIVE2D_DYNAMIC_VISIBLE) != 0;
}

bool K_CubismModel::GetDrawableDynamicFlagVertexPositionsDidChange(int index) const
{
    return (GetDrawableDynamicFlags(index) & LIVE2D_DYNAMIC_POSITIONS_CHANGED) != 0;
}

// Culling applies to drawables that are not double-sided.
bool K_CubismModel::GetDrawableCulling(int index) const
{
    return (GetDrawableConstantFlags(index) & LIVE2D_DOUBLE_SIDED) == 0;
}

bool K_CubismModel::GetDrawableInvertedMask(int index) const
{
    return (GetDrawableConstantFlags(index) & LIVE2D_INVERTED_MASK) != 0;
}

const int* K_CubismModel::GetDrawableMaskCounts() const
{
    return CoreArray<const int*>(LIVE2D_CORE_csmGetDrawableMaskCounts, Model);
}

const int** K_CubismModel::GetDrawableMasks() const
{
    // One list per drawable; the length of list i is entry i of GetDrawableMaskCounts.
    return CoreArray<const int**>(LIVE2D_CORE_csmGetDrawableMasks, Model);
}

bool K_CubismModel::IsUsingMasking() const
{
    const int* counts = GetDrawableMaskCounts();
    for (int i = 0; i < DrawableCount; i++) {
        if (counts[i] > 0) return true;
    }
    return false;
}

} // namespace Harvo
