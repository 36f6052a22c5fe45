// Text reading from File handles: the text code of a handle (set, or found
// from a byte-order mark or by trying the known codes on the first MiB), one
// character read in a code, white space skipped, bytes and lines read in the
// narrow code. Works on the FILE_HANDLE blocks.
// Calls: HvFileHandle, Windows/HvThreadWin.
#include "HvFileHandle.h"

#include "HvChar.h"
#include "HvMemory.h"
#include "HvThread.h"

#include <cstring>

namespace Harvo {

namespace {

const int GUESS_LIMIT = 0x100000;
const int GUESS_CANDIDATES[] = {CHAR_CODE_UTF32LE, CHAR_CODE_UTF32BE, CHAR_CODE_UTF16LE, CHAR_CODE_UTF16BE,
                                CHAR_CODE_CP932,   CHAR_CODE_UTF8,    CHAR_CODE_CP936,   CHAR_CODE_CP949,
                                CHAR_CODE_CP950};
const int SCRATCH_BYTES = 64;

size_t StreamRead(DATA_STREAM* stream, void* buffer, size_t size, size_t count)
{
    size_t read = stream->Ops.Read(buffer, size, count, stream->Stream);
    File_WaitStreamIdle(stream);
    return read;
}

void StreamSeek(DATA_STREAM* stream, int64_t offset, int origin)
{
    stream->Ops.Seek(stream->Stream, offset, origin);
    File_WaitStreamIdle(stream);
}

// Bytes without a zero that read as well-formed UTF-8 (plain 7-bit text among them) are no wide text: the
// wide codes would take almost any such bytes for valid characters, "hello" for two UTF-16 ones.
bool IsNarrowText(const unsigned char* block, int bytes)
{
    for (int i = 0; i < bytes;) {
        const unsigned char lead = block[i];
        const int length = lead == 0 ? 0 : lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3
                                                                            : lead < 0xF5 ? 4 : 0;
        if (length == 0 || i + length > bytes) return false;
        for (int k = 1; k < length; k++) {
            if ((block[i + k] & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

int GuessTextCode(DATA_STREAM* stream)
{
    StreamSeek(stream, 0, 2);
    int64_t size = stream->Ops.Tell(stream->Stream);
    StreamSeek(stream, 0, 0);
    if (size < 0) size = 0;
    if (size > GUESS_LIMIT) size = GUESS_LIMIT;
    int bytes = int(size);
    // Zeros up to a whole four-byte unit and one unit more: a terminator that the
    // widest candidate reads without passing the end of the block.
    size_t room = (size_t(bytes) + 3) / 4 * 4 + 4;
    unsigned char* block = static_cast<unsigned char*>(Memory_AllocZero(room, HV_HERE));
    if (block == nullptr) return 0;
    if (bytes > 0) StreamRead(stream, block, size_t(bytes), 1);
    StreamSeek(stream, 0, 0);
    int best = 0, bestCount = -1;
    const bool narrow = IsNarrowText(block, bytes);
    for (int candidate : GUESS_CANDIDATES) {
        if (narrow && CharCode_GetUnitSize(candidate) > 1) continue;
        int allValid = 0;
        int count = CharCode_StrCountValidChars(block, candidate, &allValid);
        if (allValid) {
            best = candidate;
            break;
        }
        if (count > bestCount) {
            best = candidate;
            bestCount = count;
        }
    }
    Memory_Free(block);
    return best;
}

// The character in the narrow code, encoded into out; its byte count. A
// character the narrow code cannot hold arrives as a question mark.
int EncodeNarrow(uint32_t value, int code, int narrow, unsigned char* out)
{
    uint32_t converted = CharCode_ConvertChar(value, code, narrow);
    if (converted == 0 && value != 0) converted = '?';
    int bytes = CharCode_EncodeChar(converted, narrow, out, SCRATCH_BYTES);
    return bytes < 0 ? 0 : bytes;
}

// A character cut short by the end of the data is none: the position moves past its bytes to the end, where a
// read sets the end flag again (the seek cleared it), so that position and end tests see the end. 0.
int PassTheEnd(DATA_STREAM* stream)
{
    unsigned char none = 0;
    StreamSeek(stream, 0, 2);
    StreamRead(stream, &none, 1, 1);
    return 0;
}

FILE_HANDLE* TextHandle(int handle)
{
    return File_GetHandle(handle, 0);
}

} // namespace

void File_WaitStreamIdle(DATA_STREAM* stream)
{
    while (stream->Ops.IsIdle(stream->Stream) == 0) Thread_SleepFor(0);
}

int File_GetTextCode(const FILE_HANDLE* file)
{
    return file->TextCode != 0 ? file->TextCode : CharCode_GetCharCode();
}

int File_DetectTextCode(FILE_HANDLE* file)
{
    if (file->TextCode != 0) return 0;
    DATA_STREAM* stream = &file->Stream;
    if (stream->Ops.Tell(stream->Stream) != 0) return 0;
    unsigned char head[3] = {};
    size_t read = StreamRead(stream, head, 1, 3);
    if (read == 0) return -1;
    if (read >= 2 && head[0] == 0xFF && head[1] == 0xFE) {
        file->TextCode = CHAR_CODE_UTF16LE;
        StreamSeek(stream, 2, 0);
        return 0;
    }
    if (read >= 2 && head[0] == 0xFE && head[1] == 0xFF) {
        file->TextCode = CHAR_CODE_UTF16BE;
        StreamSeek(stream, 2, 0);
        return 0;
    }
    if (read == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
        file->TextCode = CHAR_CODE_UTF8;
        StreamSeek(stream, 3, 0);
        return 0;
    }
    file->TextCode = GuessTextCode(stream);
    return 0;
}

int File_ReadCharInCode(uint32_t* value, int unitSize, int* bytes, DATA_STREAM* stream, int code)
{
    unsigned char buffer[SCRATCH_BYTES] = {};
    if (unitSize <= 0 || unitSize > 4) return 0;
    if (StreamRead(stream, buffer, size_t(unitSize), 1) == 0) return PassTheEnd(stream);
    int total = CharCode_GetCharBytes(buffer, code);
    // An invalid first unit is taken as a character of one unit.
    if (total < unitSize || total > 16) total = unitSize;
    if (total > unitSize && StreamRead(stream, buffer + unitSize, size_t(total - unitSize), 1) == 0) {
        return PassTheEnd(stream);
    }
    int used = 0;
    *value = CharCode_DecodeChar(buffer, code, &used);
    // A put-back returns only what the decoder took: the unit after a lone lead surrogate is read next.
    if (bytes != nullptr) *bytes = used;
    return 1;
}

void File_SkipWhiteSpace(DATA_STREAM* stream, int* endFlag, int unitSize, int code)
{
    if (endFlag != nullptr) *endFlag = 0;
    for (;;) {
        uint32_t value = 0;
        int bytes = 0;
        if (!File_ReadCharInCode(&value, unitSize, &bytes, stream, code)) {
            if (endFlag != nullptr) *endFlag = 1;
            return;
        }
        if (value == ' ' || value == '\n' || value == '\r' || value == '\t') continue;
        StreamSeek(stream, -int64_t(bytes), 1);
        return;
    }
}

int SetFileHandleCharCode(int handle, int charCode)
{
    FILE_HANDLE* file = TextHandle(handle);
    if (file == nullptr) return -1;
    // Any code is stored: the readers give -1 for a code they cannot decode.
    file->TextCode = charCode;
    return 0;
}

char GetFileHandleChar(int handle)
{
    FILE_HANDLE* file = TextHandle(handle);
    if (file == nullptr) return 0;
    DATA_STREAM* stream = &file->Stream;
    if (stream->Ops.Eof(stream->Stream) != 0) return char(-1);
    unsigned char byte = 0;
    if (StreamRead(stream, &byte, 1, 1) == 0) return char(-1);
    return char(byte);
}

int GetFileHandleLine(char* buffer, int length, int handle)
{
    FILE_HANDLE* file = TextHandle(handle);
    if (file == nullptr) return -1;
    DATA_STREAM* stream = &file->Stream;
    if (stream->Ops.Eof(stream->Stream) != 0 || File_DetectTextCode(file) < 0) return -1;
    if (length <= 0 || buffer == nullptr) return 0;
    int narrow = CharCode_GetCharCode();
    int narrowUnit = CharCode_GetUnitSize(narrow);
    int code = File_GetTextCode(file);
    int unit = CharCode_GetUnitSize(code);
    if (narrowUnit <= 0 || unit <= 0) return -1;
    int stored = 0;
    auto fits = [&](int bytes) { return stored + bytes / narrowUnit <= length - 1; };
    auto store = [&](const unsigned char* bytes, int count) {
        memcpy(buffer + size_t(stored) * size_t(narrowUnit), bytes, size_t(count));
        stored += count / narrowUnit;
    };
    while (stored < length - 1) {
        int64_t first = stream->Ops.Tell(stream->Stream);
        uint32_t c1 = 0;
        if (!File_ReadCharInCode(&c1, unit, nullptr, stream, code) || c1 == 0) break;
        unsigned char e1[SCRATCH_BYTES];
        int s1 = EncodeNarrow(c1, code, narrow, e1);
        if (c1 != '\r') {
            if (!fits(s1)) {
                StreamSeek(stream, first, 0);
                break;
            }
            store(e1, s1);
            continue;
        }
        int64_t second = stream->Ops.Tell(stream->Stream);
        uint32_t c2 = 0;
        if (!File_ReadCharInCode(&c2, unit, nullptr, stream, code)) {
            if (fits(s1)) store(e1, s1);
            else StreamSeek(stream, first, 0);
            break;
        }
        if (c2 == '\n') break;
        unsigned char e2[SCRATCH_BYTES];
        int s2 = EncodeNarrow(c2, code, narrow, e2);
        if (!fits(s1)) {
            StreamSeek(stream, first, 0);
            break;
        }
        store(e1, s1);
        if (!fits(s2)) {
            StreamSeek(stream, second, 0);
            break;
        }
        store(e2, s2);
    }
    CharCode_EncodeChar(0, narrow, buffer + size_t(stored) * size_t(narrowUnit),
                        size_t(length - stored) * size_t(narrowUnit));
    return stored;
}

} // namespace Harvo
