// Base images: loading through the decoder chain. A file is read whole
// through the load parameter's file-access table, wrapped in a memory stream
// and offered to the application's readers, then to the library's and the
// platform decoder (first while its factory was never tried, else last); the
// load settings then mirror, expand, premultiply or make a DIB. Also the size
// queries, the Exif reader and the conversion to DIBs. Reads BaseImageState.
// Calls: HvBaseImage, HvBaseImageBmp, HvBaseImageConvert, HvBaseImageCopy,
// HvBaseImageDds, HvBaseImageJpeg, HvBaseImagePixel, HvBaseImagePng,
// HvBaseImagePngDecode, HvBaseImageRaw, HvBaseImageTga, HvBaseImageTiff,
// HvFile, HvGraphicsMovie, Windows/HvBaseImageWic.
#include "HvBaseImage.h"
#include "HvChar.h"
#include "HvMemory.h"
#include "Public/HarvoMovie.h"

#include <climits>
#include <cstring>

namespace Harvo {

namespace {

// The order is the order of trial. The first reader returning 0 wins, and one returning
// IMAGE_READER_REFUSED ends the search, so moving an entry can change which decoder gets a file.
const IMAGE_READER DEFAULT_READERS[] = {
    BaseImage_ReadBmp, BaseImage_ReadJpeg, BaseImage_DecodePngDirect, BaseImage_ReadPngLib, BaseImage_ReadTga,
    BaseImage_ReadDds, BaseImage_ReadTiff, BaseImage_ReadRawBgra, BaseImage_ReadKbim,
};

// Bytes of the BITMAPINFO the DIB mode hands out: header, 256 colours and 4 more bytes.
constexpr size_t DIB_INFO_BYTES = sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD) + 4;
// Counted in bytes, not characters: with a two-byte wchar_t the name buffer holds 1536 characters
// including the terminator.
constexpr size_t ALPHA_NAME_BYTES = 3072;

// Gives each attempt the same start: the stream at offset 0 and a zeroed image, whatever the
// previous reader consumed or filled in.
void Rewind(DATA_STREAM* stream, BASEIMAGE* image)
{
    stream->Ops.Seek(stream->Stream, 0, SEEK_SET);
    memset(image, 0, sizeof(*image));
}

// The reader's result: 0 decoded, IMAGE_READER_REFUSED for data of its format
// that is broken or unsupported, any other value to let the next reader try.
int TryReader(IMAGE_READER reader, const IMAGE_READER_SET* set, DATA_STREAM* stream, BASEIMAGE* image)
{
    Rewind(stream, image);
    int result = reader(stream, image, set->HeaderOnly);
    // Folds all other nonzero results into -1, so the caller has just three cases to tell apart.
    if (result != 0 && result != IMAGE_READER_REFUSED) result = -1;
    // A refusing reader may have described the format before it gave up.
    if (result != 0) memset(image, 0, sizeof(*image));
    return result;
}

// The source bytes of a load: the whole file read into a buffer, or the caller's memory.
struct LOAD_SOURCE {
    // Null when the bytes belong to the caller, which is how CloseSource knows that there is
    // nothing to free.
    void* FileBuffer;
    // Non-null while the stream is open. CloseStream uses it as its marker.
    MEMORY_STREAM* Memory;
    DATA_STREAM Stream;
};

int OpenSource(const BASEIMAGE_LOAD_PARAM* param, const wchar_t* path, const void* memory, int memorySize,
               int fromMemory, LOAD_SOURCE* source)
{
    // On failure this function releases what it had acquired itself, so the caller does not call
    // CloseSource after a -1.
    memset(source, 0, sizeof(*source));
    const void* data = memory;
    uint64_t size = 0;
    if (fromMemory) {
        if (memory == nullptr || memorySize < 0) return -1;
        size = static_cast<uint64_t>(memorySize);
    } else {
        if (path == nullptr || param->FileOps.Open == nullptr) return -1;
        uintptr_t file = param->FileOps.Open(path, 0, 1, 0);
        if (file == 0) return -1;
        param->FileOps.Seek(file, 0, SEEK_END);
        int64_t end = param->FileOps.Tell(file);
        param->FileOps.Seek(file, 0, SEEK_SET);
        // Rejects a failed position query and sizes above half the address range, before the value
        // is narrowed to size_t for the allocation.
        if (end < 0 || static_cast<uint64_t>(end) > SIZE_MAX / 2) {
            param->FileOps.Close(file);
            return -1;
        }
        size = static_cast<uint64_t>(end);
        // An empty file still gets a one-byte block, so a null pointer here can only mean that the
        // allocation failed. The stream is then opened with size 0.
        source->FileBuffer = Memory_Alloc(size == 0 ? 1 : static_cast<size_t>(size), HV_HERE);
        if (source->FileBuffer == nullptr) {
            param->FileOps.Close(file);
            return -1;
        }
        // A short read shrinks the data to what arrived, so no reader sees unread bytes.
        size_t got = size == 0 ? 0 : param->FileOps.Read(source->FileBuffer, 1, static_cast<size_t>(size), file);
        param->FileOps.Close(file);
        size = got;
        data = source->FileBuffer;
    }
    source->Memory = File_OpenMemoryStream(data, size);
    if (source->Memory == nullptr) {
        if (source->FileBuffer != nullptr) Memory_Free(source->FileBuffer);
        source->FileBuffer = nullptr;
        return -1;
    }
    // The operations come from the load parameter, not from the library's current table, so a
    // caller that changed the parameter's table has its own functions used for reading and
    // closing.
    source->Stream.Ops = param->MemoryStreamOps;
    source->Stream.Stream = reinterpret_cast<uintptr_t>(source->Memory);
    return 0;
}

// Clearing Memory makes a second call do nothing. The loader counts on this: it closes the stream
// right after decoding and later calls CloseSource, which comes through here again.
void CloseStream(LOAD_SOURCE* source)
{
    if (source->Memory == nullptr) return;
    source->Stream.Ops.Close(source->Stream.Stream);
    source->Memory = nullptr;
}

void CloseSource(LOAD_SOURCE* source)
{
    // The stream goes before the buffer, so it never outlives the bytes it was opened on.
    CloseStream(source);
    if (source->FileBuffer != nullptr) Memory_Free(source->FileBuffer);
    source->FileBuffer = nullptr;
}

// Converts to A8R8G8B8 and clears the pixels of the colour key; 0 or -1 with the pixels freed.
int ApplyColorKey(BASEIMAGE* image, int colorKey)
{
    // Single pixels cannot be compared or cleared in block-compressed data, so it is expanded
    // first.
    if (BaseImage_ExpandBlockCompressed(image, 1) != 0) {
        BaseImage_Free(image);
        return -1;
    }
    if (!BaseImage_IsExactARGB8(&image->ColorData)) {
        // The temporary copy keeps hold of the old pixels while CreateARGB8 fills image with a new
        // block. Both blocks exist during the copy, and the old one is freed afterwards.
        BASEIMAGE temporary = *image;
        if (BaseImage_CreateARGB8(temporary.Width, temporary.Height, image) != 0) {
            BaseImage_Free(&temporary);
            // The old pixels are already gone, so the image is cleared to leave no stale pointer
            // behind.
            memset(image, 0, sizeof(*image));
            return -1;
        }
        BaseImage_CopyTo(0, 0, &temporary, image);
        BaseImage_Free(&temporary);
    }
    // The key's alpha is forced to 255 because the compare covers all 32 bits. A key of 0x00FF00FF
    // becomes 0xFFFF00FF and matches only opaque pixels of that colour, which turn into
    // transparent black.
    uint32_t key = static_cast<uint32_t>(colorKey) | 0xFF000000u;
    for (int y = 0; y < image->Height; y++) {
        // Pitch counts bytes, so the offset is added before the cast to 32-bit pixels. Widening y
        // first keeps the product out of int: row 20000 at a pitch of 120000 is 2400000000 bytes
        // in, beyond INT_MAX.
        uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(image->GraphData) +
                                                    static_cast<ptrdiff_t>(y) * image->Pitch);
        for (int x = 0; x < image->Width; x++) {
            if (row[x] == key) row[x] = 0;
        }
    }
    return 0;
}

