// Bringing graphs back after the back end re-created its device: discardable
// graphs are deleted, every other graph is refilled from the restore source it
// kept (file, memory image or image copies), then the fonts are made again.
// Owns no state of its own beyond one pass; reads the graph handles and the
// graphics core's restore function.
// Calls: HvBaseImage, HvBaseImageLoad, HvFont, HvGraphicsGraphCopy,
// HvModelBase, HvSystem; reads the records of HvGraphics,
// HvGraphicsGraph, HvHandle.
#include "HvGraphics.h"
#include "HvBaseImage.h"
#include "HvFont.h"
#include "HvGraphicsGraph.h"
#include "HvHandle.h"
#include "HvLog.h"
#include "HvModel.h"
#include "HvSystem.h"

#include <cwchar>

namespace Harvo {

namespace {

// The images of the last graph of one kind of source, kept so that graphs sharing it load it once.
struct RESTORE_IMAGES {
    BASEIMAGE Color;
    BASEIMAGE Alpha;
    int ColorLoaded;
    int AlphaLoaded;
    const GRAPH_RESTORE_SOURCE* LastSource;
};

void FreeImages(RESTORE_IMAGES* images)
{
    if (images->ColorLoaded) BaseImage_Free(&images->Color);
    if (images->AlphaLoaded) BaseImage_Free(&images->Alpha);
    *images = RESTORE_IMAGES{};
}

bool SameFile(const GRAPH_RESTORE_SOURCE* last, const GRAPH_RESTORE_SOURCE* source)
{
    return last != nullptr && last->FileName != nullptr && wcscmp(last->FileName, source->FileName) == 0 &&
           last->Mirror == source->Mirror && last->LoaderConversion == source->LoaderConversion;
}

bool SameMemoryImage(const GRAPH_RESTORE_SOURCE* last, const GRAPH_RESTORE_SOURCE* source)
{
    return last != nullptr && last->ImageFileData == source->ImageFileData &&
           last->AlphaFileData == source->AlphaFileData && last->Mirror == source->Mirror &&
           last->LoaderConversion == source->LoaderConversion;
}

// Loads the source's file or memory image into the pair unless the pair already holds it; false on failure
// (a failed load is tried again by the next graph of the same source).
bool LoadImages(RESTORE_IMAGES* images, const GRAPH_RESTORE_SOURCE* source, bool fromFile)
{
    bool same = fromFile ? SameFile(images->LastSource, source) : SameMemoryImage(images->LastSource, source);
    if (same && images->ColorLoaded) return true;
    FreeImages(images);
    images->LastSource = source;
    BASEIMAGE_LOAD_PARAM param;
    BaseImage_InitLoadParam(&param, 0);
    param.UseColorKey = source->LoaderConversion;
    int result = fromFile ? BaseImage_LoadColorAlphaWithParamW(&param, source->FileName, nullptr, 0, 0, nullptr, 0, 0,
                                                               &images->Color, &images->Alpha, source->Mirror,
                                                               source->NoColorKeyConversion)
                          : BaseImage_LoadColorAlphaWithParamW(
                                &param, nullptr, source->ImageFileData, source->ImageFileSize, 1,
                                source->AlphaFileData, source->AlphaFileSize, 1, &images->Color, &images->Alpha,
                                source->Mirror, source->NoColorKeyConversion);
    if (result == -1) {
        if (fromFile) {
            Log_AddFormatW(L"Image File Load Error : %s", source->FileName);
        } else {
            Log_AddTextW(L"メモリからの画像データのローができませんでした");
        }
        return false;
    }
    images->ColorLoaded = 1;
    images->AlphaLoaded = result == 0 ? 1 : 0;
    return true;
}

bool IsBlockCompressedSet(const GRAPH_SHARED_IMAGE* set)
{
    return set->ColorFormatIndex >= 12 && set->ColorFormatIndex <= 18;
}

void CopyIntoGraph(GRAPH_HANDLE* graph, const BASEIMAGE* color, const BASEIMAGE* alpha)
{
    GRAPH_SHARED_IMAGE* set = graph->SharedImage;
    if (set != nullptr && IsBlockCompressedSet(set)) {
        // The whole image goes into the set once; the set's other graphs are skipped.
        RECT whole = {0, 0, color->Width, color->Height};
        Graphics_CopyBaseImageToGraph(&whole, 0, 0, graph->Header.Handle, color, alpha, 0, 0, 1, 0);
        set->Restored = 1;
        return;
    }
    int colorKey = GraphModule.Settings.NoColorKeyConversion ? 0 : 1;
    Graphics_CopyImagesToGraph(color, alpha, graph->SourcePosX, graph->SourcePosY, graph->Header.Handle, colorKey,
                               0);
}

// Refills one graph from its source, reusing the pair that last held the same source.
void RestoreGraph(GRAPH_HANDLE* graph, RESTORE_IMAGES* files, RESTORE_IMAGES* memory)
{
    const GRAPH_RESTORE_SOURCE* source = graph->RestoreSource;
    if (source->FileName != nullptr || source->ImageFileData != nullptr) {
        RESTORE_IMAGES* images = source->FileName != nullptr ? files : memory;
        if (!LoadImages(images, source, source->FileName != nullptr)) return;
        CopyIntoGraph(graph, &images->Color, images->AlphaLoaded ? &images->Alpha : nullptr);
        return;
    }
    if (source->RgbBaseImage != nullptr) CopyIntoGraph(graph, source->RgbBaseImage, source->AlphaBaseImage);
}

GRAPH_HANDLE* GraphInSlot(const HANDLE_TYPE_RECORD& type, int index)
{
    return reinterpret_cast<GRAPH_HANDLE*>(type.Slots[index]);
}

} // namespace

int Graphics_RestoreAllResources()
{
    int async = System_GetAsyncLoadFlag();
    System_SetAsyncLoadFlag(0);
    if (GraphicsState.RestoreCallback != nullptr) {
        GraphicsState.RestoreCallback();
    } else {
        Graphics_RestoreAllGraphs();
    }
    MV1_RestoreGraphicsResources();
    Font_RecreateAllHandles();
    System_SetAsyncLoadFlag(async);
    return 0;
}

int Graphics_RestoreAllGraphs()
{
    Log_AddTextW(L"グラフィックを復帰します\n");
    RESTORE_IMAGES files = {}, memory = {};
    HANDLE_TYPE_RECORD& type = HandleTypes[HANDLE_TYPE_GRAPH];
    if (type.Registered) {
        for (int index = type.LowestUsed; index <= type.HighestUsed && index < type.MaxCount; index++) {
            GRAPH_HANDLE* graph = GraphInSlot(type, index);
            if (graph != nullptr && graph->SharedImage != nullptr) graph->SharedImage->Restored = 0;
        }
        for (int index = type.LowestUsed; index <= type.HighestUsed && index < type.MaxCount; index++) {
            GRAPH_HANDLE* graph = GraphInSlot(type, index);
            if (graph == nullptr || graph->RestoreSource == nullptr) continue;
            if (graph->SharedImage != nullptr && graph->SharedImage->Restored) continue;
            RestoreGraph(graph, &files, &memory);
        }
    }
    FreeImages(&files);
    FreeImages(&memory);
    Log_AddTextW(L"グラフィックの復帰が完了しました\n");
    return 0;
}

} // namespace Harvo
