// DirectShow back-end of the sound converter (the memory-block kind): the
// whole MPEG audio source, copied into memory, is served by a memory reader
// filter to a graph whose platform decoders turn it into PCM; a sample
// grabber hands every PCM sample to the memory block, and a null renderer
// takes the place of the graph's audio renderer so nothing plays. Also the
// factories and deleters of the base-class objects this path makes.
// Calls: HvSystemWin, HvUseCStrmBaseFilter, ../HvSoundConvertMemory.
#include "HvWinAPI.h"

#include <cstring>

#include "../HvLog.h"
#include "../HvMemory.h"
#include "../HvSoundConvert.h"
#include "../HvSystem.h"
#include "HvSoundConvertDirectShow.h"

namespace Harvo {

SOUND_DIRECTSHOW_WAIT SoundDirectShowWait = {150, 0};

// ---- Factories and deleters

K_CMemStream* SoundConvert_NewMemStream(const BYTE* data, LONGLONG length, DWORD bytesPerMs)
{
    return new (std::nothrow) K_CMemStream(data, length, bytesPerMs);
}

K_CMemReader* SoundConvert_NewMemReader(K_CMemStream* stream, const AM_MEDIA_TYPE* type, HRESULT* hr)
{
    return K_NewReferenced(hr, [&](HRESULT* r) { return new (std::nothrow) K_CMemReader(stream, type, r); });
}

K_CSampleGrabber* SoundConvert_NewSampleGrabber(IUnknown* outer, HRESULT* hr, int modifiesData)
{
    return K_NewReferenced(hr,
                              [&](HRESULT* r) { return new (std::nothrow) K_CSampleGrabber(outer, r, modifiesData); });
}

K_CMemAllocator* SoundConvert_NewMemAllocator(IUnknown* outer, HRESULT* hr)
{
    return K_NewReferenced(
        hr, [&](HRESULT* r) { return new (std::nothrow) K_CMemAllocator(L"Memory allocator", outer, r); });
}

// The result is the caller's: the constructor writes only a failure into it.
K_CWavDestFilter* SoundConvert_NewWavDestFilter(IUnknown* outer, HRESULT* hr)
{
    auto* filter = new (std::nothrow) K_CWavDestFilter(outer, hr);
    if (filter != nullptr) filter->NonDelegatingAddRef();
    return filter;
}

// Each deleter drops the reference its factory gave; the object goes with the last one.
void SoundConvert_DeleteMemReader(K_CMemReader* reader)
{
    if (reader != nullptr) reader->NonDelegatingRelease();
}

void SoundConvert_DeleteMemStream(K_CMemStream* stream)
{
    delete stream;
}

void SoundConvert_DeleteSampleGrabber(K_CSampleGrabber* grabber)
{
    if (grabber != nullptr) grabber->NonDelegatingRelease();
}

// ---- The conversion

namespace {

constexpr DWORD WAIT_STEP_MS = 100;

// What the grabber's callback appends to.
struct DSHOW_GRAB_TARGET {
    SOUND_CONVERT_STATE* State;
    // Set when a sample could not be kept: the result is refused at the end.
    volatile LONG Lost;
    // Samples handed over so far.
    volatile LONG Grabbed;
};

// The objects of one set-up, released together in the order of the fields.
struct DSHOW_MP3_GRAPH {
    IMediaEvent* Event;
    IMediaFilter* Filter;
    IMediaControl* Control;
    IGraphBuilder* Graph;
    K_CSampleGrabber* Grabber;
    IBaseFilter* NullRenderer;
    K_CMemStream* Stream;
    K_CMemReader* Reader;
    uint8_t* Source;
};

void ReleaseAll(DSHOW_MP3_GRAPH* g)
{
    // A running graph stops before anything it writes to goes.
    if (g->Control != nullptr) g->Control->Stop();
    K_ReleaseAndNull(g->Event);
    K_ReleaseAndNull(g->Filter);
    K_ReleaseAndNull(g->Control);
    K_ReleaseAndNull(g->Graph);
    SoundConvert_DeleteSampleGrabber(g->Grabber);
    g->Grabber = nullptr;
    K_ReleaseAndNull(g->NullRenderer);
    SoundConvert_DeleteMemStream(g->Stream);
    g->Stream = nullptr;
    SoundConvert_DeleteMemReader(g->Reader);
    g->Reader = nullptr;
    if (g->Source != nullptr) Memory_Free(g->Source);
    g->Source = nullptr;
}

HRESULT CreateNullRenderer(IBaseFilter** out)
{
    HRESULT hr = WinAPI.CoCreateInstance(CLSID_K_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IBaseFilter),
                                         reinterpret_cast<void**>(out));
    if (SUCCEEDED(hr)) return hr;
    // The calling thread may have no COM yet.
    WinAPI.CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    return WinAPI.CoCreateInstance(CLSID_K_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IBaseFilter),
                                   reinterpret_cast<void**>(out));
}