// Puts the freeing into the failure case, so callers can return -1 at once without owning pixels
// any more.
int ExpandOrFree(BASEIMAGE* image)
{
    if (BaseImage_ExpandBlockCompressed(image, 1) == 0) return 0;
    BaseImage_Free(image);
    return -1;
}

// The post-processing of a decoded image by the load settings; 0 or -1 with the pixels freed.
int PostProcess(const BASEIMAGE_LOAD_PARAM* param, int reverse, int skipColorKey, BASEIMAGE* image)
{
    // Only the value 1 mirrors; other values leave the image as it is. Expansion comes first,
    // since mirroring has to move single pixels.
    if (reverse == 1) {
        if (ExpandOrFree(image) != 0) return -1;
        BaseImage_MirrorHorizontal(image);
    }
    if (param->Expand && ExpandOrFree(image) != 0) return -1;
    // The colour key is handled below this return, so it has no effect on a load with Premultiply
    // off.
    if (!param->Premultiply) return 0;
    // The key replaces premultiplying for images without alpha. Keyed pixels become 0 and the
    // remaining ones stay opaque, so the result already has the premultiplied form.
    if (image->ColorData.AlphaWidth == 0 && param->UseColorKey == 1 && skipColorKey == 0) {
        return ApplyColorKey(image, param->ColorKey);
    }
    // Only negative results count as failure; a positive one is accepted like 0.
    if (BaseImage_PremultiplyAlpha(image) < 0) {
        BaseImage_Free(image);
        return -1;
    }
    return 0;
}

