// The stand-in core's 36 entry points, with the arguments and results the
// library's core binding expects; exported by name through the .def files.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// Canvas size and origin are written through this struct, and vertex positions and UVs are handed
// out as arrays of it, so its order and its two-float size belong to the C interface.
struct csmVector2 {
    float X;
    float Y;
};
typedef void (*csmLogFunction)(const char* message);

unsigned int csmGetVersion();
unsigned int csmGetLatestMocVersion();
unsigned int csmGetMocVersion(const void* address, unsigned int size);
csmLogFunction csmGetLogFunction();
void csmSetLogFunction(csmLogFunction handler);
// The caller supplies the memory for the moc and for the model, and nothing declared here releases
// either. A model therefore takes three calls: revive the moc, ask csmGetSizeofModel for the size,
// then initialize the model in a block of that size.
void* csmReviveMocInPlace(void* address, unsigned int size);
unsigned int csmGetSizeofModel(const void* moc);
void* csmInitializeModelInPlace(const void* moc, void* address, unsigned int size);
void csmUpdateModel(void* model);
void csmReadCanvasInfo(const void* model, csmVector2* size, csmVector2* origin, float* pixelsPerUnit);
int csmGetParameterCount(const void* model);
const char** csmGetParameterIds(const void* model);
const float* csmGetParameterMinimumValues(const void* model);
const float* csmGetParameterMaximumValues(const void* model);
const float* csmGetParameterDefaultValues(const void* model);
// Unlike the minimum, maximum and default arrays, this one is not const: the caller sets
// parameters by writing through the pointer.
float* csmGetParameterValues(void* model);
int csmGetPartCount(const void* model);
const char** csmGetPartIds(const void* model);
float* csmGetPartOpacities(void* model);
const int* csmGetPartParentPartIndices(const void* model);
int csmGetDrawableCount(const void* model);
const char** csmGetDrawableIds(const void* model);
const uint8_t* csmGetDrawableConstantFlags(const void* model);
const uint8_t* csmGetDrawableDynamicFlags(const void* model);
const int* csmGetDrawableTextureIndices(const void* model);
const int* csmGetDrawableDrawOrders(const void* model);
const int* csmGetDrawableRenderOrders(const void* model);
const float* csmGetDrawableOpacities(const void* model);
const int* csmGetDrawableMaskCounts(const void* model);
// Outer array with one pointer per drawable; the length of each inner array is the same index in
// csmGetDrawableMaskCounts. Positions and UVs pair with the vertex counts in this way, and indices
// with the index counts.
const int** csmGetDrawableMasks(const void* model);
const int* csmGetDrawableVertexCounts(const void* model);
const csmVector2** csmGetDrawableVertexPositions(const void* model);
const csmVector2** csmGetDrawableVertexUvs(const void* model);
const int* csmGetDrawableIndexCounts(const void* model);
const uint16_t** csmGetDrawableIndices(const void* model);
void csmResetDrawableDynamicFlags(void* model);

} // extern "C"
