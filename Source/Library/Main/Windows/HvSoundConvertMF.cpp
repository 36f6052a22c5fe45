// Media Foundation back-end of the sound converter (kind 5): a source reader
// turns whatever the platform decodes into PCM. The reader reads through the
// library's own byte stream over the converter's stream, whose reads are
// served by a thread of its own, so archives and memory images decode like
// files. Owns the MF record in the converter's back-end area; shares the
// started flag of Media Foundation with the movie module.
// Calls: HvMovieWin, HvThreadWin, ../HvSoundConvert.
#include "../HvSoundConvert.h"
#include "../HvMemory.h"
#include "../HvMovie.h"
#include "../HvThread.h"
#include "HvWinAPI.h"
#include "HvMediaFoundationWin.h"

#include <mfapi.h>
#include <mferror.h>
#include <mfidl.h>
#include <mfreadwrite.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace Harvo {

namespace {

constexpr GUID MEDIA_TYPE_AUDIO = {0x73647561, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
constexpr GUID AUDIO_FORMAT_PCM = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
constexpr DWORD FIRST_AUDIO = static_cast<DWORD>(MF_SOURCE_READER_FIRST_AUDIO_STREAM);
constexpr int32_t SAMPLE_SLACK = 4096;
constexpr int64_t CONVERT_BYTES = 4096;
constexpr DWORD READ_WAKE_MS = 16;
// Close waits this long for the read thread, which only ever waits 16 ms or serves one read.
constexpr DWORD CLOSE_WAIT_MS = 10000;
// How long a released reader may take to let go of the byte stream.
constexpr DWORD RELEASE_WAIT_MS = 1000;
// Reads in a row that give no bytes before the reader counts as stuck.
constexpr int IDLE_READ_LIMIT = 64;
// How long the platform may take to open a reader on a stream: some of its
// parsers never return on a damaged file.
constexpr DWORD OPEN_LIMIT_MS = 15000;

} // namespace

// The byte stream the source reader reads: the converter's stream, one
// asynchronous read at a time, served by the stream's own thread.
class K_SoundConvertMFByteStream : public IMFByteStream {
public:
    K_SoundConvertMFByteStream(const DATA_STREAM& stream, uint64_t length) : Stream(stream), Length(length)
    {
        Thread_InitLock(&Lock);
        if (FAILED(WinAPI.MFCreateAttributes(&Attributes, 0))) Attributes = nullptr;
    }
    virtual ~K_SoundConvertMFByteStream()
    {
        Close();
        if (Attributes != nullptr) Attributes->Release();
        if (PendingResult != nullptr) PendingResult->Release();
        Thread_DeleteLock(&Lock);
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (object == nullptr) return E_INVALIDARG;
        *object = nullptr;
        if (id == __uuidof(IMFByteStream) || id == __uuidof(IUnknown)) {
            AddRef();
            *object = static_cast<IMFByteStream*>(this);
            return S_OK;
        }
        if (id == __uuidof(IMFAttributes) && Attributes != nullptr) {
            Attributes->AddRef();
            *object = Attributes;
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&References)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        LONG count = InterlockedDecrement(&References);
        if (count == 0) {
            this->~K_SoundConvertMFByteStream();
            Memory_Free(this);
        }
        return static_cast<ULONG>(count);
    }
    HRESULT STDMETHODCALLTYPE GetCapabilities(DWORD* flags) override
    {
        if (flags == nullptr) return E_INVALIDARG;
        *flags = MFBYTESTREAM_IS_READABLE | MFBYTESTREAM_IS_SEEKABLE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetLength(QWORD* length) override
    {
        if (length == nullptr) return E_INVALIDARG;
        *length = Length;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetLength(QWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCurrentPosition(QWORD* position) override
    {
        if (position == nullptr) return E_INVALIDARG;
        Thread_EnterLock(&Lock, HV_HERE);
        *position = Detached ? Length : static_cast<QWORD>(Stream.Ops.Tell(Stream.Stream));
        Thread_LeaveLock(&Lock);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetCurrentPosition(QWORD position) override
    {
        return Seek(msoBegin, static_cast<LONGLONG>(position), 0, nullptr);
    }
    HRESULT STDMETHODCALLTYPE IsEndOfStream(BOOL* end) override
    {
        if (end == nullptr) return E_INVALIDARG;
        Thread_EnterLock(&Lock, HV_HERE);
        *end = Detached || static_cast<uint64_t>(Stream.Ops.Tell(Stream.Stream)) >= Length;
        Thread_LeaveLock(&Lock);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Read(BYTE* buffer, ULONG size, ULONG* read) override
    {
        Thread_EnterLock(&Lock, HV_HERE);
        if (ReadPending) {
            Thread_LeaveLock(&Lock);
            return E_FAIL;
        }
        size_t got = Detached ? 0 : Stream.Ops.Read(buffer, 1, size, Stream.Stream);
        Thread_LeaveLock(&Lock);
        if (read != nullptr) *read = static_cast<ULONG>(got);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE BeginRead(BYTE* buffer, ULONG size, IMFAsyncCallback* callback, IUnknown* state) override
    {
        WinAPI_EnsureLoaded();
        Thread_EnterLock(&Lock, HV_HERE);
        if (ReadPending) {
            Thread_LeaveLock(&Lock);
            return E_FAIL;
        }
        IMFAsyncResult* result = nullptr;
        HRESULT created = WinAPI.MFCreateAsyncResult(nullptr, callback, state, &result);
        if (FAILED(created)) {
            Thread_LeaveLock(&Lock);
            return created;
        }
        PendingResult = result;
        ReadBuffer = buffer;
        ReadSize = size;
        BytesRead = 0;
        ReadPending = 1;
        WinAPI.SetEvent(Event);
        Thread_LeaveLock(&Lock);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EndRead(IMFAsyncResult* result, ULONG* read) override
    {
        Thread_EnterLock(&Lock, HV_HERE);
        if (!ReadPending || result != PendingResult) {
            Thread_LeaveLock(&Lock);
            return E_FAIL;
        }
        if (read != nullptr) *read = static_cast<ULONG>(BytesRead);
        PendingResult->Release();
        PendingResult = nullptr;
        ReadPending = 0;
        Thread_LeaveLock(&Lock);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Write(const BYTE*, ULONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE BeginWrite(const BYTE*, ULONG, IMFAsyncCallback*, IUnknown*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE EndWrite(IMFAsyncResult*, ULONG*) override { return E_NOTIMPL; }
    // Nothing moves while a read is pending; the position is then not written.
    HRESULT STDMETHODCALLTYPE Seek(MFBYTESTREAM_SEEK_ORIGIN origin, LONGLONG offset, DWORD,
                                   QWORD* position) override
    {
        if (origin != msoBegin && origin != msoCurrent) return E_INVALIDARG;
        Thread_EnterLock(&Lock, HV_HERE);
        if (!ReadPending && !Detached) {
            Stream.Ops.Seek(Stream.Stream, offset, origin == msoBegin ? SEEK_SET : SEEK_CUR);
            if (position != nullptr) *position = static_cast<QWORD>(Stream.Ops.Tell(Stream.Stream));
        }
        Thread_LeaveLock(&Lock);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Flush() override { return E_NOTIMPL; }
    // Ends the read thread (waiting a bounded time); S_OK also without one.
    HRESULT STDMETHODCALLTYPE Close() override
    {
        if (Thread == nullptr) return S_OK;
        Thread_EnterLock(&Lock, HV_HERE);
        Stop = 1;
        Thread_LeaveLock(&Lock);
        WinAPI.SetEvent(Event);
        WinAPI.WaitForSingleObject(Thread, CLOSE_WAIT_MS);
        WinAPI.CloseHandle(Event);
        WinAPI.CloseHandle(Thread);
        Event = Thread = nullptr;
        return S_OK;
    }

    // From now on the stream is left alone: every read finds its end. A
    // reader given up on may go on using the byte stream after its converter
    // (and the stream) are gone.
    void Detach()
    {
        Thread_EnterLock(&Lock, HV_HERE);
        while (Serving) {
            Thread_LeaveLock(&Lock);
            Thread_SleepFor(1);
            Thread_EnterLock(&Lock, HV_HERE);
        }
        Detached = 1;
        Thread_LeaveLock(&Lock);
    }

    // Waits (bounded) until the caller's reference is the last one: the
    // platform's reader may drop its references on a worker thread after it
    // is released, and the stream must not be read once the converter ends.
    void WaitForLastReference(DWORD milliseconds)
    {
        for (DWORD waited = 0; References > 1 && waited < milliseconds; waited++) Thread_SleepFor(1);
    }

    HRESULT StartThread()
    {
        WinAPI_EnsureLoaded();
        Event = WinAPI.CreateEventA(nullptr, FALSE, FALSE, nullptr);
        if (Event == nullptr) return E_FAIL;
        Thread = WinAPI.CreateThread(nullptr, 0, ThreadProc, this, 0, nullptr);
        if (Thread == nullptr) {
            WinAPI.CloseHandle(Event);
            Event = nullptr;
            return E_FAIL;
        }
        return S_OK;
    }

private:
    // Serves each pending read: the bytes outside the lock, then the reader's callback.
    static DWORD WINAPI ThreadProc(void* argument)
    {
        K_SoundConvertMFByteStream* self = static_cast<K_SoundConvertMFByteStream*>(argument);
        for (;;) {
            DWORD woken = WinAPI.WaitForSingleObject(self->Event, READ_WAKE_MS);
            Thread_EnterLock(&self->Lock, HV_HERE);
            int stop = self->Stop;
            bool serve = woken == WAIT_OBJECT_0 && self->ReadPending;
            bool detached = self->Detached != 0;
            if (serve) self->Serving = 1;
            Thread_LeaveLock(&self->Lock);
            if (stop) break;
            if (!serve) continue;
            size_t got = detached ? 0 : self->Stream.Ops.Read(self->ReadBuffer, 1, self->ReadSize, self->Stream.Stream);
            self->BytesRead = static_cast<int32_t>(got);
            Thread_EnterLock(&self->Lock, HV_HERE);
            self->Serving = 0;
            Thread_LeaveLock(&self->Lock);
            WinAPI.MFInvokeCallback(self->PendingResult);
        }
        return 0;
    }

    volatile LONG References = 1;
    int32_t ReadPending = 0;
    IMFAsyncResult* PendingResult = nullptr;
    BYTE* ReadBuffer = nullptr;
    uint32_t ReadSize = 0;
    volatile int32_t BytesRead = 0;
    // A copy of the converter's stream: the byte stream may not outlive the converter.
    DATA_STREAM Stream;
    uint64_t Length;
    IMFAttributes* Attributes = nullptr;
    LOCK_RECORD Lock;
    HANDLE Thread = nullptr;
    HANDLE Event = nullptr;
    volatile int32_t Stop = 0;
    // Set by Detach; a read being served when it comes is finished first.
    int32_t Detached = 0;
    int32_t Serving = 0;
};

namespace {

// The platform's reader and what it was made with.
struct MF_READER {
    IMFSourceReader* Reader;
    IMFMediaType* CurrentType;
    IMFMediaType* RequestedType;
    K_SoundConvertMFByteStream* ByteStream;
};

enum MF_CALL { MF_CALL_READ = 1, MF_CALL_POSITION = 2 };

// The reader's own thread opens the reader and then makes each of its reads
// and seeks on request, so that the converter waits for every call a bounded
// time: some of the platform's readers never answer a read or a seek. The
// record is shared by the converter and the thread; the last of them to let
// go frees it, so a reader given up on is released by its thread if its call
// ever returns.
struct MF_READER_THREAD {
    volatile LONG References;
    MF_READER Reader;
    // With the first sample read: the format some decoders settle only then.
    int Settle;
    WAVEFORMATEX* Format;
    int64_t Duration;
    int Result;
    // Auto-reset: a call (or the stop) is waiting; the opening or a call is answered.
    HANDLE Request;
    HANDLE Done;
    volatile LONG Stop;
    // The call and its answer.
    int Call;
    int64_t Position;
    DWORD Flags;
    LONGLONG Time;
    IMFSample* Sample;
    HRESULT Answer;
};

struct SOUND_CONVERT_MF {
    MF_READER_THREAD* Job;
    HANDLE Thread;
    // The converter's own reference: it detaches the stream from a reader it gives up on.
    K_SoundConvertMFByteStream* ByteStream;
    int64_t Duration;
    int32_t SampleCapacity;
    uint8_t* SampleBuffer;
    int32_t SampleOffset;
    int32_t SampleLength;
    // After a seek: the byte position the next sample is cut to, or -1.
    int64_t SkipTo;
};

static_assert(sizeof(SOUND_CONVERT_MF) <= SOUND_CONVERT_AREA_BYTES, "the MF record fits the back-end area");

SOUND_CONVERT_MF* MFOf(SOUND_CONVERT_STATE* state)
{
    return reinterpret_cast<SOUND_CONVERT_MF*>(state->BackendArea);
}

template <typename T>
void ReleaseAndClear(T*& object)
{
    if (object != nullptr) object->Release();
    object = nullptr;
}

bool HasEntryPoints()
{
    WinAPI_EnsureLoaded();
    return WinAPI.MfPlatModule != nullptr && WinAPI.MfReadWriteModule != nullptr && WinAPI.MFStartup != nullptr &&
           WinAPI.MFCreateSourceReaderFromByteStream != nullptr && WinAPI.MFCreateMediaType != nullptr &&
           WinAPI.MFCreateWaveFormatExFromMFMediaType != nullptr && WinAPI.MFCreateAttributes != nullptr &&
           WinAPI.MFCreateAsyncResult != nullptr && WinAPI.MFInvokeCallback != nullptr;
}

int64_t StreamLength(SOUND_CONVERT_STATE* state)
{
    const DATA_STREAM& s = state->Stream;
    int64_t at = s.Ops.Tell(s.Stream);
    s.Ops.Seek(s.Stream, 0, SEEK_END);
    int64_t length = s.Ops.Tell(s.Stream);
    s.Ops.Seek(s.Stream, at, SEEK_SET);
    return length;
}

// value x numerator / 10^7 without overflow for any duration a file can give.
int64_t ScaleFromUnits(int64_t value, int64_t numerator)
{
    return value / MF_UNITS_PER_SECOND * numerator + value % MF_UNITS_PER_SECOND * numerator / MF_UNITS_PER_SECOND;
}

// Output bytes of a duration in whole frames, to the nearest frame: a
// duration is the frames' exact time cut to 100-nanosecond units, so cutting
// again would lose the last frame.
int64_t BytesOfDuration(const SOUND_CONVERT_STATE* state, int64_t duration)
{
    const WAVEFORMATEX& f = state->OutFormat;
    int64_t frames = ScaleFromUnits(duration + MF_UNITS_PER_SECOND / 2 / f.nSamplesPerSec, f.nSamplesPerSec);
    return frames * f.nBlockAlign;
}

void ReleaseReaderObjects(MF_READER* r)
{
    ReleaseAndClear(r->Reader);
    ReleaseAndClear(r->CurrentType);
    ReleaseAndClear(r->RequestedType);
    ReleaseAndClear(r->ByteStream);
}

// The wave format of the reader's current type (CoTaskMemFree'd by the caller), or null.
WAVEFORMATEX* CurrentWaveFormat(MF_READER* r)
{
    WAVEFORMATEX* format = nullptr;
    UINT32 size = 0;
    if (FAILED(WinAPI.MFCreateWaveFormatExFromMFMediaType(r->CurrentType, &format, &size, 0))) return nullptr;
    if (format != nullptr && size < sizeof(PCMWAVEFORMAT)) {
        WinAPI.CoTaskMemFree(format);
        return nullptr;
    }
    return format;
}

// A reader on the byte stream asked for PCM of its first audio stream; 0 or -1.
int OpenReaderOn(MF_READER* r)
{
    if (FAILED(WinAPI.MFCreateSourceReaderFromByteStream(r->ByteStream, nullptr, &r->Reader))) {
        r->Reader = nullptr;
        return -1;
    }
    if (FAILED(WinAPI.MFCreateMediaType(&r->RequestedType))) {
        r->RequestedType = nullptr;
        return -1;
    }
    r->RequestedType->SetGUID(MF_KEY_MAJOR_TYPE, MEDIA_TYPE_AUDIO);
    r->RequestedType->SetGUID(MF_KEY_SUBTYPE, AUDIO_FORMAT_PCM);
    if (FAILED(r->Reader->SetCurrentMediaType(FIRST_AUDIO, nullptr, r->RequestedType))) return -1;
    if (FAILED(r->Reader->GetCurrentMediaType(FIRST_AUDIO, &r->CurrentType))) {
        r->CurrentType = nullptr;
        return -1;
    }
    return FAILED(r->Reader->SetStreamSelection(FIRST_AUDIO, TRUE)) ? -1 : 0;
}

void SetReaderPosition(MF_READER* r, int64_t units)
{
    PROPVARIANT position;
    memset(&position, 0, sizeof(position));
    position.vt = VT_I8;
    position.hVal.QuadPart = units;
    r->Reader->SetCurrentPosition(GUID_NULL, position);
}

// The first sample tells of a type change some decoders make only then.
int SettleFormat(MF_READER* r, WAVEFORMATEX** format)
{
    DWORD flags = 0;
    LONGLONG time = 0;
    IMFSample* sample = nullptr;
    if (FAILED(r->Reader->ReadSample(FIRST_AUDIO, 0, nullptr, &flags, &time, &sample))) return -1;
    ReleaseAndClear(sample);
    if (flags & MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED) {
        WinAPI.CoTaskMemFree(*format);
        *format = nullptr;
        ReleaseAndClear(r->CurrentType);
        if (FAILED(r->Reader->GetCurrentMediaType(FIRST_AUDIO, &r->CurrentType))) {
            r->CurrentType = nullptr;
            return -1;
        }
        *format = CurrentWaveFormat(r);
        if (*format == nullptr) return -1;
    }
    SetReaderPosition(r, 0);
    return 0;
}

int64_t ReadDuration(MF_READER* r)
{
    PROPVARIANT value;
    memset(&value, 0, sizeof(value));
    if (FAILED(r->Reader->GetPresentationAttribute(MF_READER_MEDIA_SOURCE, MF_KEY_DURATION, &value))) return -1;
    int64_t duration = value.vt == VT_UI8 ? static_cast<int64_t>(value.uhVal.QuadPart) : -1;
    if (WinAPI.PropVariantClear != nullptr) WinAPI.PropVariantClear(&value);
    return duration;
}

void ReleaseReaderThread(MF_READER_THREAD* job)
{
    if (InterlockedDecrement(&job->References) != 0) return;
    ReleaseAndClear(job->Sample);
    ReleaseReaderObjects(&job->Reader);
    if (job->Format != nullptr) WinAPI.CoTaskMemFree(job->Format);
    if (job->Request != nullptr) WinAPI.CloseHandle(job->Request);
    if (job->Done != nullptr) WinAPI.CloseHandle(job->Done);
    Memory_Free(job);
}

int OpenOnThread(MF_READER_THREAD* job)
{
    if (OpenReaderOn(&job->Reader) < 0) return -1;
    job->Format = CurrentWaveFormat(&job->Reader);
    if (job->Format == nullptr || (job->Settle && SettleFormat(&job->Reader, &job->Format) < 0)) return -1;
    job->Duration = ReadDuration(&job->Reader);
    return 0;
}

DWORD WINAPI ReaderThreadProc(void* argument)
{
    MF_READER_THREAD* job = static_cast<MF_READER_THREAD*>(argument);
    // The platform's reader wants COM on the thread that makes it.
    HRESULT com = WinAPI.CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    job->Result = OpenOnThread(job);
    WinAPI.SetEvent(job->Done);
    while (job->Result == 0 && WinAPI.WaitForSingleObject(job->Request, INFINITE) == WAIT_OBJECT_0 && !job->Stop) {
        if (job->Call == MF_CALL_POSITION) {
            SetReaderPosition(&job->Reader, job->Position);
        } else {
            job->Flags = 0;
            job->Time = 0;
            job->Sample = nullptr;
            job->Answer = job->Reader.Reader->ReadSample(FIRST_AUDIO, 0, nullptr, &job->Flags, &job->Time, &job->Sample);
        }
        WinAPI.SetEvent(job->Done);
    }
    // The reader goes on this thread, which made it.
    ReleaseAndClear(job->Sample);
    ReleaseReaderObjects(&job->Reader);
    if (SUCCEEDED(com)) WinAPI.CoUninitialize();
    ReleaseReaderThread(job);
    return 0;
}

// Ends the converter's use of its reader: the thread is told to release it
// and given up to wait ms, then the platform up to a second to let go of the
// byte stream; whatever it still does after that, the reader no longer
// reaches the converter's stream.
void ReleaseReader(SOUND_CONVERT_MF* mf, DWORD wait)
{
    MF_READER_THREAD* job = mf->Job;
    if (job != nullptr && job->Request != nullptr) {
        InterlockedExchange(&job->Stop, 1);
        WinAPI.SetEvent(job->Request);
    }
    if (mf->Thread != nullptr) {
        if (wait > 0 && WinAPI.WaitForSingleObject(mf->Thread, wait) == WAIT_OBJECT_0) {
            mf->ByteStream->WaitForLastReference(RELEASE_WAIT_MS);
        }
        WinAPI.CloseHandle(mf->Thread);
    }
    if (mf->ByteStream != nullptr) mf->ByteStream->Detach();
    ReleaseAndClear(mf->ByteStream);
    if (job != nullptr) ReleaseReaderThread(job);
    mf->Job = nullptr;
    mf->Thread = nullptr;
}

// One call on the reader's thread; false when there is no reader or it does
// not answer in time, the reader then given up.
bool ReaderCall(SOUND_CONVERT_MF* mf, int call, int64_t position)
{
    MF_READER_THREAD* job = mf->Job;
    if (job == nullptr) return false;
    job->Call = call;
    job->Position = position;
    WinAPI.SetEvent(job->Request);
    if (WinAPI.WaitForSingleObject(job->Done, SoundConvertMFCallLimit) == WAIT_OBJECT_0) return true;
    ReleaseReader(mf, 0);
    return false;
}

// A reader on a byte stream over the converter's stream, made on a thread of
// its own, with the reader's wave format when asked for (CoTaskMemFree'd by
// the caller); 0, or -1 when the platform refuses the stream or does not
// answer in time, with nothing left in the record.
int OpenReader(SOUND_CONVERT_STATE* state, SOUND_CONVERT_MF* mf, int settle, WAVEFORMATEX** format)
{
    int64_t length = StreamLength(state);
    if (length < 0) return -1;
    K_SoundConvertMFByteStream* byteStream = static_cast<K_SoundConvertMFByteStream*>(
        SoundConvert_CreateMFByteStream(&state->Stream, static_cast<uint64_t>(length)));
    if (byteStream == nullptr) return -1;
    MF_READER_THREAD* job = static_cast<MF_READER_THREAD*>(Memory_AllocZero(sizeof(MF_READER_THREAD), HV_HERE));
    mf->ByteStream = byteStream;
    mf->Job = job;
    if (job != nullptr && SUCCEEDED(byteStream->StartThread())) {
        job->References = 1;
        job->Settle = settle;
        job->Reader.ByteStream = byteStream;
        byteStream->AddRef();
        job->Request = WinAPI.CreateEventA(nullptr, FALSE, FALSE, nullptr);
        job->Done = WinAPI.CreateEventA(nullptr, FALSE, FALSE, nullptr);
        if (job->Request != nullptr && job->Done != nullptr) {
            job->References = 2;
            mf->Thread = WinAPI.CreateThread(nullptr, 0, ReaderThreadProc, job, 0, nullptr);
            if (mf->Thread == nullptr) job->References = 1;
        }
    } else if (job != nullptr) {
        job->References = 1;
    }
    bool answered = mf->Thread != nullptr && WinAPI.WaitForSingleObject(job->Done, OPEN_LIMIT_MS) == WAIT_OBJECT_0;
    if (answered && job->Result == 0) {
        mf->Duration = job->Duration;
        if (format != nullptr) *format = job->Format;
        else WinAPI.CoTaskMemFree(job->Format);
        job->Format = nullptr;
        return 0;
    }
    // A thread still opening finds the stop when it is done.
    ReleaseReader(mf, answered ? CLOSE_WAIT_MS : 0);
    return -1;
}

// The output format from the reader's PCM format; -1 for one the converter cannot hand out.
int TakeFormat(SOUND_CONVERT_STATE* state, const WAVEFORMATEX* format)
{
    if (format->nChannels == 0 || format->nSamplesPerSec == 0 || format->wBitsPerSample < 8) return -1;
    WAVEFORMATEX& f = state->OutFormat;
    memset(&f, 0, sizeof(f));
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = format->nChannels;
    f.nSamplesPerSec = format->nSamplesPerSec;
    f.wBitsPerSample = format->wBitsPerSample;
    f.nBlockAlign = static_cast<WORD>(f.wBitsPerSample / 8 * f.nChannels);
    f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
    state->ConvertBufferSize = (CONVERT_BYTES + f.nBlockAlign - 1) / f.nBlockAlign * f.nBlockAlign;
    return 0;
}

// A failing read in the middle of a sound: a new reader at the current
// position, cut there as after a seek, since a reader may start before it.
int RebuildReader(SOUND_CONVERT_STATE* state, SOUND_CONVERT_MF* mf)
{
    ReleaseReader(mf, CLOSE_WAIT_MS);
    if (OpenReader(state, mf, 0, nullptr) < 0) return -1;
    const WAVEFORMATEX& f = state->OutFormat;
    mf->SkipTo = state->Position;
    return ReaderCall(mf, MF_CALL_POSITION, state->Position / f.nBlockAlign * MF_UNITS_PER_SECOND / f.nSamplesPerSec)
               ? 0
               : -1;
}

// Copies the sample's bytes into the sample buffer (growing it); after a seek
// the part before the target is cut off. 0, 1 when the sample gives no bytes
// (empty, or wholly before the target), -1 on failure.
int TakeSample(SOUND_CONVERT_STATE* state, SOUND_CONVERT_MF* mf, IMFSample* sample, LONGLONG time)
{
    IMFMediaBuffer* buffer = nullptr;
    if (FAILED(sample->ConvertToContiguousBuffer(&buffer)) || buffer == nullptr) return -1;
    BYTE* data = nullptr;
    DWORD length = 0;
    if (FAILED(buffer->Lock(&data, nullptr, &length))) {
        buffer->Release();
        return -1;
    }
    int result = 0;
    int32_t block = state->OutFormat.nBlockAlign;
    // Whole blocks only: a partial block at a sample's end is dropped.
    int64_t usable = static_cast<int64_t>(length) / block * block;
    int64_t skip = 0;
    if (mf->SkipTo >= 0) {
        int64_t at = ScaleFromUnits(time, state->OutFormat.nAvgBytesPerSec);
        at = (at + block / 2) / block * block;
        skip = mf->SkipTo > at ? mf->SkipTo - at : 0;
        if (skip >= usable) result = 1;
    }
    if (usable == 0) result = 1;
    if (usable > INT32_MAX - SAMPLE_SLACK) result = -1;
    if (result == 0 && usable > mf->SampleCapacity) {
        void* grown = Memory_Alloc(static_cast<size_t>(usable + SAMPLE_SLACK), HV_HERE);
        if (grown == nullptr) {
            result = -1;
        } else {
            Memory_Free(mf->SampleBuffer);
            mf->SampleBuffer = static_cast<uint8_t*>(grown);
            mf->SampleCapacity = static_cast<int32_t>(usable + SAMPLE_SLACK);
        }
    }
    if (result == 0) {
        memcpy(mf->SampleBuffer, data, static_cast<size_t>(usable));
        mf->SampleOffset = static_cast<int32_t>(skip);
        mf->SampleLength = static_cast<int32_t>(usable);
        mf->SkipTo = -1;
    }
    buffer->Unlock();
    buffer->Release();
    return result;
}

// One read on the reader's thread: its result, flags, time and sample (the
// caller's to release); false when there is no reader or it did not answer.
bool ReadOne(SOUND_CONVERT_MF* mf, HRESULT* result, DWORD* flags, LONGLONG* time, IMFSample** sample)
{
    if (!ReaderCall(mf, MF_CALL_READ, 0)) return false;
    MF_READER_THREAD* job = mf->Job;
    *result = job->Answer;
    *flags = job->Flags;
    *time = job->Time;
    *sample = job->Sample;
    job->Sample = nullptr;
    return true;
}

// The next sample into the sample buffer; -1 at the end or on failure. Every
// outcome of a read ends the loop or moves on through the stream: reads that
// give nothing (type changes, stream gaps, empty samples, samples before a
// seek target that do not get later) end it after IDLE_READ_LIMIT in a row.
int NextSample(SOUND_CONVERT_STATE* state, SOUND_CONVERT_MF* mf)
{
    LONGLONG latest = INT64_MIN;
    for (int idle = 0; idle < IDLE_READ_LIMIT;) {
        HRESULT read = S_OK;
        DWORD flags = 0;
        LONGLONG time = 0;
        IMFSample* sample = nullptr;
        if (!ReadOne(mf, &read, &flags, &time, &sample)) return -1;
        if (FAILED(read)) {
            ReleaseAndClear(sample);
            if (RebuildReader(state, mf) < 0 || !ReadOne(mf, &read, &flags, &time, &sample)) return -1;
            if (FAILED(read)) {
                ReleaseAndClear(sample);
                return -1;
            }
        }
        if (flags & (MF_SOURCE_READERF_ENDOFSTREAM | MF_SOURCE_READERF_ERROR)) {
            ReleaseAndClear(sample);
            return -1;
        }
        // A sample of a changed type is not in the format the converter hands out.
        if (sample == nullptr || (flags & MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED)) {
            ReleaseAndClear(sample);
            idle++;
            continue;
        }
        int taken = TakeSample(state, mf, sample, time);
        sample->Release();
        if (taken <= 0) return taken;
        idle = time > latest ? 0 : idle + 1;
        if (time > latest) latest = time;
    }
    return -1;
}

} // namespace

uint32_t SoundConvertMFCallLimit = 15000;

// 0, or -1 (nothing left made) when Media Foundation is missing or cannot read the stream.
int SoundConvert_MFSetup(SOUND_CONVERT_STATE* state)
{
    // Started Media Foundation needs the converter's end to shut it down.
    if (!SoundConvert_IsSystemStarted() || !HasEntryPoints()) return -1;
    SOUND_CONVERT_MF* mf = MFOf(state);
    memset(mf, 0, sizeof(*mf));
    mf->SkipTo = -1;
    if (Movie_StartMediaFoundation_PF() != 0) return -1;
    WAVEFORMATEX* format = nullptr;
    int result = OpenReader(state, mf, 1, &format);
    if (result == 0 && TakeFormat(state, format) < 0) result = -1;
    if (result == 0 && mf->Duration < 0) result = -1;
    if (result == 0) {
        mf->SampleBuffer = static_cast<uint8_t*>(Memory_Alloc(SAMPLE_SLACK, HV_HERE));
        mf->SampleCapacity = SAMPLE_SLACK;
        if (mf->SampleBuffer == nullptr) result = -1;
    }
    if (format != nullptr) WinAPI.CoTaskMemFree(format);
    if (result < 0) {
        SoundConvert_MFRelease(state);
        return -1;
    }
    state->DataSize = BytesOfDuration(state, mf->Duration);
    state->Kind = SOUND_CONVERT_KIND_MF;
    return 0;
}

int SoundConvert_MFDecodeStep(SOUND_CONVERT_STATE* state)
{
    SOUND_CONVERT_MF* mf = MFOf(state);
    if (mf->SampleOffset >= mf->SampleLength && NextSample(state, mf) < 0) return -1;
    int64_t n = mf->SampleLength - mf->SampleOffset;
    if (n > state->ConvertBufferSize) n = state->ConvertBufferSize;
    memcpy(state->ConvertBuffer, mf->SampleBuffer + mf->SampleOffset, static_cast<size_t>(n));
    mf->SampleOffset += static_cast<int32_t>(n);
    state->ValidBytes = n;
    return 0;
}

// Output goes on at the target: samples before it are dropped, the one holding
// it is cut. -1 when the reader is gone or does not answer.
int SoundConvert_MFSeek(SOUND_CONVERT_STATE* state, uint64_t sample)
{
    SOUND_CONVERT_MF* mf = MFOf(state);
    const WAVEFORMATEX& f = state->OutFormat;
    // Past any sound a file holds (about 40 days at 300 kHz): the product then stays in range.
    const uint64_t limit = 1ull << 40;
    if (sample > limit) sample = limit;
    mf->SampleOffset = mf->SampleLength = 0;
    state->ValidBytes = 0;
    state->ReadOffset = 0;
    state->Position = static_cast<int64_t>(sample * f.nBlockAlign);
    mf->SkipTo = state->Position;
    return ReaderCall(mf, MF_CALL_POSITION, static_cast<int64_t>(sample * MF_UNITS_PER_SECOND / f.nSamplesPerSec)) ? 0
                                                                                                                   : -1;
}

int64_t SoundConvert_MFGetTotalBytes(SOUND_CONVERT_STATE* state)
{
    return BytesOfDuration(state, MFOf(state)->Duration);
}

void SoundConvert_MFRelease(SOUND_CONVERT_STATE* state)
{
    SOUND_CONVERT_MF* mf = MFOf(state);
    ReleaseReader(mf, CLOSE_WAIT_MS);
    if (mf->SampleBuffer != nullptr) Memory_Free(mf->SampleBuffer);
    mf->SampleBuffer = nullptr;
}

// A byte stream (one reference) over a copy of the stream, or null when memory runs out.
IMFByteStream* SoundConvert_CreateMFByteStream(const DATA_STREAM* stream, uint64_t length)
{
    WinAPI_EnsureLoaded();
    void* block = Memory_Alloc(sizeof(K_SoundConvertMFByteStream), HV_HERE);
    if (block == nullptr) return nullptr;
    return new (block) K_SoundConvertMFByteStream(*stream, length);
}

HRESULT SoundConvert_StartMFByteStreamThread(IMFByteStream* byteStream)
{
    return static_cast<K_SoundConvertMFByteStream*>(byteStream)->StartThread();
}

const SOUND_CONVERT_OPS SoundConvertMFOps = {
    SoundConvert_MFSetup,          SoundConvert_MFDecodeStep, SoundConvert_MFSeek, SoundConvert_MFGetTotalBytes,
    nullptr, SoundConvert_MFRelease,
};

} // namespace Harvo