// Takes over the image: when this returns, its pixels are either freed or handed out as the DIB's
// pixels. The two output pointers are written only on success.
int MakeDib(BASEIMAGE* image, BITMAPINFO** dibInfo, void** dibPixels)
{
    if (ExpandOrFree(image) != 0) return -1;
    BITMAPINFO* info = static_cast<BITMAPINFO*>(Memory_AllocZero(DIB_INFO_BYTES, HV_HERE));
    if (info == nullptr) {
        BaseImage_Free(image);
        return -1;
    }
    void* pixels = nullptr;
    int converted = BaseImage_ConvertToDIB(image, info, &pixels, 0, 0);
    if (converted < 0) {
        BaseImage_Free(image);
        Memory_Free(info);
        return -1;
    }
    // A result of 1 means that the DIB got a block of its own, so the image's pixels are no longer
    // needed. With 0 the DIB uses the image's block, and freeing it here would leave the caller a
    // dead pointer.
    if (converted == 1) BaseImage_Free(image);
    *dibInfo = info;
    *dibPixels = pixels;
    return 0;
}

// Converts units of the path (negative: up to its terminator) into the record's text or, when that is too short,
// a heap block of the size the conversion needs.
int ConvertPath(BASEIMAGE_WIDE_PATH* out, const char* path, int units)
{
    int code = CharCode_GetCharCode();
    int wide = CharCode_GetWCharCode();
    // The first call has no output buffer and only asks for the size. The result is in bytes,
    // which is why it is compared with sizeof(out->Text) and not with an element count.
    int needed = CharCode_ConvertString(path, units, code, nullptr, 0, wide);
    if (needed <= 0) return -1;
    wchar_t* text = out->Text;
    if (static_cast<size_t>(needed) > sizeof(out->Text)) {
        // The block is stored in the record at once, so the destructor frees it whatever happens
        // afterwards.
        out->Heap = static_cast<wchar_t*>(Memory_Alloc(static_cast<size_t>(needed), HV_HERE));
        if (out->Heap == nullptr) return -1;
        text = out->Heap;
    }
    CharCode_ConvertString(path, units, code, text, static_cast<size_t>(needed), wide);
    out->Path = text;
    return 0;
}

} // namespace

// Path points either into this object or to Heap, so it is valid only as long as the record lives.
// The wrappers below keep the record as a local until the load has returned.
BASEIMAGE_WIDE_PATH::~BASEIMAGE_WIDE_PATH()
{
    if (Heap != nullptr) Memory_Free(Heap);
}

int BASEIMAGE_WIDE_PATH::From(const char* path)
{
    // A null path counts as success and leaves Path unset. Callers for which a path is optional go
    // on with that, while those that need a file also test Path.
    return path == nullptr ? 0 : ConvertPath(this, path, -1);
}

int BASEIMAGE_WIDE_PATH::From(const char* path, size_t length)
{
    if (path == nullptr) return 0;
    // The limit, 536870911 for a 32-bit int, keeps the cast below from turning a huge length
    // negative, which ConvertPath would take as a request to read up to the terminator.
    if (length > INT_MAX / 4) return -1;
    return ConvertPath(this, path, static_cast<int>(length));
}

