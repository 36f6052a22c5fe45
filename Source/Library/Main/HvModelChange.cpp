// Change flags of model instances: the mask of a frame's or mesh's run of
// bits, and raising and clearing a run in an instance's draw-state or matrix
// space a whole word at a time. No state.
// Calls: only the base modules.
#include "HvModel.h"

namespace Harvo {

void MV1_SetupChangeInfo(MV1_CHANGE_MASK* mask, uint32_t* words, int bit, int runLength)
{
    int position = bit % 32;
    mask->WordIndex = bit / 32;
    mask->MaskWords = words;
    mask->FirstBit = 1u << position;
    mask->WordCount = static_cast<uint32_t>((position + runLength + 31) / 32);
    if (words == nullptr) return;
    words[0] = 0;
    uint32_t* word = words;
    for (int i = 0; i < runLength; i++, position++) {
        if (position == 32) {
            position = 0;
            word++;
        }
        *word |= 1u << position;
    }
}

void MV1_SetChangeFlags(const MV1_CHANGE_INFO* info)
{
    const MV1_CHANGE_MASK* mask = info->Mask;
    if (*info->Flags & mask->FirstBit) return;
    if (mask->MaskWords == nullptr) {
        *info->Flags |= mask->FirstBit;
        return;
    }
    for (uint32_t i = 0; i < mask->WordCount; i++) info->Flags[i] |= mask->MaskWords[i];
}

void MV1_ClearChangeFlags(const MV1_CHANGE_INFO* info)
{
    const MV1_CHANGE_MASK* mask = info->Mask;
    if (mask->MaskWords == nullptr) {
        *info->Flags &= ~mask->FirstBit;
        return;
    }
    for (uint32_t i = 0; i < mask->WordCount; i++) info->Flags[i] &= ~mask->MaskWords[i];
}

void MV1_SetAllChangeFlags(uint32_t* words, int bytes)
{
    if (words[0] & 1) return;
    Memory_Fill(words, 0xFF, static_cast<size_t>(bytes));
}

} // namespace Harvo