// The first filter of the graph with a connected input pin and no output pin:
// its input and the pin feeding it are disconnected, the feeding pin kept.
IPin* DetachRenderer(IGraphBuilder* graph)
{
    IEnumFilters* filters = nullptr;
    if (FAILED(graph->EnumFilters(&filters))) return nullptr;
    IPin* upstream = nullptr;
    IBaseFilter* filter = nullptr;
    while (upstream == nullptr && filters->Next(1, &filter, nullptr) == S_OK) {
        IPin* input = DirectShow_GetPinByDirection(filter, PINDIR_INPUT);
        IPin* output = DirectShow_GetPinByDirection(filter, PINDIR_OUTPUT);
        if (input != nullptr && output == nullptr && SUCCEEDED(input->ConnectedTo(&upstream))) {
            graph->Disconnect(upstream);
            graph->Disconnect(input);
        }
        K_ReleaseAndNull(input);
        K_ReleaseAndNull(output);
        filter->Release();
    }
    filters->Release();
    return upstream;
}

// Builds the graph up to the connected grabber; null on success, else the message.
const wchar_t* BuildGraph(DSHOW_MP3_GRAPH* g, int64_t size)
{
    g->Stream = SoundConvert_NewMemStream(g->Source, size, static_cast<DWORD>(-1));
    if (g->Stream == nullptr) return L"MP3変換用 K_CMemStream の作成に失敗しました";
    K_CMediaType sourceType;
    sourceType.majortype = K_MEDIATYPE_Stream;
    sourceType.subtype = K_MEDIASUBTYPE_MPEG1Audio;
    HRESULT hr = S_OK;
    g->Reader = SoundConvert_NewMemReader(g->Stream, &sourceType, &hr);
    if (g->Reader == nullptr || FAILED(hr)) return L"MP3変換用 K_CMemReader の作成に失敗しました";
    if (FAILED(CreateNullRenderer(&g->NullRenderer))) {
        g->NullRenderer = nullptr;
        return L"MP3変換用 NullRender の作成に失敗しました";
    }
    if (FAILED(WinAPI.CoCreateInstance(CLSID_K_FilterGraph, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                       __uuidof(IGraphBuilder), reinterpret_cast<void**>(&g->Graph)))) {
        g->Graph = nullptr;
        return L"MP3変換用 IGraphBuilder の作成に失敗しました";
    }
    g->Grabber = SoundConvert_NewSampleGrabber(nullptr, &hr, 0);
    if (g->Grabber == nullptr || FAILED(hr)) return L"MP3変換用 K_CSampleGrabber の作成に失敗しました";
    K_CMediaType accepted;
    accepted.majortype = K_MEDIATYPE_Audio;
    accepted.subtype = K_MEDIASUBTYPE_PCM;
    if (FAILED(g->Grabber->SetAcceptedMediaType(&accepted))) return L"サンプルグラバフィルタのメディアタイプの設定に失敗しました";
    if (FAILED(g->Graph->AddFilter(static_cast<IBaseFilter*>(g->Grabber), L"SampleGrabber"))) {
        return L"サンプルグラバフィルタのグラフへの追加に失敗しました";
    }
    if (FAILED(g->Graph->AddFilter(static_cast<IBaseFilter*>(g->Reader), L"MemFile"))) {
        return L"メモリファイルフィルタのグラフへの追加に失敗しました";
    }
    if (g->Graph->Render(g->Reader->GetPin(0)) != S_OK) return L"グラフの構築に失敗しました";
    if (FAILED(g->Graph->AddFilter(g->NullRenderer, L"File Renderer"))) {
        return L"ヌルレンダラーフィルタのグラフへの追加に失敗しました";
    }
    IPin* upstream = DetachRenderer(g->Graph);
    IPin* nullInput = DirectShow_GetPinByDirection(g->NullRenderer, PINDIR_INPUT);
    bool exchanged = upstream != nullptr && nullInput != nullptr && SUCCEEDED(g->Graph->Connect(upstream, nullInput));
    K_ReleaseAndNull(upstream);
    K_ReleaseAndNull(nullInput);
    return exchanged ? nullptr : L"既存レンダラーをNullレンダラーと交換する処理が失敗しました";
}