void BaseImage_InitReaderSet(IMAGE_READER_SET* set, int headerOnly)
{
    memset(set, 0, sizeof(*set));
    // Empty slots are skipped, so the set is gapless and Count is the number of readers to call,
    // in slot order.
    for (USER_IMAGE_READER reader : BaseImageState.UserReaders.Readers) {
        if (reader != nullptr) set->Readers[set->Count++] = reader;
    }
    set->HeaderOnly = headerOnly;
}

// Takes a snapshot of the tables and settings. The copy can be adjusted for one load without
// touching the global state, and later changes to that state do not affect a parameter already
// filled.
void BaseImage_InitLoadParam(BASEIMAGE_LOAD_PARAM* param, int headerOnly)
{
    memset(param, 0, sizeof(*param));
    BaseImage_InitReaderSet(&param->ReaderSet, headerOnly);
    param->FileOps = *File_GetSourceOps();
    param->FileStreamOps = *File_GetFileStreamOps();
    param->MemoryStreamOps = *File_GetMemoryStreamOps();
    param->Premultiply = BaseImageState.PremultiplyOnLoad;
    param->Expand = BaseImageState.ExpandOnLoad;
    param->UseColorKey = BaseImageState.UseColorKey;
    param->ColorKey = BaseImageState.ColorKey;
}

int BaseImage_DecodeStream(const IMAGE_READER_SET* set, DATA_STREAM* stream, BASEIMAGE* image)
{
    memset(image, 0, sizeof(*image));
    // The application's readers come first and can override any built-in format. Only 0 ends the
    // search here: a refusal from one of them is treated like any other failure.
    for (int i = 0; i < set->Count && i < USER_IMAGE_READER_MAX; i++) {
        Rewind(stream, image);
        if (set->Readers[i](stream, image) == 0) return 0;
    }
    // Data that a library reader knows as its own format but refuses is not
    // handed on: another decoder would only guess at a broken file.
    int platformLast = BaseImageState.PlatformDecoderTried;
    if (!platformLast && TryReader(BaseImage_DecodeWic, set, stream, image) == 0) return 0;
    for (IMAGE_READER reader : DEFAULT_READERS) {
        int result = TryReader(reader, set, stream, image);
        if (result == 0) return 0;
        if (result == IMAGE_READER_REFUSED) return -1;
    }
    if (platformLast && TryReader(BaseImage_DecodeWic, set, stream, image) == 0) return 0;
    memset(image, 0, sizeof(*image));
    return -1;
}

int BaseImage_LoadWithParamW(const BASEIMAGE_LOAD_PARAM* param, const wchar_t* path, const void* memory,
                             int memorySize, int fromMemory, int dibFlag, int reverse, int skipColorKey,
                             BASEIMAGE* image, BITMAPINFO** dibInfo, void** dibPixels)
{
    // A load runs in fixed steps: open the bytes, decode, post-process, hand over. The result is
    // built in a local image, and the caller's image is written only on success and not at all in
    // DIB mode.
    LOAD_SOURCE source;
    if (OpenSource(param, path, memory, memorySize, fromMemory, &source) != 0) return -1;
    BASEIMAGE decoded;
    if (BaseImage_DecodeStream(&param->ReaderSet, &source.Stream, &decoded) != 0) {
        CloseSource(&source);
        return -1;
    }
    CloseStream(&source);
    int result = 0;
    // With HeaderOnly set the image is passed on as the reader described it, since there are no
    // pixels to mirror, expand or convert.
    if (param->ReaderSet.HeaderOnly) {
        *image = decoded;
    } else if (PostProcess(param, reverse, skipColorKey, &decoded) != 0) {
        result = -1;
    } else if (dibFlag) {
        // The missing output pointers are noticed after decoding, so the pixels have to be freed
        // here before failing.
        if (dibInfo == nullptr || dibPixels == nullptr) {
            BaseImage_Free(&decoded);
            result = -1;
        } else {
            result = MakeDib(&decoded, dibInfo, dibPixels);
        }
    } else {
        *image = decoded;
    }
    CloseSource(&source);
    return result;
}

int BaseImage_LoadExW(const wchar_t* path, const void* memory, int memorySize, int fromMemory, int dibFlag,
                      int reverse, int skipColorKey, BASEIMAGE* image, BITMAPINFO** dibInfo, void** dibPixels)
{
    BASEIMAGE_LOAD_PARAM param;
    BaseImage_InitLoadParam(&param, 0);
    return BaseImage_LoadWithParamW(&param, path, memory, memorySize, fromMemory, dibFlag, reverse, skipColorKey,
                                    image, dibInfo, dibPixels);
}

