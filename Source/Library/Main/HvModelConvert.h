// The state of one conversion of an intermediate model into model base data,
// shared by the conversion driver (HvModelReadConvert.cpp) and the frame and
// mesh steps (HvModelReadMesh.cpp).
#pragma once

#include "HvModelRead.h"

namespace Harvo {

// The arrays of the vertex-data block, in block order.
enum {
    MV1_VDATA_POSITION0,
    MV1_VDATA_POSITION1,
    MV1_VDATA_POSITION2,
    MV1_VDATA_POSITION3,
    MV1_VDATA_LIST_VERTEX_INDEX,
    MV1_VDATA_FACE,
    MV1_VDATA_NORMAL,
    MV1_VDATA_FRAME_POSITION,
    MV1_VDATA_MESH_VERTEX,
    MV1_VDATA_SHAPE_VERTEX,
    MV1_VDATA_COUNT,
};

struct MV1_VDATA_AREA {
    uint8_t* Start;
    size_t Capacity; // bytes
    size_t Used;     // bytes
};

struct MV1_MERGE_NODE {
    int Vertex;
    uint32_t List;
    int Next;
};

struct MV1_CONVERT {
    const MV1_LOAD_PARAM* Param;
    MV1_READ_MODEL* Read;
    MV1_BASE_MODEL* Base;
    int Handle;
    int Async;
    int OnWorker;
    const MV1_FILE_CALLBACKS* Callbacks;
    wchar_t Directory[1538];
    int HasDirectory;
    int BonesPerList;
    int ChangeCounter;
    int IndexUsed;
    int IndexTotal;
    int DrawTableCapacity;   // bytes
    int MatrixTableCapacity; // bytes
    void* VertexBlock;
    MV1_VDATA_AREA Area[MV1_VDATA_COUNT];
    int* MergeHeads;
    MV1_MERGE_NODE* MergeNodes;
    int MergeNodeCapacity;
    int* VertexMap; // list vertex of each mesh vertex while a list is filled
    int WorkPositions;
    int WorkTriangles;
    int WorkVertices;
};

// A block holding the areas from a 16-byte aligned start, each area aligned; null when nothing is asked for.
void* MV1_AllocVertexAreas(const size_t* sizes, MV1_VDATA_AREA* areas, size_t* blockBytes);
// Points the base's array starts at the areas that hold something; the others get null.
void MV1_PointVertexAreas(MV1_BASE_MODEL* base, const MV1_VDATA_AREA* areas);
// Takes count records from an area of the vertex-data block; null when the area is full.
void* MV1_Convert_Take(MV1_CONVERT* c, int area, size_t bytes);

// ---- Preparation of one mesh: skin influences and the triangle-list plan (HvModelReadMesh.cpp).
int MV1_Convert_PlanMesh(MV1_CONVERT* c, MV1_READ_MESH* mesh);
// ---- Frames with their meshes, skin bones, shapes and light (HvModelReadMesh.cpp).
int MV1_Convert_Frames(MV1_CONVERT* c);

} // namespace Harvo
