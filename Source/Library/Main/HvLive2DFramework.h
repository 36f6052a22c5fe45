// Live2D framework: containers, matrices, the moc and the model over the
// Cubism Core binding, and the classes that animate a model (motions,
// expressions, eye blink, breath, physics, pose, user data, drag follower)
// with the model setting reader. Objects live in framework allocations and
// take their ids from the Live2D system's one registry.
#pragma once

#include "HvJson.h"
#include "HvLive2DCore.h"
#include "HvUseCLibLive2DCubism4.h"

#include <cstdint>
#include <cstring>

namespace Harvo {

// The registry every framework class interns its ids in (the Live2D system's).
K_CubismIdRegistry* Live2DFramework_GetIdRegistry();
typedef const K_CubismId* K_CubismIdHandle;

// Reading the JSON assets: absent members and elements of the wrong type read
// as one shared null element, so that lookups chain without checks.
const JSON_ELEMENT* Live2DJson_Member(const JSON_ELEMENT* element, const char* name);
const JSON_ELEMENT* Live2DJson_At(const JSON_ELEMENT* element, int index);
// Children of an array or object, else 0.
int Live2DJson_Count(const JSON_ELEMENT* element);
float Live2DJson_Float(const JSON_ELEMENT* element, float fallback);
// A number cut to an int; the fallback when it is absent or outside int's range.
int Live2DJson_Int(const JSON_ELEMENT* element, int fallback);
// A fade time in seconds; the fallback when it is absent or negative.
float Live2DJson_FadeTime(const JSON_ELEMENT* object, const char* name, float fallback);
bool Live2DJson_Bool(const JSON_ELEMENT* element, bool fallback);
// The text of a string element, else "".
const char* Live2DJson_String(const JSON_ELEMENT* element);
bool Live2DJson_IsPresent(const JSON_ELEMENT* element);
// The id of a string element's text from the registry, or null.
K_CubismIdHandle Live2DJson_Id(const JSON_ELEMENT* element);

// A JSON document released with its reader.
struct LIVE2D_JSON_READ {
    JSON_DOCUMENT Document = {};
    ~LIVE2D_JSON_READ() { Json_Release(&Document); }
    // The root, or null when the bytes are no JSON.
    const JSON_ELEMENT* Parse(const uint8_t* bytes, uint64_t size)
    {
        if (bytes == nullptr || Json_Parse(&Document, bytes, size_t(size)) != 0) return nullptr;
        return Document.Root;
    }
};

// A new T filled by its Parse(root) from the JSON bytes; null when they are no JSON, memory runs out or
// the object refuses them.
template <typename T>
T* Live2DFramework_NewParsed(const uint8_t* bytes, uint64_t size)
{
    LIVE2D_JSON_READ read;
    const JSON_ELEMENT* root = read.Parse(bytes, size);
    if (root == nullptr) return nullptr;
    T* object = Live2DFramework_New<T>();
    if (object != nullptr && !object->Parse(root)) {
        Live2DFramework_Delete(object);
        return nullptr;
    }
    return object;
}

// A growable array in framework allocations; elements are copied on growth.
template <typename T>
class K_csmVector {
public:
    K_csmVector() : Items(nullptr), Size(0), Capacity(0) {}
    K_csmVector(const K_csmVector& other) : Items(nullptr), Size(0), Capacity(0) { *this = other; }
    ~K_csmVector()
    {
        Clear();
        Live2DFramework_Free(Items);
    }
    K_csmVector& operator=(const K_csmVector& other)
    {
        if (this == &other) return *this;
        Clear();
        for (int i = 0; i < other.Size; i++) PushBack(other.Items[i]);
        return *this;
    }
    // False when memory runs out (the vector is unchanged).
    bool PushBack(const T& value)
    {
        if (Size == Capacity && !Grow(Capacity < 8 ? 8 : Capacity * 2)) return false;
        new (&Items[Size]) T(value);
        Size++;
        return true;
    }
    void Remove(int index)
    {
        if (index < 0 || index >= Size) return;
        for (int i = index; i + 1 < Size; i++) Items[i] = Items[i + 1];
        Items[--Size].~T();
    }
    void Clear()
    {
        for (int i = 0; i < Size; i++) Items[i].~T();
        Size = 0;
    }
    // Empties the vector and gives its storage back.
    void Release()
    {
        Clear();
        Live2DFramework_Free(Items);
        Items = nullptr;
        Capacity = 0;
    }
    int GetSize() const { return Size; }
    T& operator[](int index) { return Items[index]; }
    const T& operator[](int index) const { return Items[index]; }
    T* GetPtr() { return Items; }
    const T* GetPtr() const { return Items; }

private:
    bool Grow(int capacity)
    {
        T* items = static_cast<T*>(Live2DFramework_Allocate(uint64_t(capacity) * sizeof(T)));
        if (items == nullptr) return false;
        for (int i = 0; i < Size; i++) {
            new (&items[i]) T(Items[i]);
            Items[i].~T();
        }
        Live2DFramework_Free(Items);
        Items = items;
        Capacity = capacity;
        return true;
    }
    T* Items;
    int Size;
    int Capacity;
};

template <typename K, typename V>
struct K_csmPair {
    K First;
    V Second;
};

// (key, value) pairs in insertion order, searched linearly by key equality.
template <typename K, typename V>
class K_csmMap {
public:
    bool IsExist(const K& key) const { return Find(key) >= 0; }
    // The value of key, added with a value-initialised value when missing.
    V& operator[](const K& key)
    {
        int at = Find(key);
        if (at < 0) {
            if (!Pairs.PushBack(K_csmPair<K, V>{key, V()})) return Fallback;
            at = Pairs.GetSize() - 1;
        }
        return Pairs[at].Second;
    }
    // The value of key or null, without adding it.
    V* Get(const K& key)
    {
        int at = Find(key);
        return at >= 0 ? &Pairs[at].Second : nullptr;
    }
    int GetSize() const { return Pairs.GetSize(); }
    K_csmPair<K, V>& PairAt(int index) { return Pairs[index]; }
    void Clear() { Pairs.Clear(); }

private:
    int Find(const K& key) const
    {
        for (int i = 0; i < Pairs.GetSize(); i++) {
            if (const_cast<K&>(Pairs[i].First) == key) return i;
        }
        return -1;
    }
    K_csmVector<K_csmPair<K, V>> Pairs;
    V Fallback{};
};

// A 4 x 4 matrix in column order: a point maps to (m[0]x + m[4]y + m[12], m[1]x + m[5]y + m[13]).
class K_CubismMatrix44 {
public:
    K_CubismMatrix44() { LoadIdentity(); }
    virtual ~K_CubismMatrix44() {}
    void LoadIdentity();
    const float* GetArray() const { return Tr; }
    float* GetArray() { return Tr; }
    void SetMatrix(const float* values) { std::memcpy(Tr, values, sizeof(Tr)); }
    float GetScaleX() const { return Tr[0]; }
    float GetScaleY() const { return Tr[5]; }
    float GetTranslateX() const { return Tr[12]; }
    float GetTranslateY() const { return Tr[13]; }
    float TransformX(float x) const { return Tr[0] * x + Tr[12]; }
    float TransformY(float y) const { return Tr[5] * y + Tr[13]; }
    float InvertTransformX(float x) const { return (x - Tr[12]) / Tr[0]; }
    float InvertTransformY(float y) const { return (y - Tr[13]) / Tr[5]; }
    void Scale(float x, float y);
    void ScaleRelative(float x, float y);
    void Translate(float x, float y);
    void TranslateRelative(float x, float y);
    void TranslateX(float x) { Tr[12] = x; }
    void TranslateY(float y) { Tr[13] = y; }
    // This = this x m: m is applied first, then this matrix.
    void MultiplyByMatrix(const K_CubismMatrix44& m);
    // dst = a x b (dst may be a or b).
    static void Multiply(const float* a, const float* b, float* dst);

protected:
    float Tr[16];
};

// The model's placement: canvas units into the drawing space, by default
// 2 units high and centred; a setting's layout can change it.
class K_CubismModelMatrix : public K_CubismMatrix44 {
public:
    K_CubismModelMatrix(float width, float height);
    void SetWidth(float width);
    void SetHeight(float height);
    void SetPosition(float x, float y) { Translate(x, y); }
    void SetCenterPosition(float x, float y);
    void Top(float y) { TranslateY(y); }
    void Bottom(float y);
    void Left(float x) { TranslateX(x); }
    void Right(float x);
    void CenterX(float x);
    void CenterY(float y);
    // Keys width, height, x, y, center_x, center_y, top, bottom, left, right.
    void SetupFromLayout(K_csmMap<K_csmString, float>& layout);

private:
    float Width;
    float Height;
};

class K_CubismModel;

// A moc revived in a 64-byte aligned copy of the file, kept for the moc's life.
class K_CubismMoc {
public:
    static K_CubismMoc* Create(const uint8_t* bytes, uint64_t size);
    static void Delete(K_CubismMoc* moc) { Live2DFramework_Delete(moc); }
    K_CubismMoc(void* block, void* moc) : Block(block), Moc(moc), ModelCount(0) {}
    K_CubismMoc(const K_CubismMoc&) = delete;
    ~K_CubismMoc();
    K_CubismModel* CreateModel();
    void DeleteModel(K_CubismModel* model);

private:
    void* Block;
    void* Moc;
    int ModelCount;
};

// The core's constant drawable flags.
const uint8_t LIVE2D_BLEND_ADDITIVE = 1;
const uint8_t LIVE2D_BLEND_MULTIPLICATIVE = 2;
const uint8_t LIVE2D_DOUBLE_SIDED = 4;
const uint8_t LIVE2D_INVERTED_MASK = 8;
// The core's dynamic drawable flags.
const uint8_t LIVE2D_DYNAMIC_VISIBLE = 1;
const uint8_t LIVE2D_DYNAMIC_VISIBILITY_CHANGED = 2;
const uint8_t LIVE2D_DYNAMIC_OPACITY_CHANGED = 4;
const uint8_t LIVE2D_DYNAMIC_DRAW_ORDER_CHANGED = 8;
const uint8_t LIVE2D_DYNAMIC_RENDER_ORDER_CHANGED = 16;
const uint8_t LIVE2D_DYNAMIC_POSITIONS_CHANGED = 32;

// A model instance: parameter values clamped to their range, part opacities,
// saved parameters for the frame's restore, and the drawables' core data.
class K_CubismModel {
public:
    K_CubismModel(void* block, void* model);
    ~K_CubismModel();
    void* GetBlock() const { return Block; }
    void Update();