int BaseImage_LoadColorAlphaWithParamW(const BASEIMAGE_LOAD_PARAM* param, const wchar_t* path,
                                       const void* colorMemory, int colorSize, int colorFromMemory,
                                       const void* alphaMemory, int alphaSize, int alphaSource, BASEIMAGE* color,
                                       BASEIMAGE* alpha, int reverse, int skipColorKey)
{
    // The result has three values: -1 when the colour image failed, 0 when both images were
    // loaded, 1 when only the colour image was. With 0 or 1 the caller owns the colour pixels.
    if (BaseImage_LoadWithParamW(param, path, colorMemory, colorSize, colorFromMemory, 0, reverse, skipColorKey,
                                 color, nullptr, nullptr) != 0) {
        return -1;
    }
    if (alpha == nullptr) return 1;
    int loaded = -1;
    if (alphaSource == 0) {
        // The companion file is looked up by path even if the colour data came from memory;
        // without a path the colour image stands alone.
        if (path == nullptr) return 1;
        wchar_t name[ALPHA_NAME_BYTES / sizeof(wchar_t)];
        BaseImage_MakeAlphaFileName(path, name, sizeof(name));
        // The alpha image uses the same load settings and mirroring, so both stay aligned. It
        // passes 0 for skipColorKey, whatever the caller chose for the colour image.
        loaded = BaseImage_LoadWithParamW(param, name, nullptr, 0, 0, 0, reverse, 0, alpha, nullptr, nullptr);
    } else if (alphaSource == 1) {
        loaded = BaseImage_LoadWithParamW(param, nullptr, alphaMemory, alphaSize, 1, 0, reverse, 0, alpha, nullptr,
                                          nullptr);
    }
    // A missing or undecodable alpha image is not an error of the whole load.
    return loaded == 0 ? 0 : 1;
}

int BaseImage_LoadColorAlphaW(const wchar_t* path, const void* colorMemory, int colorSize, int colorFromMemory,
                              const void* alphaMemory, int alphaSize, int alphaSource, BASEIMAGE* color,
                              BASEIMAGE* alpha, int reverse, int skipColorKey)
{
    BASEIMAGE_LOAD_PARAM param;
    BaseImage_InitLoadParam(&param, 0);
    return BaseImage_LoadColorAlphaWithParamW(&param, path, colorMemory, colorSize, colorFromMemory, alphaMemory,
                                              alphaSize, alphaSource, color, alpha, reverse, skipColorKey);
}

int BaseImage_LoadColorAlpha(const char* path, const void* colorMemory, int colorSize, int colorFromMemory,
                             const void* alphaMemory, int alphaSize, int alphaSource, BASEIMAGE* color,
                             BASEIMAGE* alpha, int reverse)
{
    BASEIMAGE_WIDE_PATH wide;
    // A null path passes this test and arrives as null, which is what a load of both images from
    // memory needs.
    if (wide.From(path) != 0) return -1;
    return BaseImage_LoadColorAlphaW(wide.Path, colorMemory, colorSize, colorFromMemory, alphaMemory, alphaSize,
                                     alphaSource, color, alpha, reverse, 0);
}

int BaseImage_LoadFromStream(DATA_STREAM* stream, BASEIMAGE* image)
{
    // Decodes without any of the load settings: no mirroring, expansion, premultiplying or colour
    // key. The stream stays open and the caller's to close, and it is read from offset 0 whatever
    // its position was.
    IMAGE_READER_SET set;
    BaseImage_InitReaderSet(&set, 0);
    return BaseImage_DecodeStream(&set, stream, image);
}

int BaseImage_MakeAlphaFileName(const wchar_t* path, wchar_t* out, size_t outBytes)
{
    size_t capacity = outBytes / sizeof(wchar_t);
    // Without room for even a terminator nothing is written at all.
    if (capacity == 0) return 0;
    size_t length = 0;
    size_t dot = SIZE_MAX;
    for (; path[length] != 0; length++) {
        // Each dot overwrites the one before, so the last one counts: a.b.png becomes a.b_a.png.
        if (path[length] == L'.') dot = length;
    }
    // A name without a dot gets the suffix at its end, so image becomes image_a.
    if (dot == SIZE_MAX) dot = length;
    size_t at = 0;
    auto put = [&](wchar_t c) {
        // One place is kept back for the terminator and further characters are dropped. With a
        // capacity of 8, image.png is cut to image_a.
        if (at + 1 < capacity) out[at++] = c;
    };
    for (size_t i = 0; i < dot; i++) put(path[i]);
    put(L'_');
    put(L'a');
    for (size_t i = dot; i < length; i++) put(path[i]);
    out[at] = 0;
    return 0;
}