// The grabber's PCM format as the converter's output; null on success, else the message.
const wchar_t* TakeFormat(DSHOW_MP3_GRAPH* g, SOUND_CONVERT_STATE* state)
{
    K_CMediaType connected;
    if (FAILED(g->Grabber->GetConnectedMediaType(&connected))) {
        return L"音声が含まれていないか、オーディオフォーマットの取得に失敗しました。";
    }
    if (connected.formattype != K_FORMAT_WaveFormatEx || connected.cbFormat < sizeof(WAVEFORMAT) ||
        connected.pbFormat == nullptr) {
        return L"サポート外のストリームフォーマットです。";
    }
    WAVEFORMATEX format = {};
    memcpy(&format, connected.pbFormat, connected.cbFormat < sizeof(format) ? connected.cbFormat : sizeof(format));
    if (format.wFormatTag != WAVE_FORMAT_PCM || format.nChannels == 0 || format.nBlockAlign == 0) {
        return L"サポート外のオーディオフォーマットです。";
    }
    state->OutFormat = format;
    return nullptr;
}

// Runs the graph unclocked until it completes or stalls; null on success, else the message.
const wchar_t* RunToCompletion(DSHOW_MP3_GRAPH* g, const DSHOW_GRAB_TARGET* target)
{
    if (FAILED(g->Graph->QueryInterface(__uuidof(IMediaFilter), reinterpret_cast<void**>(&g->Filter)))) {
        g->Filter = nullptr;
        return L"IMediaFilter の取得に失敗しました";
    }
    g->Filter->SetSyncSource(nullptr);
    if (FAILED(g->Graph->QueryInterface(__uuidof(IMediaControl), reinterpret_cast<void**>(&g->Control)))) {
        g->Control = nullptr;
        return L"IMediaControl の取得に失敗しました";
    }
    if (FAILED(g->Graph->QueryInterface(__uuidof(IMediaEvent), reinterpret_cast<void**>(&g->Event)))) {
        g->Event = nullptr;
        return L"IMediaEvent の取得に失敗しました";
    }
    g->Control->Run();
    LONG seen = 0;
    for (int stalled = 0;;) {
        if (System_DispatchWindowMessages() != 0) return L"MP3変換の途中でソフトが終了しました";
        long code = 0;
        if (g->Event->WaitForCompletion(WAIT_STEP_MS, &code) != S_OK) {
            LONG grabbed = target->Grabbed;
            stalled = grabbed == seen ? stalled + 1 : 0;
            seen = grabbed;
            if (stalled >= SoundDirectShowWait.StalledWaits) return L"MP3変換が進まなくなったため中断しました";
            continue;
        }
        if (code == EC_ERRORABORT) return L"MP3変換の途中でエラーが発生しました";
        if (code == EC_COMPLETE) return nullptr;
    }
}

} // namespace

