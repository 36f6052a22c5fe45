// Stream sound handles: up to three parts, each a source with its own
// decoder, played through one sound buffer used as a ring that the refill
// keeps ahead of the play cursor; part repeats, loop points, the end of the
// data, shared (union) rings, and turning a normal handle into a stream.
// Works on the stream fields of SOUND_HANDLE_RECORD (HvSound.h) under the
// "Sound" type lock; the stream list is the sound system's.
// Calls: HvFile, HvHandle, HvSound, HvSoundBeep, HvSoundBuffer, HvSoundConvert,
// HvSoundLoad, HvSoundPlay, HvSoundQuery, HvSoundSettings, Windows/HvSoundWin,
// Windows/HvThreadWin.
#include "HvSound.h"
#include "HvCharName.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvUseCLib.h"

#include <cstdio>
#include <cstring>

namespace Harvo {

namespace {

// Both settings keep RingUnits above FillUnits and FillUnits above MinimumLeadUnits. The ring must
// stay longer than the fill span, because AheadEnough and the fill boundary need a stretch of ring
// that lies beyond it.
struct STREAM_TIMING {
    int RingUnits;
    int FillUnits;
    int MinimumLeadUnits;
};

// Sizes in 1/256 s: the ring, the fill span and the minimum lead.
constexpr STREAM_TIMING SHORT_TIMING = {256, 192, 96};
constexpr STREAM_TIMING LONG_TIMING = {3328, 3264, 3072};

// Files opened through the file-access table.
constexpr STREAM_OPS SourceStreamOps = {File_SourceTell, File_SourceSeek,   File_SourceRead,
                                        File_SourceEof,  File_SourceIsIdle, File_SourceClose};

LOCK_RECORD* SoundLock()
{
    return &HandleTypes[HANDLE_TYPE_SOUND].Lock;
}

// Holds the "Sound" type lock for a scope.
struct SoundTypeLock {
    // Sound_ProcessStreamSounds holds this lock while it calls Sound_RefillStream, which enters it
    // again, so the lock has to let the same thread in more than once.
    SoundTypeLock() { Thread_EnterLock(SoundLock(), HV_HERE); }
    ~SoundTypeLock() { Thread_LeaveLock(SoundLock()); }
};

const STREAM_TIMING& TimingOf(const SOUND_HANDLE_RECORD* r)
{
    // The flag is settled when the first part is added, or copied from the union handle. A later
    // part does not change it, because the ring has already been sized by it.
    return r->HasFileStreamPart ? LONG_TIMING : SHORT_TIMING;
}

// Rounds down to whole sample frames, so a write never splits a frame between channels. With a
// block of 4 bytes, 1003 becomes 1000. The format must be set first, as a block size of 0 would
// divide by zero.
uint32_t AlignDown(const SOUND_HANDLE_RECORD* r, uint64_t bytes)
{
    return static_cast<uint32_t>(bytes - bytes % r->Format.nBlockAlign);
}

uint32_t AlignUp(const SOUND_HANDLE_RECORD* r, uint64_t bytes)
{
    uint32_t align = r->Format.nBlockAlign;
    return static_cast<uint32_t>((bytes + align - 1) / align * align);
}

// The product is taken in 64 bits, since a high byte rate times 3328 units can pass 32 bits. At
// 176400 bytes per second, 192 units give 132300 bytes. The result is not aligned; callers round
// it up or down themselves.
uint32_t Duration(const SOUND_HANDLE_RECORD* r, int units)
{
    return static_cast<uint32_t>(static_cast<uint64_t>(r->Format.nAvgBytesPerSec) * static_cast<uint64_t>(units) / 256);
}

uint32_t EighthSecond(const SOUND_HANDLE_RECORD* r)
{
    return AlignDown(r, r->Format.nAvgBytesPerSec / 8);
}

// Bytes to go forward from one ring position to another, wrapping at the end: in a ring of 1000,
// from 900 to 100 is 200. Equal positions give 0, so a full lap cannot be told from no movement at
// all.
uint32_t RingDistance(const SOUND_HANDLE_RECORD* r, uint32_t from, uint32_t to)
{
    uint32_t size = static_cast<uint32_t>(r->StreamBufferSize);
    return (to + size - from) % size;
}

// P strictly inside the ring stretch from W forward to the fill boundary:
// more than the fill span lies ahead of the play cursor.
bool AheadEnough(const SOUND_HANDLE_RECORD* r, uint32_t p)
{
    // With a ring of 176400 bytes, a fill span of 132300 and the write position at 150000, the
    // boundary is 17700. A cursor at 17000 has 133000 bytes ahead of it and passes the wrapped
    // test; one at 20000 has 130000 and does not.
    uint32_t w = static_cast<uint32_t>(r->StreamWritePos);
    uint32_t b = static_cast<uint32_t>(r->StreamFillBoundary);
    return w < b ? (p > w && p < b) : (p > w || p < b);
}

// The ring position the next decoded byte would take, counting both locked regions.
// Sound_AdvanceStreamPart notes it as the place of a loop seam or of the end of the data, so it
// must be read before anything more is written.
uint32_t WriterRingPos(const SOUND_HANDLE_RECORD* r, const STREAM_WRITER* w)
{
    return (w->Start + w->Written[0] + w->Written[1]) % static_cast<uint32_t>(r->StreamBufferSize);
}

// Puts the play position back to the top of the first part. Clearing StreamPrepared makes the next
// Sound_SetupStreamPlayback reset the ring positions and seek the decoder, which this does not do.
// AllPartsPlayed is left as it is, because Sound_PrepareStreamPlay still tests it after a stream
// has run out.
void RewindStream(SOUND_HANDLE_RECORD* r)
{
    r->StreamEnded = 0;
    r->PartBytePos = 0;
    r->PlayedBytePos = 0;
    r->LoopSeamPending = 0;
    r->PartLoopCounter = 0;
    r->CurrentPart = 0;
    r->StreamPrepared = 0;
}

uint32_t PlayCursor(SOUND_BUFFER_RECORD* b)
{
    uint32_t play = 0;
    SoundBuffer_GetPlayPosition(b, &play, nullptr);
    return play;
}

// Releases from the top layer down: the converter reads through the stream, and a memory stream
// reads from Data, so neither may lose what lies under it first. closesSource matters just for a
// part that reads its source directly. The final clearing makes a second release of the same part
// do nothing.
void ReleasePart(STREAM_PART* part, int closesSource)
{
    if (part->Converter.Initialized) SoundConvert_Release(&part->Converter);
    if (part->DataType == STREAM_DATA_FROM_SOURCE) {
        if (closesSource && part->Stream.Stream != 0) part->Stream.Ops.Close(part->Stream.Stream);
    } else if (part->Stream.Stream != 0) {
        File_CloseMemoryStream(part->Stream.Stream);
    }
    if (part->Data != nullptr) Memory_Free(part->Data);
    memset(part, 0, sizeof(*part));
}

// Opens a memory stream over the part's Data and its converter on it.
int OpenPartOnMemory(STREAM_PART* part, const SOUND_LOAD_PARAM* param)
{
    // The converter is given the address of the part's own Stream, so the part must stay where it
    // is while the converter lives. A failure frees nothing here; the caller cleans up with
    // ReleasePart, which needs DataType set beforehand.
    MEMORY_STREAM* memory = File_OpenMemoryStream(part->Data, part->DataSize);
    if (memory == nullptr) return -1;
    part->Stream = DATA_STREAM{*File_GetMemoryStreamOps(), reinterpret_cast<uintptr_t>(memory)};
    return SoundConvert_Setup(&part->Converter, &part->Stream, param->DisabledDecoders, param->ConvertOption1,
                              param->ConvertOption2);
}

// Decodes the whole source and keeps it as a WAVE image the part owns.
int OpenDecodedPart(STREAM_PART* part, const SOUND_LOAD_PARAM* param, DATA_STREAM* source)
{
    void* whole = nullptr;
    size_t wholeSize = 0;
    if (Sound_ReadWholeStream(source, &whole, &wholeSize) < 0) {
        Log_AddTextW(L"音声データの読み込みに失敗しました");
        return -1;
    }
    // A temporary part takes over the bytes read, so one ReleasePart call closes its converter and
    // memory stream and frees the block, whether decoding worked or not.
    STREAM_PART decoder{};
    decoder.Data = whole;
    decoder.DataSize = wholeSize;
    decoder.DataType = STREAM_DATA_COMPRESSED;
    WAVEFORMATEX format;
    void* pcm = nullptr;
    int64_t pcmSize = 0;
    int decoded = OpenPartOnMemory(&decoder, param) == 0 ? SoundConvert_DecodeAll(&decoder.Converter, &format, &pcm,
                                                                                 &pcmSize)
                                                         : -1;
    ReleasePart(&decoder, 0);
    if (decoded < 0) {
        Log_AddTextW(L"音声データの変換に失敗しました");
        return -1;
    }
    void* image = nullptr;
    size_t imageSize = 0;
    int made = Sound_MakeWaveImage(&image, &imageSize, &format, SOUND_WAVE_FORMAT_BYTES, pcm,
                                   static_cast<uint64_t>(pcmSize));
    // Freed before the result is looked at, so the decoded samples go on the failing path too. The
    // image holds its own copy of them.
    Memory_Free(pcm);
    if (made < 0) return -1;
    // From here the part owns the image. If opening it fails, AddSreamSound releases it along with
    // the part.
    part->Data = image;
    part->DataSize = imageSize;
    return OpenPartOnMemory(part, param);
}

// Fills the part according to its DataType and reports who needs the source afterwards. The
// decoded and compressed kinds read it whole into memory, so it may be closed; the remaining kind
// goes on decoding from it, so it must stay open.
int OpenPart(STREAM_PART* part, const SOUND_LOAD_PARAM* param, DATA_STREAM* source, int* mayClose)
{
    if (part->DataType == STREAM_DATA_DECODED) {
        *mayClose = 1;
        return OpenDecodedPart(part, param, source);
    }
    if (part->DataType == STREAM_DATA_COMPRESSED) {
        *mayClose = 1;
        size_t size = 0;
        if (Sound_ReadWholeStream(source, &part->Data, &size) < 0) {
            Log_AddTextW(L"音声データの読み込みに失敗しました");
            return -1;
        }
        part->DataSize = size;
        if (OpenPartOnMemory(part, param) == 0) return 0;
        Log_AddTextW(L"音声データのオープンに失敗しました");
        return -1;
    }
    *mayClose = 0;
    part->Stream = *source;
    if (SoundConvert_Setup(&part->Converter, &part->Stream, param->DisabledDecoders, param->ConvertOption1,
                           param->ConvertOption2) == 0)
        return 0;
    // On failure the source still belongs to the caller. Dropping the handle here keeps
    // ReleasePart from closing it, whatever flag it is called with.
    part->Stream.Stream = 0;
    Log_AddTextW(L"音声データのオープンに失敗しました");
    return -1;
}

void LinkStreamList(int handle, SOUND_HANDLE_RECORD* r)
{
    Thread_EnterLock(&SoundState.StreamLock, HV_HERE);
    // The flag is tested and set under the list's lock, so a record is linked at most once. The
    // record goes in as the node's data, which is where Sound_ProcessStreamSounds takes it from.
    if (!r->InStreamList) {
        r->InStreamList = 1;
        Handle_ListAddNode(&SoundState.StreamHead, &r->StreamListNode, handle, r);
    }
    Thread_LeaveLock(&SoundState.StreamLock);
}

// A union handle is used when it is a stream handle of its own ring with the same format.
SOUND_HANDLE_RECORD* UsableUnion(int unionHandle, const WAVEFORMATEX* format)
{
    if (unionHandle == -1) return nullptr;
    SOUND_HANDLE_RECORD* u = Sound_GetHandleRecord(unionHandle, 0);
    // A handle that borrows a ring itself is refused, so sharing is one level deep and
    // Sound_GetActiveBuffer has a single link to follow.
    if (u == nullptr || u->Kind != SOUND_KIND_STREAM || u->UnionSourceHandle != -1) return nullptr;
    // The bytes are compared whole, which works because TakeFirstPart sets cbSize to 0 in both
    // formats before this test.
    return memcmp(&u->Format, format, sizeof(WAVEFORMATEX)) == 0 ? u : nullptr;
}

// The first part makes the handle a stream: its format, and its own ring or a union's.
int TakeFirstPart(SOUND_HANDLE_RECORD* r, int handle, STREAM_PART* part, int unionHandle, int noWait)
{
    SoundConvert_GetOutFormat(&part->Converter, &r->Format);
    r->Format.cbSize = 0;
    SOUND_HANDLE_RECORD* u = UsableUnion(unionHandle, &r->Format);
    if (u == nullptr) {
        // Must be set before the size is worked out, since TimingOf reads it. At 176400 bytes per
        // second the ring takes 2293200 bytes when this is set and 176400 when it is not.
        r->HasFileStreamPart = part->DataType == STREAM_DATA_FROM_SOURCE;
        uint32_t size = AlignUp(r, Duration(r, TimingOf(r).RingUnits));
        if (Sound_CreateHandleBuffers(&r->Format, size, SOUND_KIND_STREAM, 1, handle, -1, noWait) < 0) return -1;
        LinkStreamList(handle, r);
        r->StreamBufferSize = static_cast<int>(size);
        r->UnionSourceHandle = -1;
    } else {
        // No buffers are created on this path, so the kind is set by hand. BufferCount becomes 1
        // although the handle owns no buffer; Sound_ReleaseStreamHandle sets it back to 0 before
        // the record goes.
        r->Kind = SOUND_KIND_STREAM;
        r->BufferCount = 1;
        LinkStreamList(handle, r);
        r->UnionSourceHandle = unionHandle;
        // While this count is above 0, Sound_ReleaseStreamHandle puts off deleting the union
        // handle, so the borrowed ring outlives its sharers.
        u->UnionUserCount++;
        // The size and the timing choice are copied from the ring's owner, so position arithmetic
        // on this handle fits the ring it really writes to.
        r->StreamBufferSize = u->StreamBufferSize;
        r->HasFileStreamPart = u->HasFileStreamPart;
    }
    r->Frequency = static_cast<int>(r->Format.nSamplesPerSec);
    r->UnionUserCount = 0;
    r->StreamBufferUser = -1;
    r->DeletePendingWhileShared = 0;
    return 0;
}

int64_t PartSamples(const SOUND_HANDLE_RECORD* r, STREAM_PART* part)
{
    int64_t bytes = SoundConvert_GetTotalBytes(&part->Converter);
    return bytes < 0 ? 0 : bytes / r->Format.nBlockAlign;
}

// Bytes to write now and whether the refill should write at all.
bool AmountToWrite(SOUND_HANDLE_RECORD* r, SOUND_BUFFER_RECORD* b, uint32_t p, uint32_t* start, uint32_t* bytes)
{
    const STREAM_TIMING& t = TimingOf(r);
    // Once the data has ended, the refill goes on in steps of an eighth of a second, which
    // Sound_RefillStream fills with silence. Without them the cursor would run into old sound
    // still lying in the ring.
    if (r->StreamEnded) {
        if (AheadEnough(r, p)) return false;
        *start = static_cast<uint32_t>(r->StreamWritePos);
        *bytes = EighthSecond(r);
        return true;
    }
    if (SoundBuffer_IsPlaying(b) == 1) {
        if (AheadEnough(r, p)) return false;
        uint64_t size = static_cast<uint64_t>(r->StreamBufferSize);
        // Positions are unrolled past the ring's end so that a plain subtraction gives the lead.
        // In a ring of 176400 with the write position at 10000 and the boundary at 54100, a cursor
        // at 5000 counts as 181400 and the write position as 186400, a lead of 5000.
        uint64_t w = static_cast<uint32_t>(r->StreamWritePos), px = p;
        if (r->StreamWritePos < r->StreamFillBoundary) {
            w += size;
            if (px < static_cast<uint32_t>(r->StreamWritePos)) px += size;
        }
        // The lead is counted in 1/512 s, hence the doubled minimum below. At 176400 bytes per
        // second a lead of 5000 bytes is 14; the short minimum is 192, so 178 units are missing,
        // which is 61326 bytes and 61324 after alignment. At or above the minimum, an eighth of a
        // second is written.
        int64_t lead = w >= px ? static_cast<int64_t>((w - px) * 512 / r->Format.nAvgBytesPerSec) : 0;
        int64_t minimum = static_cast<int64_t>(t.MinimumLeadUnits) * 2;
        *start = static_cast<uint32_t>(r->StreamWritePos);
        *bytes = lead < minimum ? AlignDown(r, static_cast<uint64_t>(minimum - lead) * r->Format.nAvgBytesPerSec / 512)
                                : EighthSecond(r);
        // A shortfall can round down to no whole frame; the refill then skips locking an empty
        // span.
        return *bytes > 0;
    }
    // A ring that is not playing gets its first fill and nothing more. That fill begins at 0 and
    // takes the fill span, not the whole ring, which leaves the gap AheadEnough relies on.
    if (r->StreamWritePos != STREAM_NEVER_FILLED) return false;
    *start = 0;
    *bytes = AlignDown(r, Duration(r, t.FillUnits));
    return true;
}

// Decodes into the writer until it is full, the data ends or a seam has to wait.
void WriteParts(SOUND_HANDLE_RECORD* r, STREAM_WRITER* writer, uint32_t bytes, uint32_t p)
{
    uint32_t remaining = bytes;
    while (remaining > 0 && !r->StreamEnded) {
        STREAM_PART* part = &r->Parts[r->CurrentPart];
        int current = r->CurrentPart;
        uint32_t n = remaining;
        bool loopEnd = false;
        // Meaningful just when LoopEndSample is not -1, which is why both uses test that first.
        // With the loop end at sample 1000 and 4-byte blocks this is 4000; at byte 3000 a request
        // for 2000 is cut to 1000.
        int64_t endByte = part->LoopEndSample * r->Format.nBlockAlign;
        if (part->LoopEndSample != -1 && r->PartBytePos + n >= endByte) {
            n = endByte > r->PartBytePos ? static_cast<uint32_t>(endByte - r->PartBytePos) : 0;
            loopEnd = true;
        }
        uint32_t got = n > 0 ? Sound_ReadConverterIntoWriter(writer, &part->Converter, n) : 0;
        if (got == 0) {
            // Nothing decoded, yet neither the data nor the loop is at its end: the writer may be
            // full or the decoder has nothing to give now. Leaving the loop lets the next refill
            // try again instead of spinning here.
            if (!SoundConvert_IsAtEnd(&part->Converter) && !loopEnd) break;
            // A result of -1 means an earlier seam has not been reached by the play cursor yet, so
            // writing stops until a later refill finds it passed.
            if (Sound_AdvanceStreamPart(r, writer, p) == -1) break;
            continue;
        }
        remaining -= got;
        r->PartBytePos += got;
        // Having just reached the loop end, this refill stops even with room left. The next one
        // finds n at 0 and makes the jump through Sound_AdvanceStreamPart.
        if (r->CurrentPart == current && part->LoopEndSample != -1 && r->PartBytePos >= endByte) break;
    }
}

// The handle's stopped stream record after the handle check, under the caller's lock.
SOUND_HANDLE_RECORD* StreamRecord(int handle, int noWait)
{
    SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(handle, noWait);
    return r != nullptr && r->Kind == SOUND_KIND_STREAM ? r : nullptr;
}

} // namespace

// ---- Assembling ---------------------------------------------------------------------------------------

// Adds one part; 0 or -1. mayClose tells whether the caller may close its stream now.
int AddSreamSound(SOUND_LOAD_PARAM* param, DATA_STREAM* stream, int loopCount, int handle, int dataType,
                  int* mayClose, int unionHandle, int noWait)
{
    if (!Sound_Platform_IsOutputReady()) return -1;
    SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(handle, noWait);
    if (r == nullptr) return -1;
    if (dataType != STREAM_DATA_DECODED && dataType != STREAM_DATA_COMPRESSED && dataType != STREAM_DATA_FROM_SOURCE)
        return -1;
    // These tests apply from the second part on. A handle without parts is made a stream by its
    // first part, in TakeFirstPart.
    if (r->PartCount > 0) {
        if (r->Kind != SOUND_KIND_STREAM) {
            Log_AddTextW(L"ストリーム風サウンドではないサウンドデータが渡されました in AddSreamSound\n");
            return -1;
        }
        if (Sound_IsStreamPlaying(handle) == 1) {
            Log_AddTextW(L"既に再生中のストリームサウンドデータにデータを追加しようとしました\n");
            return -1;
        }
        if (r->PartCount >= STREAM_PART_MAX) {
            Log_AddTextW(L"ストリーム風サウンドの制御データ領域がいっぱいです\n");
            return -1;
        }
    }
    // The next slot is filled before PartCount is raised, so until the end of the function a
    // failure just releases the slot and the parts already there stay as they were.
    STREAM_PART* part = &r->Parts[r->PartCount];
    memset(part, 0, sizeof(*part));
    part->DataType = dataType;
    // -1 stands for no loop end. The 0 left by the clearing would make WriteParts treat the very
    // first sample as the end of a loop.
    part->LoopEndSample = -1;
    stream->Ops.Seek(stream->Stream, 0, SEEK_SET);
    int closable = 1;
    if (OpenPart(part, param, stream, &closable) < 0) {
        ReleasePart(part, 0);
        return -1;
    }
    if (mayClose != nullptr) *mayClose = closable;
    if (dataType != STREAM_DATA_DECODED) {
        // A loop area given by the caller, in either unit, wins over the one stored in the sound.
        // The range found goes back through param; the part's own LoopEndSample stays -1 here.
        bool areaSet = param->LoopAreaStartMs != param->LoopAreaEndMs ||
                       param->LoopAreaStartSample != param->LoopAreaEndSample;
        if (!areaSet && !param->IgnoreLoopInfo)
            SoundConvert_GetLoopRange(&part->Converter, &param->LoopAreaStartSample, &param->LoopAreaEndSample);
    }
    if (r->PartCount == 0) {
        if (TakeFirstPart(r, handle, part, unionHandle, noWait) < 0) {
            ReleasePart(part, 0);
            return -1;
        }
    } else {
        // The parts share one ring, so a later part has to decode to exactly the first part's
        // format. cbSize is cleared as it was there, or equal formats could compare as different.
        WAVEFORMATEX format;
        SoundConvert_GetOutFormat(&part->Converter, &format);
        format.cbSize = 0;
        if (memcmp(&format, &r->Format, sizeof(WAVEFORMATEX)) != 0) {
            ReleasePart(part, 0);
            Log_AddTextW(L"フォーマットの違う音声データは同時に使うことは出来ません");
            return -1;
        }
    }
    part->LoopCount = loopCount;
    r->PartCount++;
    // Summed afresh over the parts, with one pass of each: repeats are not counted, and a part
    // whose length the converter cannot tell adds 0.
    r->TotalSamples = 0;
    for (int i = 0; i < r->PartCount; i++) r->TotalSamples += PartSamples(r, &r->Parts[i]);
    return 0;
}

int Sound_AddStreamPartFromFileWithParam(SOUND_LOAD_PARAM* param, const wchar_t* path, int loopCount,
                                         int handle, int dataType, int unionHandle, int noWait)
{
    uintptr_t file = File_SourceOpen(path, 0, 1, 0);
    if (file == 0) {
        Log_AddFormatW(L"Sound File Open Error : %s", path);
        return -1;
    }
    DATA_STREAM stream{SourceStreamOps, file};
    int mayClose = 1;
    if (AddSreamSound(param, &stream, loopCount, handle, dataType, &mayClose, unionHandle, noWait) < 0) {
        File_SourceClose(file);
        Log_AddFormatW(L"Sound File Setup Error : %s", path);
        return -1;
    }
    // The file now belongs either to nobody or to the newest part. If the part still reads from
    // it, the mark makes Sound_ReleaseStreamHandle close it together with the part; otherwise it
    // is closed right here.
    SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(handle, 1);
    if (mayClose)
        File_SourceClose(file);
    else if (r != nullptr)
        r->PartClosesSource[r->PartCount - 1] = 1;
    return 0;
}

int Sound_AddStreamPartFromMemImageWithParam(SOUND_LOAD_PARAM* param, const void* image, size_t size,
                                             int loopCount, int handle, int dataType, int unionHandle, int noWait)
{
    // The memory stream opened below is closed before returning, so a part that went on reading
    // from it would be left without a source. As compressed data the part takes its own copy, and
    // the caller may free the image afterwards.
    if (dataType == STREAM_DATA_FROM_SOURCE) dataType = STREAM_DATA_COMPRESSED;
    MEMORY_STREAM* memory = File_OpenMemoryStream(image, size);
    if (memory == nullptr) {
        Log_AddTextW(L"ＷＡＶファイルのストリームイメージハンドルの作成に失敗しました \n");
        return -1;
    }
    DATA_STREAM stream{*File_GetMemoryStreamOps(), reinterpret_cast<uintptr_t>(memory)};
    int mayClose = 1;
    int result = AddSreamSound(param, &stream, loopCount, handle, dataType, &mayClose, unionHandle, noWait);
    File_CloseMemoryStream(stream.Stream);
    if (result < 0) Log_AddTextW(L"ＷＡＶファイルのストリームイメージのセットアップに失敗しました \n");
    return result;
}

// Measures the stream by seeking to its end, so it must be seekable. The extra byte keeps the
// request above zero for an empty stream. On success the caller owns the block, and size is what
// Read reported, which can be less than the measured length.
int Sound_ReadWholeStream(DATA_STREAM* stream, void** block, size_t* size)
{
    stream->Ops.Seek(stream->Stream, 0, SEEK_END);
    int64_t length = stream->Ops.Tell(stream->Stream);
    stream->Ops.Seek(stream->Stream, 0, SEEK_SET);
    uint8_t* data = length >= 0 ? static_cast<uint8_t*>(Memory_Alloc(static_cast<size_t>(length) + 1, HV_HERE))
                                : nullptr;
    if (data == nullptr) {
        Log_AddTextW(L"ストリームの読み込みに必要なメモリの確保に失敗しました");
        return -1;
    }
    *size = stream->Ops.Read(data, 1, static_cast<size_t>(length), stream->Stream);
    *block = data;
    return 0;
}

// ---- Public assembly -------------------------------------------------------------------------------------

// An empty handle (no 3D flag, no load defaults) for parts; -1 before start-up.
int CreateEmptySoundHandle(int wantedHandle)
{
    if (!SoundState.Started) return -1;
    return Handle_Create(HANDLE_TYPE_SOUND, 0, wantedHandle);
}

int AddStreamSoundPartFromFileW(const wchar_t* path, int loopCount, int handle, int dataType, int unionHandle)
{
    SOUND_LOAD_PARAM param;
    Sound_InitLoadParam(&param);
    return Sound_AddStreamPartFromFileWithParam(&param, path, loopCount, handle, dataType, unionHandle, 0);
}

int AddStreamSoundPartFromFile(const char* path, int loopCount, int handle, int dataType, int unionHandle)
{
    return CharCode_CallWithWide(
        path, [&](const wchar_t* w) { return AddStreamSoundPartFromFileW(w, loopCount, handle, dataType, unionHandle); });
}

int AddStreamSoundPartFromFileLen(const char* path, size_t length, int loopCount, int handle, int dataType,
                                  int unionHandle)
{
    return CharCode_CallWithWideLen(path, length, [&](const wchar_t* w) {
        return AddStreamSoundPartFromFileW(w, loopCount, handle, dataType, unionHandle);
    });
}

int AddStreamSoundPartFromMemImage(const void* image, size_t size, int loopCount, int handle, int dataType,
                                   int unionHandle)
{
    SOUND_LOAD_PARAM param;
    Sound_InitLoadParam(&param);
    return Sound_AddStreamPartFromMemImageWithParam(&param, image, size, loopCount, handle, dataType, unionHandle, 0);
}

int AddStreamSoundPartFromStream(DATA_STREAM* stream, int loopCount, int handle, int dataType, int* mayClose,
                                 int unionHandle)
{
    if (stream == nullptr) return -1;
    SOUND_LOAD_PARAM param;
    Sound_InitLoadParam(&param);
    // Unlike the file path, nothing here marks the part as closing its source. When mayClose comes
    // back 0, the caller has to keep the stream open while the handle uses it and close it
    // afterwards.
    return AddSreamSound(&param, stream, loopCount, handle, dataType, mayClose, unionHandle, 0);
}

// ---- Playing -------------------------------------------------------------------------------------------

int Sound_SetupStreamPlayback(int handle, int noWait)
{
    SOUND_HANDLE_RECORD* r = StreamRecord(handle, noWait);
    if (r == nullptr) return 0;
    if (!noWait && Sound_IsStreamPlaying(handle) == 1) return 0;
    SOUND_BUFFER_RECORD* b = nullptr;
    if (Sound_GetActiveBuffer(handle, r, &b, 0) != 0 || r->StreamPrepared) return 0;
    SoundBuffer_SetPlayPosition(b, 0);
    // This value makes AmountToWrite choose the first fill, from the start of the ring, when the
    // refill below runs.
    r->StreamWritePos = STREAM_NEVER_FILLED;
    r->StreamFillBoundary = -1;
    r->LastPlayCursor = 0;
    r->StreamEnded = 0;
    // The decoder resumes at the part's own byte position, so a stream can start in the middle of
    // a part as well as at the top.
    SoundConvert_SeekToSample(&r->Parts[r->CurrentPart].Converter,
                              static_cast<uint64_t>(r->PartBytePos / r->Format.nBlockAlign));
    {
        SoundTypeLock lock;
        // Set after the ring positions and the decoder are ready, because from then on
        // Sound_ProcessStreamSounds may refill this stream.
        r->StreamPrepared = 1;
    }
    Sound_RefillStream(handle, noWait);
    return 0;
}

int Sound_SetupStreamPlaybackWaiting(int handle)
{
    return Sound_SetupStreamPlayback(handle, 0);
}

// Counts the play position up to the cursor, stops a stream whose data has been heard, and
// otherwise locks a span of the ring, fills it and moves the write position on. -1 also covers the
// ordinary case that enough sound lies ahead.
int Sound_RefillStream(int handle, int noWait)
{
    SoundTypeLock lock;
    SOUND_HANDLE_RECORD* r = StreamRecord(handle, noWait);
    SOUND_BUFFER_RECORD* b = nullptr;
    if (r == nullptr || Sound_GetActiveBuffer(handle, r, &b, 0) != 0 || !r->StreamPrepared) return -1;
    // One reading of the cursor: the position counts up to the very cursor the refill then writes ahead of.
    uint32_t p = PlayCursor(b);
    Sound_UpdateStreamPlayPosition(handle, static_cast<int>(p), noWait);
    if (r->StreamEnded) {
        // The remaining sound lies between the cursor at the time the end was written and the end
        // of the data. From 1000 to 5000, a cursor at 5200 has left it; wrapped, from 9000 to
        // 2000, one at 2500 has. Equal ends count as left at once.
        uint32_t from = r->EndPlayCursor, to = r->EndDataRingPos;
        bool left = from == to || (from < to ? (p < from || p > to) : (to < p && p < from));
        if (left) {
            SoundBuffer_Halt(b, 0);
            RewindStream(r);
            return 0;
        }
    }
    uint32_t start = 0, bytes = 0;
    if (!AmountToWrite(r, b, p, &start, &bytes)) return -1;
    STREAM_WRITER writer{};
    void* region[2] = {nullptr, nullptr};
    if (SoundBuffer_LockRegion(b, start, bytes, &region[0], &writer.Room[0], &region[1], &writer.Room[1]) != 0)
        return -1;
    writer.Region[0] = static_cast<uint8_t*>(region[0]);
    writer.Region[1] = static_cast<uint8_t*>(region[1]);
    writer.Start = start;
    // Taken before the writer is handed on, so the unlock gets the sizes the lock returned,
    // whatever the filling does to the writer.
    uint32_t size1 = writer.Room[0], size2 = writer.Room[1];
    if (r->StreamEnded)
        Sound_FillSilence(&r->Format, &writer, bytes);
    else
        WriteParts(r, &writer, bytes, p);
    SoundBuffer_UnlockRegion(b, region[0], size1, region[1], size2);
    // Decoding may stop short of the span that was locked, so the write position moves by what was
    // really written, not by what was asked for.
    uint32_t written = writer.Written[0] + writer.Written[1];
    if (r->StreamWritePos == STREAM_NEVER_FILLED) {
        r->StreamWritePos = static_cast<int>(written);
        // The first fill began at 0, so the boundary one fill span behind the write position is 0
        // as well.
        r->StreamFillBoundary = 0;
        return 0;
    }
    r->StreamWritePos = static_cast<int>((static_cast<uint32_t>(r->StreamWritePos) + written) %
                                         static_cast<uint32_t>(r->StreamBufferSize));
    // The boundary trails the write position by the fill span. With a ring of 176400 and a span of
    // 132300, a write position of 10000 gives -122300, which wraps to 54100. One addition is
    // enough because the span is shorter than the ring.
    int boundary = r->StreamWritePos - static_cast<int>(AlignUp(r, Duration(r, TimingOf(r).FillUnits)));
    r->StreamFillBoundary = boundary < 0 ? boundary + r->StreamBufferSize : boundary;
    return 0;
}

// Decides what follows when the current part has no more to give: its loop, another pass, the next
// part, the first part again, or the end. It returns -1 while an earlier seam is pending, as the
// record has room for a single one.
int Sound_AdvanceStreamPart(SOUND_HANDLE_RECORD* r, STREAM_WRITER* writer, uint32_t playCursor)
{
    STREAM_PART* part = &r->Parts[r->CurrentPart];
    r->PartLoopCounter++;
    if (part->LoopCount == -1 && !r->EndLoopRequested) {
        if (r->LoopSeamPending) return -1;
        // The seam pairs a ring position with the byte position heard from there on. The decoder
        // jumps back now, but the reported position follows when the play cursor reaches the seam.
        r->PartBytePos = r->LoopSeamBytePos = part->LoopStartSample * r->Format.nBlockAlign;
        r->LoopSeamPending = 1;
        r->LoopSeamRingPos = static_cast<int>(WriterRingPos(r, writer));
        SoundConvert_SeekToSample(&part->Converter, static_cast<uint64_t>(part->LoopStartSample));
        return 0;
    }
    // The counter was raised just before, so a LoopCount of 0 gives one pass and 2 gives three: 1
    // and 2 are not above 2, 3 is. A request to end the loop moves on after the current pass,
    // whatever the count.
    if (r->EndLoopRequested || r->PartLoopCounter > part->LoopCount) {
        if (r->CurrentPart == r->PartCount - 1 && r->PlayType == SOUND_PLAY_LOOP && r->LoopSeamPending) return -1;
        r->PartLoopCounter = 0;
        r->CurrentPart++;
        if (r->CurrentPart >= r->PartCount) {
            r->AllPartsPlayed = 1;
            if (r->PlayType != SOUND_PLAY_LOOP) {
                // CurrentPart goes back to the last part so that it remains a valid index after
                // the end.
                r->CurrentPart = r->PartCount - 1;
                r->StreamEnded = 1;
                // The end is noted before the silence is written, since writing moves the writer
                // on. Sound_RefillStream stops the stream when the cursor has passed this
                // position.
                r->EndDataRingPos = WriterRingPos(r, writer);
                r->EndPlayCursor = playCursor;
                Sound_FillSilence(&r->Format, writer, EighthSecond(r));
                return 0;
            }
            r->CurrentPart = 0;
            r->LoopSeamBytePos = 0;
            r->LoopSeamPending = 1;
            r->LoopSeamRingPos = static_cast<int>(WriterRingPos(r, writer));
        }
    }
    // Finite repeats and the next part begin at sample 0, not at LoopStartSample. No seam is set
    // for them, so the played position counts straight on; the wrap to the first part has set its
    // own above.
    r->PartBytePos = 0;
    SoundConvert_SeekToSample(&r->Parts[r->CurrentPart].Converter, 0);
    return 0;
}

int Sound_UpdateStreamPlayPosition(int handle, int cursor, int noWait)
{
    SOUND_HANDLE_RECORD* r = StreamRecord(handle, noWait);
    SOUND_BUFFER_RECORD* b = nullptr;
    if (r == nullptr || !r->StreamPrepared || Sound_GetActiveBuffer(handle, r, &b, 0) != 0) return -1;
    uint32_t c = cursor == -1 ? PlayCursor(b) : static_cast<uint32_t>(cursor);
    if (c == r->LastPlayCursor) return 0;
    uint32_t seam = static_cast<uint32_t>(r->LoopSeamRingPos);
    // The seam was crossed if it lies no farther from the last cursor than the new one does. In a
    // ring of 1000, from 800 to 100 is 300 and a seam at 950 is 150 away, so the position becomes
    // the seam's byte position plus 150. The distances wrap, so updates must come more often than
    // once per lap.
    if (r->LoopSeamPending && RingDistance(r, r->LastPlayCursor, seam) <= RingDistance(r, r->LastPlayCursor, c)) {
        r->PlayedBytePos = r->LoopSeamBytePos + RingDistance(r, seam, c);
        r->LoopSeamPending = 0;
    } else {
        r->PlayedBytePos += RingDistance(r, r->LastPlayCursor, c);
    }
    r->LastPlayCursor = c;
    return 0;
}

// With endLoopOnly the current pass is the last and the stream runs out.
int Sound_StopStreamSound(int handle, int endLoopOnly)
{
    SoundTypeLock lock;
    SOUND_HANDLE_RECORD* r = StreamRecord(handle, 0);
    if (r == nullptr) return -1;
    // Brings the played position up to date while the buffer still runs, before the halt below.
    Sound_UpdateStreamPlayPosition(handle, -1, 0);
    SOUND_BUFFER_RECORD* b = nullptr;
    // Another handle is using the shared ring, so there is nothing of this stream to stop.
    if (Sound_GetActiveBuffer(handle, r, &b, 0) != 0) return 0;
    if (endLoopOnly) {
        r->EndLoopRequested = 1;
        // With the looping play type left in place, Sound_AdvanceStreamPart would go round to the
        // first part instead of ending the stream.
        if (r->PlayType == SOUND_PLAY_LOOP) r->PlayType = SOUND_PLAY_BACKGROUND;
        return 0;
    }
    if (r->UnionSourceHandle != -1) {
        SOUND_HANDLE_RECORD* u = Sound_GetHandleRecord(r->UnionSourceHandle, 0);
        if (u != nullptr) u->StreamBufferUser = -1;
    }
    if (SoundBuffer_IsPlaying(b) == 1) {
        SoundBuffer_Halt(b, 1);
        r->Suspended[0] = 0;
        r->WasPlaying[0] = 0;
    }
    return 0;
}

// The settings go to the buffer that plays (a union handle's ring for a sharing handle).
int Sound_PrepareStreamPlay(int handle, SOUND_HANDLE_RECORD* r, int playType, int restart,
                            SOUND_BUFFER_RECORD** buffer)
{
    SOUND_BUFFER_RECORD* b = nullptr;
    // Takes the ring over from another sharer if need be, which stops that one. This comes first
    // because the calls below work on the ring without taking it over.
    Sound_GetActiveBuffer(handle, r, &b, 1);
    if (buffer != nullptr) *buffer = b;
    if (restart == 0 && Sound_IsStreamPlaying(handle) == 1) return 1;
    Sound_StopStreamSound(handle, 0);
    // Without a restart, the stream goes back to the top just when it has played through and the
    // new play type differs from the old in bit 2.
    bool rewind = playType != r->PlayType && ((playType ^ r->PlayType) & 2) && r->AllPartsPlayed;
    if (restart == 1) {
        r->AllPartsPlayed = 0;
        // A ring that must be set up anew (taken over by a union sharer after it was filled) starts from
        // the top too: its decoder stands where the lost fill ended, not where the play was.
        rewind = rewind || r->PlayedBytePos != 0 || !r->StreamPrepared;
    }
    if (rewind) {
        RewindStream(r);
        r->AllPartsPlayed = 0;
    }
    r->PlayType = playType;
    r->EndLoopRequested = 0;
    // Does its work after a rewind or a lost ring. If the stream is still prepared it returns at
    // once, and playing goes on with what the ring holds.
    Sound_SetupStreamPlaybackWaiting(handle);
    if (b != nullptr) Sound_ApplyPlaySettings(r, b);
    return 0;
}

// ---- The shared ring ------------------------------------------------------------------------------------

int Sound_GetActiveBuffer(int handle, SOUND_HANDLE_RECORD* r, SOUND_BUFFER_RECORD** buffer, int takeOver)
{
    if (r->Kind != SOUND_KIND_STREAM) {
        *buffer = &r->Buffers[0];
        return 0;
    }
    SOUND_HANDLE_RECORD* owner = r;
    if (r->UnionSourceHandle != -1) {
        owner = Sound_GetHandleRecord(r->UnionSourceHandle, 0);
        if (owner == nullptr) return -1;
    }
    *buffer = &owner->Buffers[0];
    int user = owner->StreamBufferUser;
    if (user != -1 && user != handle) {
        if (!takeOver) return -1;
        // The old user is stopped while it is still recorded as the ring's user; afterwards its
        // own call to this function would be turned away and the buffer would play on.
        Sound_StopStreamSound(user, 0);
        // The ring now carries another stream: the old user prepares it anew when it plays again.
        SOUND_HANDLE_RECORD* old = Sound_GetHandleRecord(user, 0);
        if (old != nullptr) old->StreamPrepared = 0;
    }
    owner->StreamBufferUser = handle;
    return 0;
}

int Sound_ReleaseStreamHandle(SOUND_HANDLE_RECORD* r)
{
    // While others borrow this ring, nothing is released. The result 1 tells the caller so, and
    // the last sharer to leave starts the deletion again.
    if (r->UnionUserCount > 0) {
        r->DeletePendingWhileShared = 1;
        return 1;
    }
    // The record leaves the list before its parts are released, so a pass over the list no longer
    // finds a stream whose decoders are going away.
    if (r->InStreamList) {
        Thread_EnterLock(&SoundState.StreamLock, HV_HERE);
        Handle_ListRemoveNode(&r->StreamListNode);
        r->InStreamList = 0;
        Thread_LeaveLock(&SoundState.StreamLock);
    }
    for (int i = 0; i < r->PartCount; i++) ReleasePart(&r->Parts[i], r->PartClosesSource[i]);
    r->PartCount = 0;
    int source = r->UnionSourceHandle;
    r->UnionSourceHandle = -1;
    if (source == -1) return 0;
    // The sharing handle never owned a buffer.
    r->BufferCount = 0;
    SOUND_HANDLE_RECORD* u = Sound_GetHandleRecordNoOutputCheck(source, 1);
    if (u == nullptr) return 0;
    // The count drops before the test below, so the last sharer sees 0 and carries out a deletion
    // that was put off.
    u->UnionUserCount--;
    if (u->StreamBufferUser == r->Header.Handle) u->StreamBufferUser = -1;
    if (u->DeletePendingWhileShared && u->UnionUserCount == 0) Handle_Delete(source);
    return 0;
}

// ---- Conversion --------------------------------------------------------------------------------------------

namespace {

// What a normal handle holds apart from its settings, kept aside while the
// same record is made a stream, so that a failure gives the handle back.
struct NORMAL_CONTENT {
    int BufferCount;
    SOUND_BUFFER_RECORD Buffers[SOUND_BUFFER_MAX];
    int CurrentBuffer;
    int PcmSize;
    void* PcmData;
    int* PcmRefCount;
};

// Moves, not copies: going out, the record is emptied, so the buffers and the sample data have one
// owner at a time. Coming back, the kind is set to normal too, as the failed attempt may have
// changed it.
void MoveNormalContent(SOUND_HANDLE_RECORD* r, NORMAL_CONTENT* c, bool out)
{
    if (out) {
        c->BufferCount = r->BufferCount;
        memcpy(c->Buffers, r->Buffers, sizeof(c->Buffers));
        c->CurrentBuffer = r->CurrentBuffer;
        c->PcmSize = r->PcmSize;
        c->PcmData = r->PcmData;
        c->PcmRefCount = r->PcmRefCount;
        memset(r->Buffers, 0, sizeof(r->Buffers));
        r->BufferCount = r->CurrentBuffer = r->PcmSize = 0;
        r->PcmData = nullptr;
        r->PcmRefCount = nullptr;
        return;
    }
    r->BufferCount = c->BufferCount;
    memcpy(r->Buffers, c->Buffers, sizeof(c->Buffers));
    r->CurrentBuffer = c->CurrentBuffer;
    r->PcmSize = c->PcmSize;
    r->PcmData = c->PcmData;
    r->PcmRefCount = c->PcmRefCount;
    r->Kind = SOUND_KIND_NORMAL;
}

void ReleaseNormalContent(NORMAL_CONTENT* c)
{
    for (int i = 0; i < c->BufferCount; i++) {
        if (c->Buffers[i].Valid) SoundBuffer_Release(&c->Buffers[i]);
    }
    // The sample data can be shared, so it is freed with its counter when the last holder lets go.
    if (c->PcmRefCount != nullptr && --*c->PcmRefCount <= 0) {
        if (c->PcmData != nullptr) Memory_Free(c->PcmData);
        Memory_Free(c->PcmRefCount);
    }
}

// The stream handle starts as a new handle of its value would: only the 3D
// flag stays, and the volume, position, frequency and pan are set again.
void TakeNewHandleSettings(SOUND_HANDLE_RECORD* r)
{
    // The node must leave its list while the flag still tells that it is in one; the settings are
    // set anew right after.
    if (r->DeleteWhenStopped) Handle_ListRemoveNode(&r->NodeDeleteWhenStopped);
    Sound_InitHandleSettings(r);
    r->KeepOnDeleteAll = 0;
    r->PitchRateEnabled = 0;
}

} // namespace

// A normal handle becomes a stream handle of the same value; its sound data
// goes only once the stream exists, so a failure gives the normal handle back.
int Sound_ConvertToStreamHandle(int handle)
{
    SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(handle, 0);
    if (r == nullptr) return -1;
    if (r->Kind == SOUND_KIND_STREAM) return 0;
    void* image = nullptr;
    size_t imageSize = 0;
    if (Sound_MakeWaveImage(&image, &imageSize, &r->Format, SOUND_WAVE_FORMAT_BYTES, r->PcmData,
                            static_cast<uint64_t>(r->PcmSize)) < 0) {
        Log_AddTextW(L"ストリームサウンドハンドルの作成に失敗しました\n");
        return -1;
    }
    // Read while the handle is still a normal one with its buffers. They are put back at the end,
    // after TakeNewHandleSettings has reset the record.
    int volume = GetSoundHandleVolumeLevel(handle);
    int pan = GetSoundHandlePan(handle);
    int frequency = GetSoundHandleFrequency(handle);
    int64_t position = GetSoundHandlePlayPosition(handle);
    Sound_StopHandleBuffers(r);
    NORMAL_CONTENT* content = static_cast<NORMAL_CONTENT*>(Memory_Alloc(sizeof(NORMAL_CONTENT), HV_HERE));
    if (content == nullptr) {
        Memory_Free(image);
        Log_AddTextW(L"ストリームサウンドハンドルの作成に失敗しました\n");
        return -1;
    }
    // Empties the record so the part is added to it as to a fresh handle, while the old buffers
    // and samples wait in content for a failure.
    MoveNormalContent(r, content, true);
    SOUND_LOAD_PARAM param;
    Sound_InitLoadParam(&param);
    int added = Sound_AddStreamPartFromMemImageWithParam(&param, image, imageSize, 0, handle, STREAM_DATA_DECODED,
                                                         -1, 0);
    // The part has decoded the image into one of its own, so this copy goes whether adding worked
    // or not.
    Memory_Free(image);
    if (added < 0) {
        MoveNormalContent(r, content, false);
        Memory_Free(content);
        Log_AddTextW(L"ストリームサウンドハンドルの作成に失敗しました\n");
        return -1;
    }
    ReleaseNormalContent(content);
    Memory_Free(content);
    TakeNewHandleSettings(r);
    SetSoundHandleVolumeLevel(volume, handle);
    if (position > 0) SetSoundHandlePlayPosition(static_cast<uint64_t>(position), handle);
    SetSoundHandleFrequency(frequency, handle);
    SetSoundHandlePanLevel(pan, handle);
    return 0;
}

// ---- The per-pump pass ---------------------------------------------------------------------------------------

int Sound_ProcessStreamSounds()
{
    if (!Sound_Platform_IsOutputReady()) return -1;
    // The type lock is taken before the list lock, and the refill enters the type lock again
    // inside. Code that took the two in the opposite order could deadlock with this pass.
    SoundTypeLock lock;
    Thread_EnterLock(&SoundState.StreamLock, HV_HERE);
    for (HANDLE_LIST_NODE* node = SoundState.StreamHead.Next; node != &SoundState.StreamTail;) {
        // Read before the refill, so the walk does not depend on this node afterwards.
        HANDLE_LIST_NODE* next = node->Next;
        SOUND_HANDLE_RECORD* r = static_cast<SOUND_HANDLE_RECORD*>(node->Data);
        if (r->StreamPrepared) Sound_RefillStream(node->Handle, 0);
        node = next;
    }
    Thread_LeaveLock(&SoundState.StreamLock);
    Sound_ProcessBeep();
    return 0;
}

} // namespace Harvo