int BaseImage_ReadJpegExifW(const wchar_t* path, const void* memory, int memorySize, void* buffer, size_t bufferSize)
{
    BASEIMAGE_LOAD_PARAM param;
    BaseImage_InitLoadParam(&param, 0);
    DATA_STREAM stream;
    // A path takes precedence over memory when both are given. The file is read in place as a
    // stream instead of being loaded whole, so the handle from FileOps.Open must be one that
    // FileStreamOps can work with.
    if (path != nullptr) {
        uintptr_t file = param.FileOps.Open(path, 0, 1, 0);
        if (file == 0) return -1;
        stream.Ops = param.FileStreamOps;
        stream.Stream = file;
    } else if (memory != nullptr && memorySize >= 0) {
        MEMORY_STREAM* opened = File_OpenMemoryStream(memory, static_cast<uint64_t>(memorySize));
        if (opened == nullptr) return -1;
        stream.Ops = param.MemoryStreamOps;
        stream.Stream = reinterpret_cast<uintptr_t>(opened);
    } else {
        return -1;
    }
    // Passing a null image is fine in Exif mode. A call with a null buffer returns the length, say
    // 1200; a second call with at least 1200 bytes gets the block, and one with 1199 gets -1.
    int result = BaseImage_ReadJpegEx(&stream, nullptr, 0, 1, buffer, bufferSize);
    stream.Ops.Close(stream.Stream);
    return result;
}

int BaseImage_ReadJpegExif(const char* path, void* buffer, size_t bufferSize)
{
    BASEIMAGE_WIDE_PATH wide;
    if (wide.From(path) != 0 || wide.Path == nullptr) return -1;
    return BaseImage_ReadJpegExifW(wide.Path, nullptr, 0, buffer, bufferSize);
}

// The file form only: a path is needed.
int BaseImage_ReadJpegExifLen(const char* path, size_t pathLength, void* buffer, size_t bufferSize)
{
    BASEIMAGE_WIDE_PATH wide;
    if (wide.From(path, pathLength) != 0 || wide.Path == nullptr) return -1;
    return BaseImage_ReadJpegExifW(wide.Path, nullptr, 0, buffer, bufferSize);
}

int BaseImage_LoadW(const wchar_t* path, const void* memory, int memorySize, int fromMemory, BASEIMAGE* image,
                    int reverse)
{
    return BaseImage_LoadExW(path, memory, memorySize, fromMemory, 0, reverse, 0, image, nullptr, nullptr);
}

int BaseImage_Load(const char* path, const void* memory, int memorySize, int fromMemory, BASEIMAGE* image,
                   int reverse)
{
    BASEIMAGE_WIDE_PATH wide;
    // The path is converted only for a file load. With fromMemory set it is ignored, so a bad path
    // cannot make a memory load fail.
    if (!fromMemory && (wide.From(path) != 0 || wide.Path == nullptr)) return -1;
    return BaseImage_LoadW(wide.Path, memory, memorySize, fromMemory, image, reverse);
}

int BaseImage_LoadLen(const char* path, size_t pathLength, const void* memory, int memorySize, int fromMemory,
                      BASEIMAGE* image, int reverse)
{
    // Returns before the path is looked at, so path and pathLength may hold anything for a memory
    // load.
    if (fromMemory) return BaseImage_LoadW(nullptr, memory, memorySize, 1, image, reverse);
    BASEIMAGE_WIDE_PATH wide;
    if (wide.From(path, pathLength) != 0 || wide.Path == nullptr) return -1;
    return BaseImage_LoadW(wide.Path, nullptr, 0, 0, image, reverse);
}

int BaseImage_LoadAlias(const char* path, const void* memory, int memorySize, int fromMemory, BASEIMAGE* image,
                        int reverse)
{
    return BaseImage_Load(path, memory, memorySize, fromMemory, image, reverse);
}