IPin* DirectShow_GetPinByDirection(IBaseFilter* filter, PIN_DIRECTION direction)
{
    IEnumPins* pins = nullptr;
    if (filter == nullptr || FAILED(filter->EnumPins(&pins))) return nullptr;
    IPin* found = nullptr;
    IPin* pin = nullptr;
    while (found == nullptr && pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION own;
        if (SUCCEEDED(pin->QueryDirection(&own)) && own == direction) {
            found = pin;
        } else {
            pin->Release();
        }
    }
    pins->Release();
    return found;
}

HRESULT SoundConvert_OnGrabbedSample(IMediaSample* sample, REFERENCE_TIME* /*start*/, REFERENCE_TIME* /*stop*/,
                                     int /*typeChanged*/, void* value)
{
    auto* target = static_cast<DSHOW_GRAB_TARGET*>(value);
    BYTE* data = nullptr;
    long length = sample->GetActualDataLength();
    if (SoundDirectShowWait.HoldGrabMs != 0) WinAPI.Sleep(SoundDirectShowWait.HoldGrabMs);
    InterlockedIncrement(&target->Grabbed);
    if (target->Lost || FAILED(sample->GetPointer(&data)) || length <= 0) return S_OK;
    if (SoundConvert_MemoryAppend(target->State, data, length) != 0) InterlockedExchange(&target->Lost, 1);
    return S_OK;
}

namespace {

// MPEG audio begins with an ID3v2 tag or a frame sync. Nothing else reaches
// the graph: Wine's parsers can wait for ever on other bytes while the graph
// is built, which no wait of the library bounds.
bool LooksLikeMpegAudio(const uint8_t* data, int64_t size)
{
    if (size >= 3 && data[0] == 'I' && data[1] == 'D' && data[2] == '3') return true;
    return size >= 4 && data[0] == 0xFF && (data[1] & 0xE0) == 0xE0;
}

} // namespace

int SoundConvert_SetupDirectShowMp3(SOUND_CONVERT_STATE* state)
{
    WinAPI_EnsureLoaded();
    memset(state->BackendArea, 0, sizeof(state->BackendArea));
    DATA_STREAM& s = state->Stream;
    s.Ops.Seek(s.Stream, 0, SEEK_END);
    int64_t size = s.Ops.Tell(s.Stream);
    s.Ops.Seek(s.Stream, 0, SEEK_SET);
    if (size <= 0 || size > INT32_MAX) return -1;
    DSHOW_MP3_GRAPH g = {};
    g.Source = static_cast<uint8_t*>(Memory_Alloc(static_cast<size_t>(size), HV_HERE));
    if (g.Source == nullptr || s.Ops.Read(g.Source, static_cast<size_t>(size), 1, s.Stream) != 1 ||
        !LooksLikeMpegAudio(g.Source, size)) {
        ReleaseAll(&g);
        return -1;
    }
    DSHOW_GRAB_TARGET target = {state, 0, 0};
    const wchar_t* failure = BuildGraph(&g, size);
    if (failure == nullptr) failure = TakeFormat(&g, state);
    if (failure == nullptr && FAILED(g.Grabber->SetCallback(SoundConvert_OnGrabbedSample, &target))) {
        failure = L"コールバック関数を設定できません";
    }
    if (failure == nullptr && SoundConvert_MemoryBegin(state, size) != 0) {
        failure = L"PCMデータを格納するメモリ領域の確保に失敗しました";
    }
    if (failure == nullptr) failure = RunToCompletion(&g, &target);
    if (failure == nullptr && target.Lost) failure = L"PCMデータを格納するメモリ領域の再確保に失敗しました";
    WAVEFORMATEX format = state->OutFormat;
    // The graph stops here, before the block it fills can go.
    ReleaseAll(&g);
    if (failure == nullptr && SoundConvert_MemoryFinish(state, &format) == 0) return 0;
    if (failure != nullptr) Log_AddTextW(failure);
    SoundConvert_MemoryRelease(state);
    return -1;
}

} // namespace Harvo
