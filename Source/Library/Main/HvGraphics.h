// Graphics core, shared internal header: the module record GRAPHICS_SYSTEM_STATE
// (screen settings, back-end choice, capabilities, present statistics), the
// draw-state block GRAPHICS_DRAW_STATE with the blend-mode numbering, the
// transform record GRAPHICS_TRANSFORM_STATE, the camera record CAMERA_STATE, the
// light table and lighting switches LIGHTING_STATE,
// and the functions the graphics modules (HvGraphics*.cpp) give each other.
#pragma once

#include "HvBaseImage.h"
#include "HvCommon.h"
#include "HvMemImg.h"
#include "Public/HarvoGraphics.h"
#include "Public/HarvoMath.h"
#include "Public/HarvoSystem.h"

namespace Harvo {

struct GRAPH_HANDLE;

// Draw-screen values.
const int DRAW_SCREEN_BACK = -2;
const int DRAW_SCREEN_OTHER = -3;
const int DRAW_SCREEN_FRONT = -4;
const int DRAW_SCREEN_SIZED = -6;
const int DRAW_SCREEN_OTHER2 = -16;

const int RENDER_TARGET_SLOTS = 8;
const int SAMPLER_COUNT = 16;

typedef int (*GRAPHICS_RESTORE_HANDLER)();

// Filled by the back-end when it creates its device.
struct GRAPHICS_CAPABILITIES {
    int RenderTargetCount;
    int MaxTextureWidth;
    int MaxTextureHeight;
    int MaxTextureSize;
    int MaxPrimitiveCount;
    int MaxVertexIndex;
    int TextureSquareOnly;
    int TexturePow2Required;
    int TextureNonPow2Conditional;
    // The device blends with subtract operations natively.
    int BlendOpSupported;
    int SeparateAlphaBlendSupported;
    // 1 when texel centres need no half-pixel offset.
    int PixelCenterCoordinates;
    // The library's own shader programs run (filters, models, movies).
    int ShadersAvailable;
    // The application's shader handles, constant registers and shader vertices work.
    int ApplicationShadersAvailable;
    // The Direct3D 9 adapter's driver name and description, in the narrow character code.
    char AdapterDriverName[512];
    char AdapterDescription[512];
};

struct GRAPHICS_SYSTEM_STATE {
    // Screen mode: ScreenColorBitDepth 0 (not set), 8, 16 or 32; ScreenRefreshRate 0 = any.
    int ScreenWidth;
    int ScreenHeight;
    int ScreenColorBitDepth;
    int ScreenRefreshRate;
    // Full-screen resolution mode as requested and as in effect.
    int FullScreenResolutionMode;
    int FullScreenResolutionModeInEffect;
    // The application's request not to use hardware rendering.
    int NotUseHardware;
    // 1 while a Direct3D 11 or Direct3D 9 device exists (set by the back-end).
    int HardwareFlag;
    // The display mode full screen uses and the rectangle the screen is scaled into on it.
    DISPLAY_MODE FullScreenDisplayMode;
    RECT FullScreenScaleRect;
    // Desktop rectangle of the display the last full-screen device was made on.
    RECT FullScreenDisplayRect;
    int FullScreenScalingFilter;
    int FullScreenScalingParam;
    int ScreenWidthOrDefault;
    int ScreenHeightOrDefault;
    int Emulate320x240;
    int ModeChangeRunning;
    int PreviousScreenWidth;
    int PreviousScreenHeight;
    // 1 while the platform present runs.
    int PresentRunning;
    int ClearColorSet;
    int ClearRed, ClearGreen, ClearBlue, ClearAlpha;
    // 1 = presents do not wait for the vertical blank.
    int VSyncOff;
    uint32_t TransparentColor;
    // Run after a device re-creation in place of the default graph restore.
    GRAPHICS_RESTORE_HANDLER RestoreCallback;
    int Initialized;
    // 1 while Graphics_Terminate deletes resources.
    int ShuttingDown;
    int MultiSampleCount;
    int MultiSampleQuality;
    // 1 = a screen-mode change keeps every resource.
    int KeepDeviceOnModeChange;
    // Counted by the back-ends, latched and restarted at each present.
    int DrawCallCount;
    int LastFrameDrawCalls;
    // Performance-counter values: [0] of the last present, [1] of the one before.
    uint64_t PresentTime[2];
    GRAPHICS_CAPABILITIES Caps;
    void* UserScreenBuffer;
    int UserScreenBufferFormat;
    int DrawToUserScreenBuffer;
    int PresentSourceRectEnabled;
    RECT PresentSourceRect;
    // Set while a present draws the on-screen log.
    int DrawingScreenLog;
    // Software path: the screen, the present's auxiliary image and the font renderer's work images,
    // all of the screen size; the image software drawing writes to and the blend graph's image or null.
    MEMIMG ScreenImage;
    MEMIMG AuxScreenImage;
    MEMIMG FontWorkImage;
    MEMIMG FontWorkAlphaImage;
    MEMIMG* SoftDrawTarget;
    MEMIMG* SoftBlendImage;
};

extern GRAPHICS_SYSTEM_STATE GraphicsState;

// The hardware path: a device exists and the library does not draw into the application's buffer.
inline bool Graphics_HardwarePathUsable()
{
    return GraphicsState.HardwareFlag == 1 && GraphicsState.DrawToUserScreenBuffer == 0;
}

// Graphics have started and draw through the software renderer.
inline bool Graphics_SoftwarePathInUse()
{
    return GraphicsState.Initialized && !Graphics_HardwarePathUsable();
}

struct GRAPHICS_DRAW_STATE {
    uint32_t WorkBufferSizes[3];
    int BuiltinTextureHandles[10];
    // Everything from ZTest2D on is zeroed by the reset.
    int ZTest2D, ZWrite2D, ZCompare2D, ZBias2D;
    int ZTest3D, ZWrite3D, ZCompare3D, ZBias3D;
    int DrawAreaEmpty;
    int AlphaInNoBlendMode;
    int FillMode;
    int CullMode;
    int FrustumFarDepthNegative;
    int AddressModeU[SAMPLER_COUNT];
    int AddressModeV[SAMPLER_COUNT];
    int AddressModeW[SAMPLER_COUNT];
    int FogEnable;
    int FogMode;
    uint32_t FogColor;
    float FogStart, FogEnd;
    float FogDensity;
    float Draw2DDepth;
    int SamplingMode;
    int MaxAnisotropy;
    int LargeCoordinate3DMode;
    int DrawTargetHasAlpha;
    int BlendMode;
    int BlendParam;
    int CustomBlend[7];
    int ShapeStateSaved;
    int SavedBlendMode, SavedBlendParam, SavedSamplingMode;
    uint32_t SavedBright;
    int BlendGraph;
    int BlendGraphBorderParam, BlendGraphBorderRange;
    int BlendGraphOffsetX, BlendGraphOffsetY;
    int BlendGraphCoordMode;
    int AlphaTestMode;
    int AlphaTestRef;
    int SpecularOff;
    int ShadowMapSlots[3];
    int ShadowMapSlotCount;
    int ShadowMapSetupRequested;
    int ShadowMapDrawing;
    int ShadowMapDrawingHandle;
    // 0x00RRGGBB.
    uint32_t Bright;
    int ForceDiffuseColor;
    float ColorOffsetF[3];
    int ColorOffset[3];
    int KeepDestAlpha;
    int IgnoreTextureColor;
    // Slot 0 is the draw screen.
    int RenderTargets[RENDER_TARGET_SLOTS];
    int RenderTargetSurfaces[RENDER_TARGET_SLOTS];
    int RenderTargetMipLevels[RENDER_TARGET_SLOTS];
    int DepthBufferGraph;
    // Left, top, right, bottom; right and bottom exclusive.
    int RequestedDrawArea[4];
    int DrawArea[4];
    float DrawAreaF[4];
    int DrawTargetWidth, DrawTargetHeight;
    float ViewportScale;
    int User2DMatrixEnabled;
    int Projection2DApplied;
};

extern GRAPHICS_DRAW_STATE GraphicsDrawState;
// Set by every setter whose value the back-end reads at draw time; cleared by the back-end.
extern int DrawStateDirty;

struct GRAPHICS_TRANSFORM_STATE {
    MAT4D User2DMatrixD;
    MAT4 User2DMatrix;
    int Matrices3DApplied;
    int WorldApplied;
    MAT4D WorldMatrixD;
    MAT4 WorldMatrix;
    int ViewApplied;
    MAT4D ViewMatrixD;
    MAT4 ViewMatrix;
    int ProjectionApplied;
    MAT4D ProjectionMatrixD;
    MAT4 ProjectionMatrix;
    // 0 perspective, 1 orthographic, 2 user matrix.
    int ProjectionMode;
    double NearDistance;
    double FarDistance;
    double PixelAspect;
    double FieldOfView;
    double OrthoHeight;
    MAT4D ProjectionSource;
    int ResetOnDrawTargetChangeOff;
    MAT4D DrawAreaViewportD;
    MAT4 DrawAreaViewport;
    MAT4D DrawAreaViewportInverseD;
    MAT4 DrawAreaViewportInverse;
    MAT4D ViewportMatrixD;
    MAT4 ViewportMatrix;
    int ComposedValid;
    MAT4D ComposedD;
    MAT4 Composed;
    int ComposedInverseValid;
    MAT4D ComposedInverseD;
    MAT4 ComposedInverse;
    MAT4D WorldView;
    MAT4D ViewProjectionViewport;
    MAT4D BillboardD;
    MAT4 Billboard;
    // [depth 0 near, 1 far][row 0 top, 1 bottom][column 0 left, 1 right].
    VEC3D FrustumCorners[2][2][2];
    // Left, right, bottom, top, near, far; a x + b y + c z + d >= 0 inside.
    VEC4D FrustumPlanes[6];
    int ProjectionViewportInverseValid;
    MAT4D ProjectionViewportInverse;
    int TextureTransformEnabled;
    int TextureTransformApplied;
    MAT4 TextureTransformMatrix;
};

extern GRAPHICS_TRANSFORM_STATE TransformState;

struct CAMERA_STATE {
    VEC3D CameraEye;
    VEC3D CameraTarget;
    VEC3D CameraUp;
    double CameraYaw;
    double CameraPitch;
    double CameraRoll;
    MAT4D CameraViewMatrix;
    double ViewportCenterX;
    double ViewportCenterY;
};

extern CAMERA_STATE CameraState;

// Screen draw settings saved and put back by drawing helpers.
struct DRAW_SETTINGS_SNAPSHOT {
    int HardwareRendering;
    int ReservedSetting;
    int ClearColor[4];
    int BlendMode, BlendParam;
    int SamplingMode;
    int PresentVSync;
    int DrawScreen;
    MAT4D ViewMatrix;
    MAT4D ProjectionMatrix;
    MAT4D ViewportMatrix;
    MAT4D WorldMatrix;
    int ProjectionMode;
    double FieldOfView, OrthoHeight, NearDistance, FarDistance, PixelAspect;
    MAT4D UserProjectionMatrix;
    RECT DrawArea;
    int AddressModeU[SAMPLER_COUNT];
    int AddressModeV[SAMPLER_COUNT];
    int AddressModeW[SAMPLER_COUNT];
    int MaxAnisotropy;
    int CullMode;
};

// One vertex of a 2D list: position in draw-target pixels, texture coordinates in the whole texture.
struct GRAPH_LIST_VERTEX {
    float X, Y;
    float U, V;
};

// Quad k uses vertices 4k to 4k + 3: top-left, top-right, bottom-left, bottom-right.
struct GRAPH_QUAD_LIST {
    int QuadCount;
    const GRAPH_LIST_VERTEX* Vertices;
    int GraphHandle;
    int TransparencyFlag;
    // 1 when the positions were made for the pixel centres of the back-end already (the anti-aliased shapes).
    int OnPixelCentres;
};

// Triangle k uses vertices 3k to 3k + 2.
struct GRAPH_TRIANGLE_LIST {
    int TriangleCount;
    const GRAPH_LIST_VERTEX* Vertices;
    int GraphHandle;
    int TransparencyFlag;
    // 1 when the positions were made for the pixel centres of the back-end already (the anti-aliased shapes).
    int OnPixelCentres;
};

// ---- Screen settings and the full-screen placement (HvGraphics.cpp).
int Graphics_GetFullScreenModeInEffect();
// 1 when not windowed and a full-screen mode other than 0 is in effect.
int Graphics_IsDisplayModeFullScreen();
int GetScreenBitDepth();
int GetMainScreenSize(int* width, int* height);
int SetScreenMode(int width, int height, int colorBitDepth, int refreshRate);
// Modes of one monitor, building the monitor table on demand; -1 when it cannot be built.
int Graphics_GetDisplayModeCount(int monitor);
int Graphics_GetDisplayMode(DISPLAY_MODE* out, int index, int monitor);
int Graphics_SetRestoreHandler(GRAPHICS_RESTORE_HANDLER handler);
int HasGraphRestoreHandler();
// The restore sequence the back ends run after re-creating the device and the textures: discard, then restore.
int Graphics_DeleteDiscardableGraphs();
int Graphics_RestoreAllResources();
// The default restore: every graph refilled from its restore source.
int Graphics_RestoreAllGraphs();
int Graphics_SelectFullScreenDisplayMode();
int Graphics_UpdateFullScreenScaleRect();
const COLOR_FORMAT_DESC* Graphics_GetScreenColorInfo();
void Graphics_SetMainScreenSize(int width, int height);
int Graphics_SetDepthBufferFormat(int width, int height, int bitDepth);
// -1 keeps the current width, height, bits or rate; either force flag changes even to the same mode.
// 0, or -1 when no mode at all could be started.
int Graphics_ChangeScreenMode(int width, int height, int colorBits, int force1, int refreshRate, int force2);
int Graphics_GetScreenModeInfo(int* width, int* height, int* colorBits);
// Display (desktop) positions to screen positions and back, through the full-screen placement.
int Graphics_DisplayToScreenPos(int x, int y, int* outX, int* outY);
int Graphics_ScreenToDisplayPos(int x, int y, int* outX, int* outY);
// Resets the device for the current screen mode.
int Graphics_ReapplyDeviceSettings();
// Hands a new screen mode (size flag 1) or a reset (size flag 0) to the back end; the back end's result.
int Graphics_ApplyScreenMode(int sizeFlag, int width, int height, int colorBits, int refreshRate);
// The transparent (colour-key) colour as 0x00RRGGBB.
uint32_t Graphics_GetTransparentColor();

// ---- Depth-only drawing (HvDrawDepthOnly.cpp): the draw state that stamps depth 0.9 (flag set) or 0.0
// and keeps the colour target, and back; a begin inside a begin is ignored and logged, and so is its end.
void Graphics_BeginDepthOnlyDraw(int depthFlag);
void Graphics_EndDepthOnlyDraw();

struct MEMIMG_TRIANGLE_VERTEX;

// ---- Software path (HvGraphicsSoft.cpp): the screen images and the drawers on SoftDrawTarget; 0 unless said.
// What the software renderer has no drawing for: such a call returns -1 instead of drawing nothing.
enum SOFT_REFUSAL {
    SOFT_REFUSAL_BLEND_MODE,   // a blend mode other than 0 to 4, 10 and 11
    SOFT_REFUSAL_3D,           // 3D primitives, shapes and graphs, vertex buffers, 3D vertex arrays
    SOFT_REFUSAL_POINTS_LINES, // the point and line forms of the 2D vertex arrays
    SOFT_REFUSAL_DEPTH,        // depth-only drawing
    SOFT_REFUSAL_COUNT
};
// -1, logging what was refused the first time since the screen images were made.
int Graphics_SoftRefuse(SOFT_REFUSAL what);
// 0 when the software drawers blend in the blend mode in force, else the blend-mode refusal.
int Graphics_SoftCheckBlendMode();
// 0, or -1 after logging which image could not be made.
int Graphics_CreateScreenImages();
int Graphics_FreeScreenImages();
// ---- The software path's blend graph (HvGraphicsSoftBlend.cpp).
// Keeps the kind with its ratio (kind 0) or border (kind 1, the level table) and points SoftBlendImage at
// an 8-bit blend graph's image (none for another graph, prepared per draw, or for no graph).
void Graphics_SoftSetBlendGraph(GRAPH_HANDLE* record, int kind, const int* values);
// Before a draw of the graph: the blend graph's 8-bit values under it (the blend-graph offset applied) into
// SoftBlendImage, or for kind 0 the graph cross-faded into the blend graph; -1 when memory runs out.
int Graphics_SoftPrepareBlendGraph(const GRAPH_HANDLE* graph, const GRAPH_HANDLE* blend);
// The image a software draw of the graph reads: its software image, or its cross-faded copy; null without one.
const MEMIMG* Graphics_SoftGraphImage(const GRAPH_HANDLE* graph);
// The blend image a draw of the source reads with the transparency flag (none where the devices blend nothing).
const MEMIMG* Graphics_SoftBlendImageFor(const MEMIMG* source, int transparent);
void Graphics_SoftFreeBlendImages();

// The draw-target graph's software image, else the screen image (also under the mask screen).
MEMIMG* Graphics_SoftDrawScreenImage();
// Points SoftDrawTarget at the draw-target graph's software image, else at the screen.
void Graphics_SelectSoftDrawTarget();
// Fills the rectangle (null: the whole image) of the draw-target graph's image or of the screen with the
// background colour, whatever the mask screen.
int Graphics_SoftClearDrawTarget(const RECT* rect);
// Fills the rectangle of the graph's software image with the colour: an opaque image through the box
// drawer under the software draw state (alpha unused), an image with alpha by replacing colour and alpha.
// 0, or -1 for a palette image and in a blend mode without a software form.
int Graphics_SoftFillGraphRect(GRAPH_HANDLE* graph, const RECT& rect, int r, int g, int b, int a);
int Graphics_SoftDrawPixel(int x, int y, uint32_t color);
int Graphics_SoftSetPixelList(const PIXEL_SET_ENTRY* points, int count);
int Graphics_SoftDrawLine(int x1, int y1, int x2, int y2, uint32_t color);
int Graphics_SoftDrawLineList(const LINE_DRAW_RECORD* lines, int count);
int Graphics_SoftDrawBoxOutline(int x1, int y1, int x2, int y2, uint32_t color);
int Graphics_SoftDrawFilledBox(int x1, int y1, int x2, int y2, uint32_t color);
int Graphics_SoftDrawFilledBoxList(const BOX_DRAW_RECORD* boxes, int count);
int Graphics_SoftDrawCircle(int x, int y, int radius, uint32_t color, int fill, int evenWidth, int evenHeight);
int Graphics_SoftDrawOval(int x, int y, int radiusX, int radiusY, uint32_t color, int fill, int shiftX, int shiftY);
// A graph's software image at its own size with its top-left at (x, y), or stretched into the rectangle,
// with the blend graph's image when one is set.
int Graphics_SoftDrawGraph(int x, int y, const GRAPH_HANDLE* graph, int transparent);
int Graphics_SoftDrawGraphStretched(int x1, int y1, int x2, int y2, const GRAPH_HANDLE* graph, int transparent);
// Rings of the thickness from the span tables; 0, or -1 when the span table cannot be had or
// (oval) a ring radius is not positive.
int Graphics_SoftDrawThickCircle(int x, int y, int radius, uint32_t color, int thickness);
int Graphics_SoftDrawThickOval(int x, int y, int radiusX, int radiusY, uint32_t color, int thickness);
// Filled (fill 1) or as outlines; the quadrangle's corners run clockwise.
int Graphics_SoftDrawTriangle(int x1, int y1, int x2, int y2, int x3, int y3, uint32_t color, int fill);
int Graphics_SoftDrawQuadrangle(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, uint32_t color,
                                int fill);
// Three vertices {x, y, u, v} textured from the graph, or filled with the colour without one.
int Graphics_SoftDrawTexturedTriangle(const MEMIMG_TRIANGLE_VERTEX* vertices, const GRAPH_HANDLE* graph,
                                      int transparent, uint32_t color);
// The graph turned about its centre, placed at the centre truncated toward zero.
int Graphics_SoftDrawRotatedGraph(float x, float y, float scale, float angle, const GRAPH_HANDLE* graph,
                                  int transparent, int reverseX, int reverseY);
int Graphics_SoftDrawRotatedGraphD(float x, float y, double scale, double angle, const GRAPH_HANDLE* graph,
                                   int transparent, int reverseX, int reverseY);
// The whole source on four corners (pixel edges, strip order: top-left, top-right, bottom-left,
// bottom-right) as the affine triangles (0, 1, 2) and (1, 2, 3), filled and sampled at pixel centres as
// the devices draw them, their shared diagonal once.
void Graphics_SoftDrawImageQuad(MEMIMG* target, const MEMIMG* source, const POINT* corners, int transparent,
                                const MEMIMG* blendImage);
// Corners in strip order: top-left, top-right, bottom-left, bottom-right.
int Graphics_SoftDrawGraphQuad(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4,
                               const GRAPH_HANDLE* graph, int transparent);
int Graphics_SoftDrawGraphQuadF(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                                const GRAPH_HANDLE* graph, int transparent);
// A textured 2D list (elements of 3 or 4 vertices, texture coordinates over the graph's image): each
// quad as triangles (0, 1, 2) and (1, 2, 3), in the bright colour, filled and sampled at pixel centres
// as on Direct3D 9.
int Graphics_SoftDrawGraphList(const GRAPH_LIST_VERTEX* vertices, int elements, int verticesPerElement,
                               const GRAPH_HANDLE* graph, int transparent);

// ---- Module life (HvGraphics.cpp).
// 0, or -1 when the back-end could not be set up or finished (everything undone).
int Graphics_Initialize();
// Always 0; also when graphics never started.
int Graphics_Terminate();
int Graphics_DeleteAllShaders();
int Graphics_DeleteAllShaderConstantBuffers();
int Graphics_DeleteAllVertexBuffers();
int Graphics_DeleteAllIndexBuffers();
int Graphics_GetReservedSetting();

// ---- Present (HvGraphicsScreen.cpp).
int Graphics_Present();
int Graphics_RepaintScreen(int flag);
void Graphics_RecordPresentTime();

// ---- Draw target (HvGraphicsScreen.cpp).
// Size of a draw-screen value: the screen for -2 and -4, the stored draw size for -6,
// a graph's size at the mip level; -1 for anything else.
int Graphics_QueryDrawScreenSize(int screen, int mipLevel, int* width, int* height);
int Graphics_SetupDrawTargetDepthBuffer();
int Graphics_UpdateDrawTargetState();
int Graphics_ResetDrawAreaAndCamera(int previous);

// ---- Draw state (HvGraphicsState.cpp).
int Graphics_InitDrawState();
// Waits while the application is inactive, unless an activation is being processed.
void Graphics_WaitWhileInactive();
// Puts the bright colour 0x00RRGGBB into force without the public setter's compare, for the
// software drawers or the back-end's draw colour; nothing when it is in force already.
void Graphics_PutDrawBright(uint32_t bright);

// ---- Screen pixel access (HvGraphicsPixel.cpp).
// Target -1 is the draw screen with its surface and mip level; a view of the rectangle, 0 or -1.
int Graphics_LockScreenPixels(const RECT* rect, BASEIMAGE* view, int target, int surface, int mipLevel, int lockMode,
                              int tileIndex);
int Graphics_UnlockScreenPixels();
// A layered main window takes the back screen's pixels (read with the back screen as the draw screen for
// the time of the read); 0, or -1 when they cannot be read.
int Graphics_UpdateLayeredWindowFromBackScreen();
int Graphics_ReadDrawScreenPixel(int x, int y);
int Graphics_CaptureScreenRectToBaseImage(int x1, int y1, int x2, int y2, BASEIMAGE* destination, int destX,
                                          int destY);
// Source is a screen value or a graph; 0 or -1.
int Graphics_CopyScreenRectToGraph(int source, int surface, int mipLevel, int x1, int y1, int x2, int y2, int destX,
                                   int destY, int destination);
int Graphics_FillGraph(int graph, int r, int g, int b, int a, int noWait);
// Draws the pending vertex batch of the back-end.
void Graphics_FlushBatch();
int Graphics_SetBlendGraph(int graph, int kind, const int* params);

// ---- Transforms (HvGraphicsTransform.cpp; the matrix setters and getters are public).
// What a device reset gives the new device again at its end: the matrices and the requested draw area.
struct GRAPHICS_KEPT_DRAW_STATE {
    MAT4D World, View, Projection, Viewport;
    int DrawArea[4];
};
GRAPHICS_KEPT_DRAW_STATE Graphics_KeepDrawState();
// The draw area alone, before the application redraws after a reset.
void Graphics_PutBackDrawArea(const GRAPHICS_KEPT_DRAW_STATE& kept);
// The draw area and the world matrix back, and with viewToo the view, projection and viewport matrices.
void Graphics_PutBackDrawState(const GRAPHICS_KEPT_DRAW_STATE& kept, int viewToo);
int Graphics_RebuildProjection();
int Graphics_ComposeMatrices();
// The screen rectangle around world points through the composed matrices, a pixel wider on each side; -1 for no rect.
// With reciprocal set the projected x and y are multiplied by 1 / w instead of divided by w.
int Graphics_ProjectedPointsRect(const VEC3* const* points, int count, RECT* rect, int reciprocal = 0);
// Builds the draw-area viewport and its inverse from DrawArea.
void Graphics_SetDrawAreaViewport();
// Resets the transform record to identity matrices and the default projection parameters.
void Graphics_ResetTransformState();

// ---- Large coordinates and billboards (HvGraphics3DDraw.cpp).
// What Graphics_BeginLarge3DPosDraw replaces; the caller keeps it for Graphics_EndLarge3DPosDraw.
struct LARGE_3D_POS_DRAW_INFO {
    MAT4D SavedWorld;
    MAT4D SavedView;
};

// Re-bases 3D drawing on base: positions are then sent relative to it, the world matrix carries
// the offset into view space and the view is the identity until the end call.
void Graphics_BeginLarge3DPosDraw(LARGE_3D_POS_DRAW_INFO* info, VEC3D base);
void Graphics_EndLarge3DPosDraw(const LARGE_3D_POS_DRAW_INFO* info);
// v (x right, y up in the view plane; z ignored) turned into world space and added to offset.
void Graphics_RotateByBillboardMatrix(VEC3* v, VEC3 offset);
struct GRAPH_DRAW_INFO;
// One tile of a 3D sprite: world corners in Z order (top-left, top-right, bottom-left, bottom-right), the
// texture coordinates of its left and right, top and bottom edges, and its graph-space edges.
struct BILLBOARD_TILE {
    VEC3 World[4];
    float U[2], V[2];
    float GraphX[2], GraphY[2];
};
// Tile t of the graph on a billboard size units wide at position, (cx, cy) the anchor as fractions of the
// width and height, turned by angle and mirrored by the flags; the camera's right and up from the
// billboard rotation.
void Graphics_PlaceBillboardTile(const VEC3& position, float cx, float cy, float size, float angle,
                                 const GRAPH_HANDLE* graph, const GRAPH_DRAW_INFO& t, int reverseX, int reverseY,
                                 BILLBOARD_TILE* out);
// Tile t at its own part (bilinear) of the quadrangle of offsets x, y in the camera plane around position,
// clockwise from the graph's top-left.
void Graphics_PlaceBillboardQuadTile(const VEC3& position, const float (&x)[4], const float (&y)[4],
                                     const GRAPH_HANDLE* graph, const GRAPH_DRAW_INFO& t, BILLBOARD_TILE* out);

// ---- Camera (HvGraphicsCamera.cpp).
// The default camera for the current draw-screen size.
int Graphics_ResetCameraForDrawScreen();
int Graphics_DeriveCameraAngles();

// ---- Outline span tables and work buffers (HvGraphicsSpans.cpp).
// One scan row of a ring: where its outer outline begins and ends and where the gap lies.
struct SCAN_SPAN {
    int16_t OuterLeft;
    int16_t OuterRight;
    int16_t InnerLeft;
    int16_t InnerRight;
    // Bits 0-3: OuterLeft, OuterRight, InnerLeft, InnerRight hold a value.
    int16_t Flags;
};

// Fill a zeroed table indexed by row (draw-area bottom rows) with a ring of the thickness; only
// rows inside the draw area are written. 0; the oval answers -1 when a ring radius is not positive.
int Graphics_BuildCircleSpans(int cx, int cy, int radius, int thickness, SCAN_SPAN* table);
int Graphics_BuildOvalSpans(int cx, int cy, int rx, int ry, int thickness, SCAN_SPAN* table);
// Work buffer 0 (vertex scratch), 1 (span tables) or 2 grows to at least size bytes and never
// shrinks; 0, or -1 for another index or when memory runs out (the old block stays).
int Graphics_ReserveWorkBuffer(int index, uint32_t size);
// The block of a work buffer, null before its first reserve.
void* Graphics_WorkBuffer(int index);
int Graphics_ReleaseWorkBuffers();

// ---- Draw prologue (HvGraphicsDraw2D.cpp).
void Graphics_BeginDraw2D();
void Graphics_BeginDraw3D(int worldSetByCaller);
void Graphics_ReapplyFogEnable();
void Graphics_BlendEmulationPrePass(const RECT* area);
void Graphics_BlendEmulationPostPass(const RECT* area);
int Graphics_CaptureScreenDrawSettings(DRAW_SETTINGS_SNAPSHOT* out);
int Graphics_ApplyScreenDrawSettings(const DRAW_SETTINGS_SNAPSHOT* in);
int Graphics_SetReservedSetting(int value);
int Graphics_SetReservedSettingNegated(int value);

// ---- 2D lists (HvGraphicsDraw2D.cpp): 0 drawn or nothing to do, -1 on failure, else the dispatcher's result.
int Graphics_DrawQuadList2D(const GRAPH_QUAD_LIST* list);
int Graphics_DrawTriangleList2D(const GRAPH_TRIANGLE_LIST* list);
// 0 when a draw of the graph may go on with the blend graph set, -1 to refuse it.
int Graphics_CheckBlendGraphSize(const GRAPH_HANDLE* graph);

// ---- Built-in textures (HvGraphicsBuiltinTexture.cpp).
// The 8 x 8 white graph untextured primitives are drawn through, made on first use; -1 when it cannot be made.
int Graphics_GetWhiteTexture();
// 4 x 4 four-channel float graph of fixed random values (v, v, v, 1), made on first use; -1 when it cannot be made.
int Graphics_GetFloatNoiseTexture();
// Edge masks of the anti-aliased shapes, white with the mask as alpha, or the mask in every channel when
// premultiplied is non-zero; made on first use, -1 when the graph cannot be made.
int Graphics_GetAAEdgeTexture(int premultiplied);
int Graphics_GetAAStrokeTexture(int premultiplied);
int Graphics_GetAAOutlineTextureA(int premultiplied);
int Graphics_GetAAOutlineTextureB(int premultiplied);
// The colour of the same hue and saturation whose largest channel is 255 (white for greys and black);
// inputs above 255 count as 255.
void Graphics_MaxLuminanceColor(int r, int g, int b, uint8_t* outR, uint8_t* outG, uint8_t* outB);
// Side of the colour lookup volume: texel (x, y, z) holds the full-brightness colour of (2x, 2y, 2z).
const int MAX_LUMINANCE_SIDE = 128;
// Fills the lookup at the given row and slice pitches, texels blue, green, red, 255; those with all
// three coordinates below 8, too dark to have a hue, are white.
void Graphics_FillMaxLuminanceVolume(uint8_t* texels, size_t rowPitch, size_t slicePitch);

// ---- Lights (HvGraphicsLight.cpp).
const int LIGHT_TABLE_SIZE = 4096;
const int LIGHT_LIST_SIZE = 256;
const int LIGHT_SHADOW_SLOTS = 3;

enum LIGHT_KIND {
    LIGHT_KIND_POINT = 1,
    LIGHT_KIND_SPOT = 2,
    LIGHT_KIND_DIRECTIONAL = 3,
};

// The device light layout, handed to the back-ends as it stands.
struct LIGHT_PARAM {
    int Kind;
    FLOAT_COLOR Diffuse;
    FLOAT_COLOR Specular;
    FLOAT_COLOR Ambient;
    VEC3 Position;
    VEC3 Direction;
    float Range;
    float Falloff;
    float Attenuation0, Attenuation1, Attenuation2;
    float Theta;
    float Phi;
};

struct LIGHT_HANDLE {
    int CheckValue;
    int Handle;
    LIGHT_PARAM Param;
    // Index the back-end knows the light by, -1 while it is not in the enabled list.
    int ListIndex;
    int Enabled;
    // Parameters changed since the last push to the back-end.
    int Changed;
    int ShadowSlotOff[LIGHT_SHADOW_SLOTS];
};

struct LIGHTING_STATE {
    LIGHT_HANDLE* LightTable[LIGHT_TABLE_SIZE];
    int LightCount;
    // One past the highest slot handed out.
    int NextFreeSlot;
    int CheckCounter;
    int EnabledCount;
    int LastEnabledIndex;
    int EnabledList[LIGHT_LIST_SIZE];
    int LightsChanged;
    // Set by a back-end that re-created its device: every enabled light is pushed again.
    int ForceLightPush;
    int DefaultLight;
    int LightingOff;
    MATERIAL_PARAM Material;
    int MaterialChanged;
    FLOAT_COLOR GlobalAmbient;
    int VertexDiffuseOff;
    int VertexSpecularOff;
    int LightingShaderSwitchOff;
};

extern LIGHTING_STATE LightingState;

// The record of a valid light handle, else null.
LIGHT_HANDLE* Graphics_FindLight(int light);
// A new enabled light of kind 0 with the default values; -1 when no slot or memory is left.
int Graphics_CreateLight();
// Start-up: the material defaults, the lights to be pushed again and the default light; -1 when it cannot be made.
int Graphics_InitLighting();
// Shut-down: deletes every light, the default one last.
int Graphics_TerminateLighting();
// Rebuilds the enabled list and pushes what changed to the back-end; 0.
int Graphics_UpdateEnabledLights();
int Graphics_UpdateLightsAndShadowParams();
int Graphics_UpdateShadowMapMatrices();

} // namespace Harvo