int BaseImage_LoadFileLen(const char* path, size_t pathLength, BASEIMAGE* image, int reverse)
{
    return BaseImage_LoadLen(path, pathLength, nullptr, 0, 0, image, reverse);
}

int BaseImage_LoadEx(const char* path, const void* memory, int memorySize, int fromMemory, int dibFlag, int reverse,
                     BASEIMAGE* image, BITMAPINFO** dibInfo, void** dibPixels)
{
    BASEIMAGE_WIDE_PATH wide;
    if (!fromMemory && (wide.From(path) != 0 || wide.Path == nullptr)) return -1;
    return BaseImage_LoadExW(wide.Path, memory, memorySize, fromMemory, dibFlag, reverse, 0, image, dibInfo, dibPixels);
}

int BaseImage_LoadExLen(const char* path, size_t pathLength, const void* memory, int memorySize, int fromMemory,
                        int dibFlag, int reverse, BASEIMAGE* image, BITMAPINFO** dibInfo, void** dibPixels)
{
    BASEIMAGE_WIDE_PATH wide;
    // A null path is let through here and fails later, when OpenSource finds no path for a file
    // load.
    if (!fromMemory && wide.From(path, pathLength) != 0) return -1;
    return BaseImage_LoadExW(wide.Path, memory, memorySize, fromMemory, dibFlag, reverse, 0, image, dibInfo, dibPixels);
}

int BaseImage_LoadColorAlphaLen(const char* path, size_t pathLength, const void* colorMemory, int colorSize,
                                int colorFromMemory, const void* alphaMemory, int alphaSize, int alphaSource,
                                BASEIMAGE* color, BASEIMAGE* alpha, int reverse)
{
    BASEIMAGE_WIDE_PATH wide;
    if (wide.From(path, pathLength) != 0) return -1;
    return BaseImage_LoadColorAlphaW(wide.Path, colorMemory, colorSize, colorFromMemory, alphaMemory, alphaSize,
                                     alphaSource, color, alpha, reverse, 0);
}

int BaseImage_LoadFile(const char* path, BASEIMAGE* image, int reverse)
{
    return BaseImage_Load(path, nullptr, 0, 0, image, reverse);
}

int BaseImage_LoadFileW(const wchar_t* path, BASEIMAGE* image, int reverse)
{
    return BaseImage_LoadW(path, nullptr, 0, 0, image, reverse);
}

int BaseImage_LoadFromMem(const void* memory, int memorySize, BASEIMAGE* image, int reverse)
{
    return BaseImage_LoadW(nullptr, memory, memorySize, 1, image, reverse);
}

namespace {

// Asks the readers for the header only, through the same chain as a full load. Either output
// pointer may be null, and neither is written when no reader accepts the data.
int SizeFrom(const wchar_t* path, const void* memory, int memorySize, int fromMemory, int* width, int* height)
{
    BASEIMAGE_LOAD_PARAM param;
    BaseImage_InitLoadParam(&param, 1);
    BASEIMAGE image;
    if (BaseImage_LoadWithParamW(&param, path, memory, memorySize, fromMemory, 0, 0, 0, &image, nullptr, nullptr) != 0) {
        return -1;
    }
    if (width != nullptr) *width = image.Width;
    if (height != nullptr) *height = image.Height;
    return 0;
}

} // namespace

// A file no image reader takes may still be a movie: its frame size then.
int GetImageSizeFromFileW(const wchar_t* path, int* width, int* height)
{
    if (SizeFrom(path, nullptr, 0, 0, width, height) == 0) return 0;
    return QueryMovieSizeW(path, width, height);
}

int GetImageSizeFromFile(const char* path, int* width, int* height)
{
    BASEIMAGE_WIDE_PATH wide;
    if (wide.From(path) != 0 || wide.Path == nullptr) return -1;
    return GetImageSizeFromFileW(wide.Path, width, height);
}

int GetImageSizeFromFileLen(const char* path, size_t pathLength, int* width, int* height)
{
    BASEIMAGE_WIDE_PATH wide;
    if (wide.From(path, pathLength) != 0 || wide.Path == nullptr) return -1;
    return GetImageSizeFromFileW(wide.Path, width, height);
}

