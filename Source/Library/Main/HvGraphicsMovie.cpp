// Movies on graphs: the public movie controls by graph handle, the frame
// update the movie module calls after each refresh (it puts the current frame
// into the graph's textures or software image), the refresh before a draw,
// the movie size queries and the player that shows a movie file on the whole
// screen. Keeps no state but the description of the ARGB buffers.
// Calls: HvBaseImage, HvBaseImageCopy, HvDraw, HvDrawGraph, HvGraphFilter,
// HvGraphics, HvGraphicsDrawGraph, HvGraphicsGraph* (4 files),
// HvGraphicsScreen, HvInput, HvInputString, HvMemImg, HvMovie, HvMoviePlay,
// HvSystem, HvUseCLibOggTheora, HvUseCLibOggTheoraConvert,
// Windows/HvGraphicsWin, Windows/HvMovieWin; reads the records of
// HvGraphicsState, HvSound, Windows/HvWindow.
#include "HvGraphicsGraph.h"
#include "HvGraphicsPlatform.h"

#include "HvCharName.h"
#include "HvGraphics.h"
#include "HvGraphicsDrawGraph.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvMovie.h"
#include "HvSound.h"
#include "HvUseCLibOgg.h"
#include "HvWindow.h"
#include "Public/HarvoDraw.h"
#include "Public/HarvoFilter.h"
#include "Public/HarvoGraph.h"
#include "Public/HarvoGraphics.h"
#include "Public/HarvoInput.h"
#include "Public/HarvoKeyInput.h"
#include "Public/HarvoMovie.h"
#include "Public/HarvoSystem.h"

#include <cmath>