    float GetCanvasWidth() const;
    float GetCanvasHeight() const;
    float GetCanvasWidthPixel() const { return CanvasSize.X; }
    float GetCanvasHeightPixel() const { return CanvasSize.Y; }
    float GetPixelsPerUnit() const { return PixelsPerUnit; }

    int GetParameterCount() const { return ParameterCount; }
    // -1 for an id the model does not have.
    int GetParameterIndex(K_CubismIdHandle id) const;
    K_CubismIdHandle GetParameterId(int index) const { return ParameterIds[index]; }
    float GetParameterMinimumValue(int index) const { return Minimum[index]; }
    float GetParameterMaximumValue(int index) const { return Maximum[index]; }
    float GetParameterDefaultValue(int index) const { return Default[index]; }
    float GetParameterValue(int index) const;
    float GetParameterValue(K_CubismIdHandle id) const { return GetParameterValue(GetParameterIndex(id)); }
    // Value clamped to the range, blended with the old one by weight; an index of -1 is ignored.
    void SetParameterValue(int index, float value, float weight = 1.0f);
    void SetParameterValue(K_CubismIdHandle id, float value, float weight = 1.0f);
    void AddParameterValue(int index, float value, float weight = 1.0f);
    void AddParameterValue(K_CubismIdHandle id, float value, float weight = 1.0f);
    void MultiplyParameterValue(int index, float value, float weight = 1.0f);
    void MultiplyParameterValue(K_CubismIdHandle id, float value, float weight = 1.0f);
    void SaveParameters();
    void LoadParameters();