int GetImageSizeFromMemory(const void* data, int size, int* width, int* height)
{
    if (SizeFrom(nullptr, data, size, 1, width, height) == 0) return 0;
    // The movie query takes a size_t, so a negative size has to be stopped before the cast would
    // make it huge.
    if (data == nullptr || size <= 0) return -1;
    return QueryMovieSizeFromMemory(data, static_cast<size_t>(size), width, height);
}

int BaseImage_ConvertToDIB(BASEIMAGE* image, BITMAPINFO* info, void** pixels, int copyFlag, int force24)
{
    // Returns -1 on failure, 1 when pixels is a new block that the caller must free, and copyFlag,
    // so 0 for a caller passing 0, when pixels is still the image's own block. info needs room for
    // the header and 256 colours if the image has a palette.
    if (image->ColorData.FormatKind != 0 || image->Width <= 0 || image->Height <= 0) return -1;
    memset(info, 0, sizeof(BITMAPINFOHEADER) + 4);
    BITMAPINFOHEADER& h = info->bmiHeader;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = image->Width;
    // A negative height marks the DIB as top-down. The image's first row is its top one, so rows
    // can be shared or copied in order without flipping.
    h.biHeight = -image->Height;
    h.biPlanes = 1;
    h.biCompression = BI_RGB;
    const COLOR_FORMAT_DESC& f = image->ColorData;
    size_t rows = static_cast<size_t>(image->Height);
    if (f.ColorBitDepth == 8 && f.ChannelNum == 0 && !force24) {
        h.biBitCount = 8;
        memcpy(info->bmiColors, f.Palette, sizeof(f.Palette));
        // DIB rows are padded to a multiple of 4 bytes: a width of 5 gives a pitch of 8.
        size_t pitch = (static_cast<size_t>(image->Width) + 3) / 4 * 4;
        // Pixels are shared only if the row layout already matches and no copy was demanded.
        if (copyFlag != 1 && static_cast<size_t>(image->Pitch) == pitch) {
            *pixels = image->GraphData;
            return copyFlag;
        }
        // Zeroed memory gives the padding bytes at the row ends a defined value.
        uint8_t* block = static_cast<uint8_t*>(Memory_AllocZero(pitch * rows, HV_HERE));
        if (block == nullptr) return -1;
        for (size_t y = 0; y < rows; y++) {
            memcpy(block + y * pitch, static_cast<const uint8_t*>(image->GraphData) + y * image->Pitch,
                   static_cast<size_t>(image->Width));
        }
        *pixels = block;
        return 1;
    }
    h.biBitCount = 24;
    // Three bytes a pixel, rounded up to 4: a width of 5 needs 15 bytes and gets 16. An image from
    // the JPEG reader has packed rows, so it can be shared at width 4, where both are 12, but is
    // copied at width 5.
    size_t pitch = (static_cast<size_t>(image->Width) * 3 + 3) / 4 * 4;
    // These masks mean blue, green, red in memory order, the layout of an uncompressed 24-bit DIB,
    // so matching rows need no conversion.
    bool rgb8 = f.ChannelNum == 0 && f.ColorBitDepth == 24 && f.RedMask == 0xFF0000u && f.GreenMask == 0xFF00u &&
                f.BlueMask == 0xFFu;
    if (rgb8 && copyFlag != 1 && static_cast<size_t>(image->Pitch) == pitch) {
        *pixels = image->GraphData;
        return copyFlag;
    }
    uint8_t* block = static_cast<uint8_t*>(Memory_AllocZero(pitch * rows, HV_HERE));
    if (block == nullptr) return -1;
    if (rgb8) {
        for (size_t y = 0; y < rows; y++) {
            memcpy(block + y * pitch, static_cast<const uint8_t*>(image->GraphData) + y * image->Pitch,
                   static_cast<size_t>(image->Width) * 3);
        }
    } else {
        // Other formats are converted pixel by pixel into the new block, including 8-bit palette
        // images when force24 is set. The rectangle covers the whole image.
        COLOR_FORMAT_DESC rgb;
        BaseImage_DescribeRGB8(&rgb);
        RECT rect = {0, 0, image->Width, image->Height};
        POINT origin = {0, 0};
        BaseImage_ConvertBlt(block, static_cast<int>(pitch), &rgb, image->GraphData, image->Pitch, &f, nullptr, 0,
                             nullptr, origin, &rect, 0, 0, 0, 0, 0, 0, 0, 0);
    }
    *pixels = block;
    return 1;
}

} // namespace Harvo
