// Fuzz target of the stand-in Live2D core's moc reader: a moc that revives
// must also lay out, initialise and evaluate a model without a fault, with
// every parameter at its minimum, then its maximum.
#include "HvLive2DStandIn.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace {

void Evaluate(void* model)
{
    int parameters = csmGetParameterCount(model);
    float* values = csmGetParameterValues(model);
    const float* minimum = csmGetParameterMinimumValues(model);
    const float* maximum = csmGetParameterMaximumValues(model);
    for (int pass = 0; pass < 2; pass++) {
        for (int i = 0; i < parameters; i++) values[i] = pass == 0 ? minimum[i] - 1 : maximum[i] + 1;
        csmUpdateModel(model);
        csmResetDrawableDynamicFlags(model);
    }
    int drawables = csmGetDrawableCount(model);
    const int* indexCounts = csmGetDrawableIndexCounts(model);
    const int* vertexCounts = csmGetDrawableVertexCounts(model);
    const uint16_t** indices = csmGetDrawableIndices(model);
    const csmVector2** positions = csmGetDrawableVertexPositions(model);
    const int* maskCounts = csmGetDrawableMaskCounts(model);
    const int** masks = csmGetDrawableMasks(model);
    volatile float sink = 0;
    for (int d = 0; d < drawables; d++) {
        for (int i = 0; i < indexCounts[d]; i++) sink = sink + positions[d][indices[d][i]].X;
        for (int m = 0; m < maskCounts[d]; m++) sink = sink + float(vertexCounts[masks[d][m]]);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    // Exactly the input's size, so that a read past it is caught.
    uint8_t* moc = new (std::align_val_t(64)) uint8_t[size + (size == 0)];
    std::memcpy(moc, data, size);
    if (csmReviveMocInPlace(moc, static_cast<unsigned int>(size)) != nullptr) {
        unsigned int bytes = csmGetSizeofModel(moc);
        if (bytes <= (64u << 20)) {
            uint8_t* block = new (std::align_val_t(16)) uint8_t[bytes];
            void* model = csmInitializeModelInPlace(moc, block, bytes);
            if (model != nullptr) Evaluate(model);
            operator delete[](block, std::align_val_t(16));
        }
    }
    operator delete[](moc, std::align_val_t(64));
    return 0;
}
