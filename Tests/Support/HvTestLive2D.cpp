// Live2D fixtures: the moc writer lays records and arrays out as the stand-in
// core reads them (HvLive2DMoc.h), every array 4-byte aligned.
#include "HvTestLive2D.h"

#include "HvLive2DMoc.h"

#include <cstring>
#include <windows.h>

using namespace HvLive2DMoc;

namespace HarvoTest {

namespace {

struct BLOCK {
    std::vector<uint8_t> Bytes;

    uint32_t Reserve(size_t bytes)
    {
        size_t at = (Bytes.size() + 3) & ~size_t(3);
        Bytes.resize(at + bytes);
        return static_cast<uint32_t>(at);
    }

    template <typename T>
    uint32_t Append(const std::vector<T>& values)
    {
        uint32_t at = Reserve(values.size() * sizeof(T));
        if (!values.empty()) std::memcpy(&Bytes[at], values.data(), values.size() * sizeof(T));
        return at;
    }

    template <typename T>
    T* At(uint32_t offset)
    {
        return reinterpret_cast<T*>(&Bytes[offset]);
    }
};

void CopyId(char* target, const std::string& id)
{
    std::memset(target, 0, MOC_ID_BYTES);
    std::memcpy(target, id.data(), id.size() < MOC_ID_BYTES - 1 ? id.size() : MOC_ID_BYTES - 1);
}

uint32_t AppendKeys(BLOCK* block, const TEST_MOC_DRAWABLE& drawable)
{
    std::vector<float> words;
    for (const TEST_MOC_KEY& key : drawable.Keys) {
        words.push_back(key.Value);
        words.push_back(key.Opacity);
        words.insert(words.end(), key.Offsets.begin(), key.Offsets.end());
    }
    return block->Append(words);
}

} // namespace

std::vector<uint8_t> WriteTestMoc(const TEST_MOC& moc, TEST_MOC_LAYOUT* layout)
{
    BLOCK block;
    block.Reserve(sizeof(MOC_HEADER));
    uint32_t parameterOffset = block.Reserve(moc.Parameters.size() * sizeof(MOC_PARAMETER));
    uint32_t partOffset = block.Reserve(moc.Parts.size() * sizeof(MOC_PART));
    uint32_t drawableOffset = block.Reserve(moc.Drawables.size() * sizeof(MOC_DRAWABLE));
    for (size_t i = 0; i < moc.Parameters.size(); i++) {
        MOC_PARAMETER* record = block.At<MOC_PARAMETER>(parameterOffset) + i;
        CopyId(record->Id, moc.Parameters[i].Id);
        record->Minimum = moc.Parameters[i].Minimum;
        record->Maximum = moc.Parameters[i].Maximum;
        record->Default = moc.Parameters[i].Default;
    }
    for (size_t i = 0; i < moc.Parts.size(); i++) {
        MOC_PART* record = block.At<MOC_PART>(partOffset) + i;
        CopyId(record->Id, moc.Parts[i].Id);
        record->Parent = moc.Parts[i].Parent;
        record->Opacity = moc.Parts[i].Opacity;
    }
    if (layout != nullptr) *layout = {parameterOffset, partOffset, drawableOffset, {}, {}};
    for (size_t i = 0; i < moc.Drawables.size(); i++) {
        const TEST_MOC_DRAWABLE& drawable = moc.Drawables[i];
        MOC_DRAWABLE record = {};
        CopyId(record.Id, drawable.Id);
        record.Part = drawable.Part;
        record.Texture = drawable.Texture;
        record.ConstantFlags = drawable.Flags;
        record.DrawOrder = drawable.DrawOrder;
        record.Opacity = drawable.Opacity;
        record.VertexCount = static_cast<uint32_t>(drawable.Positions.size() / 2);
        record.PositionOffset = block.Append(drawable.Positions);
        record.UvOffset = block.Append(drawable.Uvs);
        record.IndexCount = static_cast<uint32_t>(drawable.Indices.size());
        record.IndexOffset = block.Append(drawable.Indices);
        record.MaskCount = static_cast<uint32_t>(drawable.Masks.size());
        record.MaskOffset = block.Append(drawable.Masks);
        record.KeyParameter = drawable.KeyParameter;
        record.KeyCount = static_cast<uint32_t>(drawable.Keys.size());
        record.KeyOffset = AppendKeys(&block, drawable);
        *(block.At<MOC_DRAWABLE>(drawableOffset) + i) = record;
        if (layout != nullptr) {
            layout->IndexOffsets.push_back(record.IndexOffset);
            layout->MaskOffsets.push_back(record.MaskOffset);
        }
    }
    block.Reserve(0);
    MOC_HEADER* header = block.At<MOC_HEADER>(0);
    *header = {MOC_MAGIC,
               MOC_VERSION,
               static_cast<uint32_t>(block.Bytes.size()),
               moc.Width,
               moc.Height,
               moc.OriginX,
               moc.OriginY,
               moc.PixelsPerUnit,
               static_cast<uint32_t>(moc.Parameters.size()),
               parameterOffset,
               static_cast<uint32_t>(moc.Parts.size()),
               partOffset,
               static_cast<uint32_t>(moc.Drawables.size()),
               drawableOffset};
    return block.Bytes;
}

TEST_MOC_DRAWABLE TestMocQuad(const std::string& id, float x0, float y0, float x1, float y1, int texture)
{
    TEST_MOC_DRAWABLE quad;
    quad.Id = id;
    quad.Texture = texture;
    quad.Positions = {x0, y0, x1, y0, x1, y1, x0, y1};
    quad.Uvs = {0, 0, 1, 0, 1, 1, 0, 1};
    quad.Indices = {0, 1, 2, 0, 2, 3};
    return quad;
}

std::wstring StandInCorePath(const wchar_t* variant)
{
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    folder.resize(folder.find_last_of(L"\\/") + 1);
    return folder + variant + L".dll";
}

} // namespace HarvoTest
