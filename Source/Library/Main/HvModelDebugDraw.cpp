// The debug picture of a model: its world reference polygons' vertex normals
// and edges, and the lines of its whole-model hit grid, drawn as coloured line
// lists in world coordinates. No state.
// Calls: HvBaseImagePixel, HvDrawVertexArray, HvGraphicsTransform,
// HvMathMatrix, HvModel, HvModelHit, HvModelRender, Windows/HvGraphicsWin.
#include "HvModel.h"

#include "HvGraphics.h"
#include "HvGraphicsPlatform.h"
#include "Public/HarvoImage.h"
#include "Public/HarvoMath.h"
#include "Public/HarvoModelApi.h"
#include "Public/HarvoPrimitive.h"

namespace Harvo {

namespace {

// Must be even: AddLine stores two vertices at a time and tests for an exact match, so an odd size
// would be stepped over and the array overrun.
const int LINE_VERTICES = 300;

// Lines gathered and drawn 150 at a time.
struct LINE_BATCH {
    VERTEX_3D_COLOR_UV Vertices[LINE_VERTICES];
    int Count;
    COLOR_BGRA8 Color;
};

void DrawLines(LINE_BATCH* batch)
{
    if (batch->Count == 0) return;
    RenderPrimitives3DColorUV(batch->Vertices, batch->Count, PRIMITIVE_LINE_LIST, -5, 0);
    batch->Count = 0;
}

// Drawing as soon as the batch is full leaves room for the next line, so no check is needed before
// storing. A batch that is not full waits for the caller's DrawLines.
void AddLine(LINE_BATCH* batch, VEC3 from, VEC3 to)
{
    batch->Vertices[batch->Count++] = VERTEX_3D_COLOR_UV{from, batch->Color, 0.0f, 0.0f};
    batch->Vertices[batch->Count++] = VERTEX_3D_COLOR_UV{to, batch->Color, 0.0f, 0.0f};
    if (batch->Count == LINE_VERTICES) DrawLines(batch);
}

// The normal is scaled as it is, not normalized first: p (1, 2, 3), n (0, 1, 0) and length 5 give
// (1, 7, 3).
VEC3 Along(VEC3 p, VEC3 n, float length)
{
    return VEC3{p.x + n.x * length, p.y + n.y * length, p.z + n.z * length};
}

// Each loop includes its end value, as n cells have n + 1 borders. With d = {2, 3, 4} there are 5
// * 3 = 15 lines along y, 5 * 4 = 20 along x and 4 * 3 = 12 along z.
void DrawGrid(LINE_BATCH* batch, const MV1_INST_MODEL* model)
{
    int d[3];
    VEC3 lo, hi, cell;
    if (!MV1_GetModelHitGrid(model, d, &lo, &hi, &cell)) return;
    for (int k = 0; k <= d[2]; k++) {
        float z = lo.z + k * cell.z;
        for (int i = 0; i <= d[0]; i++) {
            float x = lo.x + i * cell.x;
            AddLine(batch, VEC3{x, lo.y, z}, VEC3{x, hi.y, z});
        }
        for (int j = 0; j <= d[1]; j++) {
            float y = lo.y + j * cell.y;
            AddLine(batch, VEC3{lo.x, y, z}, VEC3{hi.x, y, z});
        }
    }
    for (int j = 0; j <= d[1]; j++) {
        float y = lo.y + j * cell.y;
        for (int i = 0; i <= d[0]; i++) {
            float x = lo.x + i * cell.x;
            AddLine(batch, VEC3{x, y, lo.z}, VEC3{x, y, hi.z});
        }
    }
    DrawLines(batch);
}

} // namespace

int MV1RenderModelDebug(int handle, unsigned int color, int normals, float normalLength, int edges, int grid)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr) return -1;
    Graphics_Platform_FlushVertexBatch(0);
    MV1_FlushInstancedDraw();
    MAT4 saved, identity;
    Graphics_GetWorldMatrix(&saved);
    // The line positions are already in world coordinates, so the world matrix must be identity
    // while they are drawn; the saved one is put back at the end.
    Mat4IdentityOut(&identity);
    Graphics_SetWorldMatrix(&identity);

    LINE_BATCH batch;
    int r = 0, g = 0, b = 0;
    SplitColorCode(color, &r, &g, &b);
    batch.Color = COLOR_BGRA8{static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r), 255};
    batch.Count = 0;
    if (normals || edges) {
        // Normals are needed unless edges alone are wanted. The refresh and the get below take the
        // same arguments, so that the list read is the one just refreshed.
        int positionsOnly = edges && !normals ? 1 : 0;
        MV1RefreshRefPoly(handle, -1, 1, positionsOnly);
        MV1_REF_POLY_LIST list = MV1GetRefPoly(handle, -1, 1, positionsOnly);
        for (int part = 0; part < 2; part++) {
            if (!(part == 0 ? normals : edges)) continue;
            for (int p = 0; p < list.PolygonCount; p++) {
                const int* v = list.Polygons[p].VertexIndex;
                for (int k = 0; k < 3; k++) {
                    const MV1_REF_VERTEX& a = list.Vertices[v[k]];
                    if (part == 0) {
                        AddLine(&batch, a.Position, Along(a.Position, a.Normal, normalLength));
                    } else {
                        // The next corner wraps at 3, giving edges 0-1, 1-2 and 2-0; an edge
                        // shared by two polygons is drawn twice.
                        AddLine(&batch, a.Position, list.Vertices[v[(k + 1) % 3]].Position);
                    }
                }
            }
            DrawLines(&batch);
        }
    }
    if (grid) DrawGrid(&batch, model);
    Graphics_SetWorldMatrix(&saved);
    return 0;
}

} // namespace Harvo