    int GetPartCount() const { return PartCount; }
    int GetPartIndex(K_CubismIdHandle id) const;
    K_CubismIdHandle GetPartId(int index) const { return PartIds[index]; }
    float GetPartOpacity(int index) const;
    void SetPartOpacity(int index, float opacity);
    float GetPartOpacity(K_CubismIdHandle id) const { return GetPartOpacity(GetPartIndex(id)); }
    void SetPartOpacity(K_CubismIdHandle id, float opacity) { SetPartOpacity(GetPartIndex(id), opacity); }

    int GetDrawableCount() const { return DrawableCount; }
    int GetDrawableIndex(K_CubismIdHandle id) const;
    K_CubismIdHandle GetDrawableId(int index) const { return DrawableIds[index]; }
    int GetDrawableTextureIndex(int index) const;
    int GetDrawableVertexCount(int index) const;
    const float* GetDrawableVertices(int index) const;
    const LIVE2D_CORE_VECTOR2* GetDrawableVertexPositions(int index) const;
    const LIVE2D_CORE_VECTOR2* GetDrawableVertexUvs(int index) const;
    int GetDrawableVertexIndexCount(int index) const;
    const uint16_t* GetDrawableVertexIndices(int index) const;
    float GetDrawableOpacity(int index) const;
    const int* GetDrawableRenderOrders() const;
    uint8_t GetDrawableConstantFlags(int index) const;
    uint8_t GetDrawableDynamicFlags(int index) const;
    bool GetDrawableDynamicFlagIsVisible(int index) const;
    bool GetDrawableDynamicFlagVertexPositionsDidChange(int index) const;
    bool GetDrawableCulling(int index) const;
    bool GetDrawableInvertedMask(int index) const;
    const int* GetDrawableMaskCounts() const;
    const int** GetDrawableMasks() const;
    bool IsUsingMasking() const;

    float GetModelOpacity() const { return ModelOpacity; }
    void SetModelOpacity(float opacity) { ModelOpacity = opacity; }

private:
    int IndexOf(const K_csmVector<K_CubismIdHandle>& ids, K_CubismIdHandle id) const;
    void* Block;
    void* Model;
    LIVE2D_CORE_VECTOR2 CanvasSize;
    LIVE2D_CORE_VECTOR2 CanvasOrigin;
    float PixelsPerUnit;
    int ParameterCount;
    int PartCount;
    int DrawableCount;
    float* Values;
    const float* Minimum;
    const float* Maximum;
    const float* Default;
    float* PartOpacities;
    K_csmVector<K_CubismIdHandle> ParameterIds;
    K_csmVector<K_CubismIdHandle> PartIds;
    K_csmVector<K_CubismIdHandle> DrawableIds;
    K_csmVector<float> SavedValues;
    float ModelOpacity;
};

} // namespace Harvo