namespace Harvo {

namespace {

BASEIMAGE ArgbDescription;

// The movie a graph shows, or -1.
int MovieOf(const GRAPH_HANDLE* graph)
{
    return graph->SharedImage != nullptr && graph->SharedImage->MovieHandle >= 0 ? graph->SharedImage->MovieHandle
                                                                                  : -1;
}

// op(movie) for a graph that shows a movie; invalid for a bad graph, none for a plain one.
template <typename T, typename OP>
T WithGraphMovie(int graph, T invalid, T none, OP op)
{
    GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
    if (record == nullptr) return invalid;
    int movie = MovieOf(record);
    return movie >= 0 ? op(movie) : none;
}

// The frame image as the graph takes it: the picture inside the encoded frame,
// the colour half and the alpha half when the right half holds the alpha.
struct FRAME_SOURCES {
    BASEIMAGE Color;
    BASEIMAGE Alpha;
    bool HasAlpha;
};

FRAME_SOURCES FrameSources(const MOVIE_HANDLE_RECORD* movie)
{
    FRAME_SOURCES sources = {};
    sources.Color = *movie->CurrentFrameImage;
    int x = 0, y = 0;
    if (movie->IsTheora) Theora_GetPictureOffset(movie->Decoder, &x, &y);
    int pixelBytes = sources.Color.ColorData.PixelByte;
    sources.Color.GraphData = static_cast<uint8_t*>(sources.Color.GraphData) +
                              static_cast<ptrdiff_t>(y) * sources.Color.Pitch + static_cast<ptrdiff_t>(x) * pixelBytes;
    sources.Color.Width = movie->Width;
    sources.Color.Height = movie->Height;
    sources.HasAlpha = movie->OpenParam.AlphaInRightHalf != 0;
    if (sources.HasAlpha) {
        sources.Color.Width = movie->Width / 2;
        sources.Alpha = sources.Color;
        sources.Alpha.GraphData =
            static_cast<uint8_t*>(sources.Color.GraphData) + static_cast<ptrdiff_t>(movie->Width / 2) * pixelBytes;
    }
    return sources;
}

// Software graphs: through the format converter, or row by row when the formats agree.
void CopyToSoftwareImage(const MOVIE_HANDLE_RECORD* movie, GRAPH_HANDLE* graph)
{
    FRAME_SOURCES sources = FrameSources(movie);
    MEMIMG* image = &graph->SoftwareImage;
    bool sameFormat = image->Base != nullptr && image->Base->ColorFormat != nullptr &&
                      image->Base->ColorFormat->ColorBitDepth == sources.Color.ColorData.ColorBitDepth;
    if (movie->ImageState == 2 || !sameFormat || sources.HasAlpha) {
        MemImg_CopyFromBaseImage(&sources.Color, sources.HasAlpha ? &sources.Alpha : nullptr, image, 0, 0,
                                 graph->Width, graph->Height, 0, 0, 0);
        return;
    }
    size_t rowBytes = static_cast<size_t>(movie->Width) * (GetScreenBitDepth() / 8);
    const uint8_t* from = static_cast<const uint8_t*>(sources.Color.GraphData);
    uint8_t* to = image->Pixels;
    for (int row = 0; row < movie->Height && row < graph->Height; row++) {
        memcpy(to + static_cast<ptrdiff_t>(row) * image->Base->Pitch, from + static_cast<ptrdiff_t>(row) * sources.Color.Pitch,
               rowBytes);
    }
}

void CopyToTextures(const MOVIE_HANDLE_RECORD* movie, GRAPH_HANDLE* graph)
{
    FRAME_SOURCES sources = FrameSources(movie);
    RECT area = {graph->UsePosX, graph->UsePosY, graph->UsePosX + graph->Width, graph->UsePosY + graph->Height};
    Graphics_CopyBaseImageToGraph(&area, 0, 0, graph->Header.Handle, &sources.Color,
                                  sources.HasAlpha ? &sources.Alpha : nullptr, 0, 0, 0, 0);
}

// The alpha form of the plane filter reads its alpha half of the whole plane, so a padded frame with right-half
// alpha goes through the frame image.
bool PlanesHoldThePicture(const MOVIE_HANDLE_RECORD* movie)
{
    if (movie->OpenParam.AlphaInRightHalf == 0) return true;
    int x = 0, y = 0;
    Theora_GetPictureOffset(movie->Decoder, &x, &y);
    return x == 0 && y == 0 && movie->Decoder->Info.width == unsigned(movie->Width) &&
           movie->Decoder->Info.height == unsigned(movie->Height);
}

// The picture of the planes into the graph through the YUV filters; false when the planes are not there.
bool FilterPlanesInto(const MOVIE_HANDLE_RECORD* movie, const GRAPH_HANDLE* graph)
{
    int luminance = Theora_GetYPlaneGraph(movie->Decoder), chroma = Theora_GetUVPlaneGraph(movie->Decoder);
    if (luminance < 0 || chroma < 0) return false;
    int target = graph->Header.Handle;
    if (movie->OpenParam.AlphaInRightHalf != 0) {
        return ApplyGraphFilterRect(luminance, target, 0, 0, movie->Width / 2, movie->Height, 0, 0,
                                    IMAGE_FILTER_Y2UV1_TO_RGB_RRA, chroma) == 0;
    }
    // Only the picture inside a padded frame reaches the graph.
    int x = 0, y = 0;
    Theora_GetPictureOffset(movie->Decoder, &x, &y);
    return ApplyGraphFilterRect(luminance, target, x, y, x + movie->Width, y + movie->Height, 0, 0,
                                IMAGE_FILTER_Y2UV1_TO_RGB, chroma) == 0;
}

// A graph drawn from its software image.
void UpdateSoftwareGraph(MOVIE_HANDLE_RECORD* movie, GRAPH_HANDLE* graph)
{
    // The mark saves copying one frame twice.
    if (movie->IsTheora && Theora_ConvertFrame(movie->Decoder, 1, 0, 0, 0) == 0) {
        if (movie->GraphFrameShown) return;
        movie->GraphFrameShown = 1;
    }
    if (movie->CurrentFrameImage != nullptr) CopyToSoftwareImage(movie, graph);
}

// A graph in device textures: a Theora frame from the decoder's surface or planes, else the platform's planes
// or the frame image.
void UpdateDeviceGraph(MOVIE_HANDLE_RECORD* movie, GRAPH_HANDLE* graph)
{
    const bool rightHalfAlpha = movie->OpenParam.AlphaInRightHalf != 0;
    const bool noPlanes = movie->OpenParam.NoYuvGraphs != 0 || !GraphicsState.Caps.ShadersAvailable;
    const bool fromPlanes = movie->IsTheora && !noPlanes && PlanesHoldThePicture(movie);
    if (movie->IsTheora) {
        const bool surface = Theora_GetFrameSurface(movie->Decoder) != nullptr;
        const int converted = Theora_ConvertFrame(movie->Decoder, !surface && !fromPlanes, !surface && fromPlanes,
                                                  surface, 0);
        if (converted == 0 && movie->GraphFrameShown) return;
        if (surface && !rightHalfAlpha) {
            Graphics_Platform_CopyMovieFrameToGraph(movie, graph);
            movie->GraphFrameShown = 1;
            return;
        }
    }
    if (!fromPlanes) {
        // The platform's planes hold no alpha half: a frame with right-half alpha comes from the frame image.
        if (movie->LumaGraph >= 0 && !rightHalfAlpha) {
            ApplyGraphFilterRect(movie->LumaGraph, graph->Header.Handle, 0, 0, movie->Width, movie->Height, 0, 0,
                                 IMAGE_FILTER_Y2UV1_TO_RGB, movie->ChromaGraph);
        } else if (movie->CurrentFrameImage != nullptr) {
            CopyToTextures(movie, graph);
        }
        return;
    }
    if (FilterPlanesInto(movie, graph)) {
        movie->GraphFrameShown = 1;
        return;
    }
    // A decoder that made no planes (too low a shader model) still shows its frame.
    Theora_ConvertFrame(movie->Decoder, 1, 0, 0, 0);
    if (movie->CurrentFrameImage != nullptr) CopyToTextures(movie, graph);
}

// Slot 0 without a surface or mip level is the draw screen alone: the software path, which binds no shader
// render targets, gets it back too.
void RestoreDrawTarget(int target, int surface, int mipLevel)
{
    if (surface == 0 && mipLevel == 0) {
        SetDrawTargetScreen(target);
        return;
    }
    BindShaderRenderTarget(0, target, surface, mipLevel);
}

} // namespace

void Graphics_UpdateGraphFromMovieFrame(MOVIE_HANDLE_RECORD* movie, intptr_t value)
{
    GRAPH_HANDLE* graph = Graphics_GetGraphRecord(static_cast<int>(value), 0);
    if (graph == nullptr) return;
    if (Graphics_GraphInDeviceTextures(graph)) {
        UpdateDeviceGraph(movie, graph);
    } else {
        UpdateSoftwareGraph(movie, graph);
    }
}

void Graphics_RefreshGraphMovie(const GRAPH_HANDLE* graph)
{
    int movie = MovieOf(graph);
    if (movie >= 0) Movie_RefreshCurrentFrame(movie, 0);
}

int Graphics_CreateMovieGraph(GRAPH_CREATE_PARAM* param, int graph, const wchar_t* fileName, const void* data,
                              int dataSize, int /*textureOption*/, int movieOption, int /*unused*/, int onLoader)
{
    int width = 0, height = 0;
    int movie = Movie_OpenFromFileOrMemory(graph, &param->MovieParam, fileName, data, static_cast<uint64_t>(dataSize),
                                           &width, &height, movieOption, 0, onLoader);
    if (movie < 0) {
        Log_AddFormatW(L"Image File Load Error : %s \n", fileName != nullptr ? fileName : L"");
        return -1;
    }
    MOVIE_HANDLE_RECORD* record = Movie_GetRecord(movie);
    bool rightHalfAlpha = record->OpenParam.AlphaInRightHalf != 0;
    // Frames that carry their own alpha: 32-bit RGB from the platform's renderer, kept as it comes.
    bool rgb32 = !record->IsTheora && Movie_Platform_DeliversRgb32Frames(record);
    bool platformAlpha = record->OpenParam.KeepPlatformAlpha != 0 && rgb32;
    GRAPH_SETUP_PARAM& setup = param->SetupParam;
    setup.ColorBitDepth = GetScreenBitDepth();
    setup.EmptyGraphAlpha = platformAlpha ? 1 : 0;
    setup.ChannelCount = 0;
    setup.ChannelBitDepth = 0;
    setup.UseColorKey = 0;
    setup.CubeMap = 0;
    setup.ManagedTexture = 0;
    setup.ReservedField = 1;
    setup.PlatformFormat = 0;
    setup.MipLevels = 0;
    setup.SpareFlag = 1;
    bool theoraOnD3D9 = record->IsTheora && GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D9;
    if (theoraOnD3D9 || (!rightHalfAlpha && GraphicsState.Caps.ShadersAvailable && !platformAlpha)) {
        setup.RenderTarget = 1;
        // A Theora target on Direct3D 9 that takes the right half as alpha needs an alpha channel to keep it.
        setup.RenderTargetAlpha = rightHalfAlpha ? 1 : 0;
        setup.RenderTargetFloat = 0;
        setup.RenderTargetDepthBuffer = 0;
        setup.RenderTargetMipCount = 0;
        setup.RenderTargetChannelCount = 0;
        setup.RenderTargetDepthBitDepth = 0;
        setup.SampleCount = 0;
        setup.SampleQuality = 0;
    }
    Movie_Platform_PrepareGraph(record, &setup);
    int graphWidth = rightHalfAlpha ? record->Width / 2 : record->Width;
    int alpha = rightHalfAlpha || setup.EmptyGraphAlpha ? 1 : 0;
    if (Graphics_SetupGraphImage(&setup, graph, graphWidth, record->Height, 0, alpha, 0, 0, 0, setup.MipLevels,
                                 onLoader) != 0) {
        Log_AddFormatW(L"Graph Handle Setup Error : %s", fileName != nullptr ? fileName : L"");
        Movie_DeleteHandle(movie);
        return -1;
    }
    GRAPH_HANDLE* created = Graphics_GetGraphRecord(graph, 1);
    created->SharedImage->MovieHandle = movie;
    Movie_SetFrameCallback(movie, Graphics_UpdateGraphFromMovieFrame, graph);
    return 0;
}

// ---- Public controls by graph handle

int PlayGraphMovie(int graph, int playType, int resumeOnly)
{
    return WithGraphMovie(graph, -1, 0, [&](int movie) { return Movie_Play(movie, playType, resumeOnly); });
}

int PauseGraphMovie(int graph, int libraryPause)
{
    return WithGraphMovie(graph, -1, 0, [&](int movie) { return Movie_Pause(movie, libraryPause); });
}

int IsGraphMoviePlaying(int graph)
{
    return WithGraphMovie(graph, -1, 0, Movie_IsPlaying);
}

int SeekGraphMovieTime(int graph, int ms)
{
    return WithGraphMovie(graph, -1, 0, [&](int movie) { return Movie_SeekMs(movie, ms); });
}

int SeekGraphMovieFrame(int graph, int frame)
{
    return WithGraphMovie(graph, -1, 0, [&](int movie) { return Movie_SeekFrame(movie, frame); });
}

int GetGraphMovieTime(int graph)
{
    return WithGraphMovie(graph, -1, 0, Movie_GetCurrentTimeMs);
}

int GetGraphMovieFrame(int graph)
{
    return WithGraphMovie(graph, -1, 0, Movie_GetCurrentFrame);
}

int GetGraphMovieFrameCount(int graph)
{
    return WithGraphMovie(graph, -1, 0, Movie_GetTotalFrames);
}

int64_t GetGraphMovieFrameDuration(int graph)
{
    return WithGraphMovie<int64_t>(graph, -1, 0, Movie_GetFrameTimeUs);
}

int AdvanceGraphMovieFrames(int graph, int frames)
{
    return WithGraphMovie(graph, -1, 0, [&](int movie) { return Movie_AdvanceFrames(movie, frames); });
}

int SetGraphMovieRate(int graph, double rate)
{
    return WithGraphMovie(graph, -1, 0, [&](int movie) { return Movie_SetPlaybackRate(movie, rate); });
}

int SetGraphMovieVolume(int volume, int graph)
{
    return WithGraphMovie(graph, -1, 0, [&](int movie) { return Movie_SetVolume(volume, movie); });
}

// 0 to 255 onto the 0 to 10000 scale by the sound module's volume curve.
int Graphics_LinearToMovieVolume(int volume)
{
    if (volume > 255) volume = 255;
    if (volume <= 0) return 0;
    double factor = SoundState.VolumeCurve ? 10.0 : 50.0;
    float ratio = static_cast<float>(volume) / 255.0f;
    return 10000 + static_cast<int>(std::log10(static_cast<double>(ratio)) * factor * 100.0);
}

int SetGraphMovieLinearVolume(int volume, int graph)
{
    return SetGraphMovieVolume(Graphics_LinearToMovieVolume(volume), graph);
}

BASEIMAGE* GetGraphMovieFrameImage(int graph, int* frameUpdated, int noImage)
{
    return WithGraphMovie<BASEIMAGE*>(graph, nullptr, nullptr, [&](int movie) {
        return Movie_GetFrameBaseImage(movie, frameUpdated, noImage);
    });
}

int GetGraphMovieFrameChangeTime(int graph)
{
    return WithGraphMovie(graph, -1, -1, [](int movie) {
        MOVIE_HANDLE_RECORD* record = Movie_GetRecord(movie);
        return record != nullptr ? static_cast<int>(record->LastFrameChangeUs / 1000) : -1;
    });
}

void* GetGraphMovieArgbImage(int graph)
{
    GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
    if (record == nullptr) return nullptr;
    if (record->FullColorImage == nullptr) {
        size_t bytes = static_cast<size_t>(record->Width) * 4 * static_cast<size_t>(record->Height);
        record->FullColorImage = Memory_Alloc(bytes, HV_HERE);
        if (record->FullColorImage == nullptr) {
            Log_AddTextW(L"フルカラーの画像イメージデータを格納するメモリ領域を確保出来ませんでした。\n");
            return nullptr;
        }
    }
    int movieHandle = MovieOf(record);
    if (movieHandle < 0) return record->FullColorImage;
    MOVIE_HANDLE_RECORD* movie = Movie_GetRecord(movieHandle);
    if (movie == nullptr || movie->ImageState == 1) return nullptr;
    if (movie->IsTheora) {
        // The current frame of a Theora movie is converted on request, playing or not.
        Theora_GetFrameBaseImage(movie->Decoder);
    } else if (!Movie_IsPlaying(movieHandle)) {
        // A platform movie that is not playing decodes the frame at its position only while it plays.
        int at = GetGraphMovieTime(graph);
        PlayGraphMovie(graph, 1, 0);
        Movie_RefreshCurrentFrame(movieHandle, 1);
        PauseGraphMovie(graph, 0);
        SeekGraphMovieTime(graph, at);
    }
    if (movie->CurrentFrameImage == nullptr) return nullptr;
    BaseImage_DescribeARGB8(&ArgbDescription.ColorData);
    ArgbDescription.Width = record->Width;
    ArgbDescription.Height = record->Height;
    ArgbDescription.Pitch = record->Width * 4;
    ArgbDescription.GraphData = record->FullColorImage;
    FRAME_SOURCES sources = FrameSources(movie);
    BaseImage_CopyRectTo(0, 0, record->Width, record->Height, 0, 0, &sources.Color, &ArgbDescription);
    return record->FullColorImage;
}

// ---- Movie size queries

int QueryMovieSizeW(const wchar_t* fileName, int* width, int* height)
{
    MOVIE_OPEN_PARAM param;
    Movie_InitOpenParam(&param);
    int movie = Movie_OpenFromFileOrMemory(-1, &param, fileName, nullptr, 0, width, height, 0, 1, 0);
    if (movie < 0) return -1;
    Movie_DeleteHandle(movie);
    return 0;
}

int QueryMovieSizeFromMemory(const void* data, size_t size, int* width, int* height)
{
    if (data == nullptr) return -1;
    MOVIE_OPEN_PARAM param;
    Movie_InitOpenParam(&param);
    int movie = Movie_OpenFromFileOrMemory(-1, &param, nullptr, data, size, width, height, 0, 1, 0);
    if (movie < 0) return -1;
    Movie_DeleteHandle(movie);
    return 0;
}

int QueryMovieSize(const char* fileName, int* width, int* height)
{
    return CharCode_CallWithWide(fileName, [&](const wchar_t* name) { return QueryMovieSizeW(name, width, height); });
}

int QueryMovieSizeLen(const char* fileName, size_t length, int* width, int* height)
{
    return CharCode_CallWithWideLen(fileName, length,
                                    [&](const wchar_t* name) { return QueryMovieSizeW(name, width, height); });
}

// ---- Playing a movie file on the screen

// 0 once the file loaded, whatever ended the playback; -1 when it did not load.
int PlayMovieFileW(const wchar_t* fileName, int scale, int ignoreInput)
{
    GRAPH_CREATE_PARAM param;
    Graphics_InitGraphCreateParam(&param);
    int graph = Graphics_LoadGraphFromFileParam(&param, 0, -1, fileName, 0, 0, 0, 0, 0);
    if (graph < 0) return -1;
    FlushInputCharBuffer();
    int heldAtStart = CheckAnyInputPressed(7);
    PlayGraphMovie(graph, 1, 0);
    int screenWidth = 0, screenHeight = 0, width = 0, height = 0;
    GetMainScreenSize(&screenWidth, &screenHeight);
    QueryGraphSize(graph, &width, &height);
    int x1 = (screenWidth - scale * width) >> 1;
    int y1 = (screenHeight - scale * height) >> 1;
    const GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    int savedTarget = d.RenderTargets[0], savedSurface = d.RenderTargetSurfaces[0], savedMip = d.RenderTargetMipLevels[0];
    SetDrawTargetScreen(DRAW_SCREEN_BACK);
    ClearDrawTarget(nullptr);
    while (IsGraphMoviePlaying(graph) == 1) {
        RenderGraphStretched(x1, y1, x1 + scale * width, y1 + scale * height, graph, 0);
        PresentScreen();
        int key = CheckAnyInputPressed(7);
        // Whatever was held when the movie started has been let go.
        if (key == 0) heldAtStart = 0;
        if (DispatchWindowMessages() != 0) break;
        if (ignoreInput || !WindowState.Active) continue;
        // A peek: the character stays in the buffer for the application.
        if ((key != 0 && heldAtStart == 0) || ReadInputChar(0) != 0) break;
    }
    DisposeGraph(graph, 0);
    RestoreDrawTarget(savedTarget, savedSurface, savedMip);
    return 0;
}

int PlayMovieFile(const char* fileName, int scale, int ignoreInput)
{
    return CharCode_CallWithWide(fileName,
                                 [&](const wchar_t* name) { return PlayMovieFileW(name, scale, ignoreInput); });
}

int PlayMovieFileLen(const char* fileName, size_t length, int scale, int ignoreInput)
{
    return CharCode_CallWithWideLen(fileName, length,
                                    [&](const wchar_t* name) { return PlayMovieFileW(name, scale, ignoreInput); });
}

} // namespace Harvo
