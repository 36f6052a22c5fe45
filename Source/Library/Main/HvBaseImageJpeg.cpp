// Base images: JPEG reading and writing through libjpeg, with a source
// manager over a library stream read in 4096-byte pieces and a destination
// manager writing a file in 4096-byte pieces, and the Exif block reader.
// No state.
// Calls: HvBaseImage, HvBaseImageLoad, HvBaseImagePixel, HvFile, libjpeg.
#include "HvBaseImage.h"
#include "HvLog.h"
#include "HvMemory.h"

#include <csetjmp>
#include <cstring>

// jpeglib.h first: jerror.h numbers its messages by the library version jpeglib.h sets.
#include <jpeglib.h>
#include <jerror.h>

namespace Harvo {

namespace {

// This is the size of both the read and the write buffer. The fill, empty and terminate callbacks
// all compute with it, so the allocations and these callbacks must keep using the same value.
constexpr size_t JPEG_BUFFER_BYTES = 4096;
// Upper bound of rows handed to one jpeg_read_scanlines call. It sizes the row-pointer array on
// the stack in BaseImage_ReadJpegEx.
constexpr JDIMENSION JPEG_ROWS_A_CALL = 16;

// Manager has to stay the first member: libjpeg only knows the jpeg_error_mgr pointer, and
// Jpeg_ErrorExit casts it back to this struct to reach Recovery.
struct JPEG_ERROR {
    jpeg_error_mgr Manager;
    jmp_buf Recovery;
};

// Public has to stay first, because info->src points at it and the callbacks cast that pointer
// back. The struct and Buffer both live in libjpeg's permanent pool, so jpeg_destroy releases
// them.
struct JPEG_SOURCE {
    jpeg_source_mgr Public;
    JOCTET* Buffer;
    // Nonzero until the first fill succeeds. It separates an empty input, which is an error, from
    // data that ends later, which is only a warning at that point.
    int StartOfFile;
    DATA_STREAM* Stream;
    int64_t DataSize;
    int Truncated; // set once the data ended and an end marker was made up
};

// As with the source, Public comes first for the cast from info->dest. Buffer is allocated anew at
// the start of each compression.
struct JPEG_DESTINATION {
    jpeg_destination_mgr Public;
    HANDLE File;
    JOCTET* Buffer;
};

// libjpeg's messages go to the library log.
void Jpeg_OutputMessage(j_common_ptr object)
{
    char text[JMSG_LENGTH_MAX];
    object->err->format_message(object, text);
    // The two extra elements hold the newline and the terminator when the message fills the whole
    // of text.
    wchar_t wide[JMSG_LENGTH_MAX + 2];
    size_t i = 0;
    // The cast to unsigned char keeps bytes from 0x80 up from being sign-extended into wrong wide
    // characters.
    for (; text[i] != 0 && i < JMSG_LENGTH_MAX; i++) wide[i] = static_cast<unsigned char>(text[i]);
    wide[i++] = L'\n';
    wide[i] = 0;
    Log_AddTextW(wide);
}

// libjpeg requires that error_exit does not return. The jump lands at the setjmp of the running
// read or write, which therefore has to be set before the first libjpeg call that can fail.
void Jpeg_ErrorExit(j_common_ptr object)
{
    object->err->output_message(object);
    longjmp(reinterpret_cast<JPEG_ERROR*>(object->err)->Recovery, 1);
}

void Jpeg_InitSource(j_decompress_ptr info)
{
    reinterpret_cast<JPEG_SOURCE*>(info->src)->StartOfFile = 1;
}

boolean Jpeg_FillInputBuffer(j_decompress_ptr info)
{
    JPEG_SOURCE* source = reinterpret_cast<JPEG_SOURCE*>(info->src);
    DATA_STREAM* stream = source->Stream;
    // The subtraction compares an absolute position with a length, so it relies on the stream
    // having stood at offset 0 when DataSize was measured. BaseImage_ReadJpegEx seeks there first.
    // With 10000 bytes the fills deliver 4096, 4096 and 1808 bytes.
    int64_t left = source->DataSize - stream->Ops.Tell(stream->Stream);
    size_t n = left < static_cast<int64_t>(JPEG_BUFFER_BYTES) ? static_cast<size_t>(left < 0 ? 0 : left)
                                                              : JPEG_BUFFER_BYTES;
    if (n > 0) {
        stream->Ops.Read(source->Buffer, n, 1, stream->Stream);
    } else {
        if (source->StartOfFile) ERREXIT(info, JERR_INPUT_EMPTY);
        WARNMS(info, JWRN_JPEG_EOF);
        source->Truncated = 1;
        // A made-up end-of-image marker lets libjpeg finish its current work instead of asking for
        // more data forever. Truncated records this, so that the reader can reject the picture
        // afterwards.
        source->Buffer[0] = 0xFF;
        source->Buffer[1] = JPEG_EOI;
        n = 2;
    }
    source->Public.next_input_byte = source->Buffer;
    source->Public.bytes_in_buffer = n;
    source->StartOfFile = 0;
    return TRUE;
}

void Jpeg_SkipInputData(j_decompress_ptr info, long count)
{
    if (count <= 0) return;
    jpeg_source_mgr* source = info->src;
    // A skip may span several buffers. Skipping 10000 bytes with 1000 buffered leaves 9000, then
    // 4904 and 808 after two full refills, and the last 808 come off the third. Past the end of
    // the data each refill still supplies two bytes, so the loop ends.
    while (count > static_cast<long>(source->bytes_in_buffer)) {
        count -= static_cast<long>(source->bytes_in_buffer);
        Jpeg_FillInputBuffer(info);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<size_t>(count);
}

void Jpeg_TermSource(j_decompress_ptr) {}

void Jpeg_SetStreamSource(j_decompress_ptr info, DATA_STREAM* stream)
{
    // The record and its buffer are made once per decompressor. A further call on the same object
    // would reuse them and only set the fields below again.
    if (info->src == nullptr) {
        JPEG_SOURCE* made = static_cast<JPEG_SOURCE*>(
            info->mem->alloc_small(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(JPEG_SOURCE)));
        made->Buffer = static_cast<JOCTET*>(
            info->mem->alloc_small(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, JPEG_BUFFER_BYTES));
        info->src = &made->Public;
    }
    JPEG_SOURCE* source = reinterpret_cast<JPEG_SOURCE*>(info->src);
    source->Public.init_source = Jpeg_InitSource;
    source->Public.fill_input_buffer = Jpeg_FillInputBuffer;
    source->Public.skip_input_data = Jpeg_SkipInputData;
    source->Public.resync_to_restart = jpeg_resync_to_restart;
    source->Public.term_source = Jpeg_TermSource;
    source->Stream = stream;
    source->Truncated = 0;
    // The data size is found by seeking to the end and back, so the stream must be seekable. Its
    // position is restored before libjpeg reads.
    int64_t start = stream->Ops.Tell(stream->Stream);
    stream->Ops.Seek(stream->Stream, 0, SEEK_END);
    source->DataSize = stream->Ops.Tell(stream->Stream) - start;
    stream->Ops.Seek(stream->Stream, start, SEEK_SET);
    source->Public.next_input_byte = nullptr;
    // An empty buffer makes libjpeg call the fill callback for the first byte it needs.
    source->Public.bytes_in_buffer = 0;
}

// libjpeg calls this from jpeg_start_compress. The buffer comes from the image pool, which is
// released when the compression finishes or is destroyed.
void Jpeg_InitDestination(j_compress_ptr info)
{
    JPEG_DESTINATION* destination = reinterpret_cast<JPEG_DESTINATION*>(info->dest);
    destination->Buffer = static_cast<JOCTET*>(
        info->mem->alloc_small(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE, JPEG_BUFFER_BYTES));
    destination->Public.next_output_byte = destination->Buffer;
    destination->Public.free_in_buffer = JPEG_BUFFER_BYTES;
}

boolean Jpeg_EmptyOutputBuffer(j_compress_ptr info)
{
    JPEG_DESTINATION* destination = reinterpret_cast<JPEG_DESTINATION*>(info->dest);
    // libjpeg calls this when the buffer is full and expects all of it to be written, whatever
    // free_in_buffer says at that moment. Hence the constant size rather than a computed one.
    File_WriteData(destination->File, destination->Buffer, JPEG_BUFFER_BYTES, nullptr);
    destination->Public.next_output_byte = destination->Buffer;
    destination->Public.free_in_buffer = JPEG_BUFFER_BYTES;
    return TRUE;
}

void Jpeg_TermDestination(j_compress_ptr info)
{
    JPEG_DESTINATION* destination = reinterpret_cast<JPEG_DESTINATION*>(info->dest);
    // Writes the rest that never filled a buffer: with 2288 bytes free, 4096 - 2288 = 1808 are
    // written. It runs from jpeg_finish_compress, not from jpeg_destroy, so the file must still be
    // open at that call.
    size_t used = JPEG_BUFFER_BYTES - destination->Public.free_in_buffer;
    if (used != 0) File_WriteData(destination->File, destination->Buffer, used, nullptr);
}

void Jpeg_SetFileDest(j_compress_ptr info, HANDLE file)
{
    if (info->dest == nullptr) {
        info->dest = static_cast<jpeg_destination_mgr*>(
            info->mem->alloc_small(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(JPEG_DESTINATION)));
    }
    JPEG_DESTINATION* destination = reinterpret_cast<JPEG_DESTINATION*>(info->dest);
    destination->Public.init_destination = Jpeg_InitDestination;
    destination->Public.empty_output_buffer = Jpeg_EmptyOutputBuffer;
    destination->Public.term_destination = Jpeg_TermDestination;
    destination->File = file;
}

void SetUpErrors(JPEG_ERROR* error)
{
    // jpeg_std_error fills in the whole manager, so the two overrides have to follow it.
    jpeg_std_error(&error->Manager);
    error->Manager.error_exit = Jpeg_ErrorExit;
    error->Manager.output_message = Jpeg_OutputMessage;
}

// The Exif block of the first saved APP1 marker: its length, copied when the buffer holds it; -1 otherwise.
int ExifBlock(j_decompress_ptr info, void* buffer, size_t bufferSize)
{
    jpeg_saved_marker_ptr marker = info->marker_list;
    // Only APP1 markers are saved by the reader, and the length test keeps the six-byte signature
    // compare within the marker's data.
    if (marker == nullptr || marker->marker != JPEG_APP0 + 1 || marker->data_length < 6) return -1;
    if (memcmp(marker->data, "Exif\0\0", 6) != 0) return -1;
    // A null buffer asks for the size. The length includes the six signature bytes, and so does
    // the copy made below.
    if (buffer == nullptr) return static_cast<int>(marker->data_length);
    if (bufferSize < marker->data_length) return -1;
    memcpy(buffer, marker->data, marker->data_length);
    return static_cast<int>(marker->data_length);
}

// The state of one read is kept on the heap, so that values changed after setjmp, Pixels above
// all, are still valid when longjmp comes back. Pixels is owned here until it is handed to the
// image.
struct JPEG_READ {
    jpeg_decompress_struct Info;
    JPEG_ERROR Error;
    uint8_t* Pixels;
};

// The same arrangement for writing: the error path finds the rows and the file to release through
// this record.
struct JPEG_WRITE {
    jpeg_compress_struct Info;
    JPEG_ERROR Error;
    JSAMPROW* Rows;
    int Height;
    HANDLE File;
};

void FreeRows(JPEG_WRITE* w)
{
    if (w->Rows == nullptr) return;
    for (int y = 0; y < w->Height; y++) {
        // The row table is zero-filled when allocated, so a table that was only partly filled when
        // an error struck can be freed too.
        if (w->Rows[y] != nullptr) Memory_Free(w->Rows[y]);
    }
    Memory_Free(w->Rows);
    w->Rows = nullptr;
}

} // namespace

int BaseImage_ReadJpeg(DATA_STREAM* stream, BASEIMAGE* image, int headerOnly)
{
    return BaseImage_ReadJpegEx(stream, image, headerOnly, 0, nullptr, 0);
}

int BaseImage_ReadJpegEx(DATA_STREAM* stream, BASEIMAGE* image, int headerOnly, int exifMode, void* exifBuffer,
                         size_t exifBufferSize)
{
    uint8_t start[2] = {};
    // Two bytes decide whether this is worth handing to libjpeg. The seek back to 0 also gives the
    // source manager the origin it counts from.
    size_t got = stream->Ops.Read(start, 1, 2, stream->Stream);
    stream->Ops.Seek(stream->Stream, 0, SEEK_SET);
    if (got < 1 || start[0] != 0xFF) return -1;
    // Data that starts with the start-of-image marker is a JPEG file: when
    // libjpeg cannot decode it the load fails instead of going on. The Exif
    // search has one answer for every file without a block it can give: -1.
    int failure = !exifMode && got == 2 && start[1] == 0xD8 ? IMAGE_READER_REFUSED : -1;

    // Zeroed memory matters: the error path tests Pixels, and jpeg_destroy looks at the memory
    // manager pointer, even if the failure came before either was set.
    JPEG_READ* r = static_cast<JPEG_READ*>(Memory_AllocZero(sizeof(JPEG_READ), HV_HERE));
    if (r == nullptr) return -1;
    r->Info.err = &r->Error.Manager;
    SetUpErrors(&r->Error);
    if (setjmp(r->Error.Recovery) != 0) {
        jpeg_destroy(reinterpret_cast<j_common_ptr>(&r->Info));
        if (r->Pixels != nullptr) Memory_Free(r->Pixels);
        Memory_Free(r);
        return failure;
    }
    jpeg_create_decompress(&r->Info);
    Jpeg_SetStreamSource(&r->Info, stream);
    // Marker saving must be requested before the header is read, since the markers are parsed
    // there. 0xFFFF is above any marker's data length, so none is cut.
    if (exifMode) jpeg_save_markers(&r->Info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&r->Info, TRUE);
    int result = 0;
    if (exifMode) {
        // In this mode image is not touched, and callers may pass null for it.
        result = ExifBlock(&r->Info, exifBuffer, exifBufferSize);
    } else if (headerOnly) {
        image->Width = static_cast<int>(r->Info.image_width);
        image->Height = static_cast<int>(r->Info.image_height);
        image->Pitch = 0;
        image->GraphData = nullptr;
    } else {
        // The size is checked before libjpeg sizes its own buffers by it.
        if (!BaseImage_SizeAllowed(r->Info.image_width, r->Info.image_height)) longjmp(r->Error.Recovery, 1);
        // Colour decodes straight into the image's blue-green-red rows; only
        // CMYK passes through a line of its own.
        if (r->Info.out_color_space == JCS_RGB) r->Info.out_color_space = JCS_EXT_BGR;
        jpeg_start_decompress(&r->Info);
        int c = r->Info.output_components;
        // Four components are reduced to three, while grey stays at one byte a pixel. Rows are
        // packed without padding: a colour image 5 pixels wide has a pitch of 15.
        int channels = c == 4 ? 3 : c;
        size_t width = r->Info.output_width;
        size_t height = r->Info.output_height;
        size_t pitch = width * static_cast<size_t>(channels);
        if (c != 1 && c != 3 && c != 4) longjmp(r->Error.Recovery, 1);
        JSAMPARRAY line = c != 4 ? nullptr
                                 : r->Info.mem->alloc_sarray(reinterpret_cast<j_common_ptr>(&r->Info), JPOOL_IMAGE,
                                                             static_cast<JDIMENSION>(width * c), 1);
        r->Pixels = static_cast<uint8_t*>(Memory_Alloc(pitch * height == 0 ? 1 : pitch * height, HV_HERE));
        if (r->Pixels == nullptr) longjmp(r->Error.Recovery, 1);
        // libjpeg may return fewer rows than asked for, so each pass starts from output_scanline
        // rather than from a counter of its own. A 100-row image needs at least seven calls.
        while (r->Info.output_scanline < r->Info.output_height) {
            uint8_t* d = r->Pixels + r->Info.output_scanline * pitch;
            if (line == nullptr) {
                JSAMPROW rows[JPEG_ROWS_A_CALL];
                JDIMENSION left = r->Info.output_height - r->Info.output_scanline;
                JDIMENSION count = left < JPEG_ROWS_A_CALL ? left : JPEG_ROWS_A_CALL;
                for (JDIMENSION i = 0; i < count; i++) rows[i] = d + i * pitch;
                jpeg_read_scanlines(&r->Info, rows, count);
                continue;
            }
            jpeg_read_scanlines(&r->Info, line, 1);
            const uint8_t* p = line[0];
            for (size_t x = 0; x < width; x++, p += 4) {
                // The samples are taken as inverted, 255 meaning no ink, so a colour is its sample
                // scaled by the black one. Samples 200, 100, 50 with 128 give blue 25, green 50
                // and red 100.
                d[x * 3] = static_cast<uint8_t>(p[2] * p[3] / 255);
                d[x * 3 + 1] = static_cast<uint8_t>(p[1] * p[3] / 255);
                d[x * 3 + 2] = static_cast<uint8_t>(p[0] * p[3] / 255);
            }
        }
        // Rows made up after the data ended are no picture: a truncated file fails.
        if (reinterpret_cast<JPEG_SOURCE*>(r->Info.src)->Truncated) longjmp(r->Error.Recovery, 1);
        jpeg_finish_decompress(&r->Info);
        if (channels == 1) {
            BaseImage_DescribeGray8(&image->ColorData);
        } else {
            BaseImage_DescribeRGB8(&image->ColorData);
        }
        image->Width = static_cast<int>(width);
        image->Height = static_cast<int>(height);
        image->Pitch = static_cast<int>(pitch);
        // Ownership of the pixels passes to the image here, so the cleanup below frees the record
        // but not the pixels.
        image->GraphData = r->Pixels;
    }
    jpeg_destroy(reinterpret_cast<j_common_ptr>(&r->Info));
    Memory_Free(r);
    return result;
}

int BaseImage_WriteJpeg(const wchar_t* path, const char* narrowPath, BASEIMAGE* image, int quality, int)
{
    HANDLE file = BaseImage_CreateWriteFile(path, narrowPath, image);
    if (file == nullptr) return -1;
    JPEG_WRITE* w = static_cast<JPEG_WRITE*>(Memory_AllocZero(sizeof(JPEG_WRITE), HV_HERE));
    if (w == nullptr) {
        File_CloseWriteFile(file);
        return -1;
    }
    w->File = file;
    w->Height = image->Height;
    w->Info.err = &w->Error.Manager;
    SetUpErrors(&w->Error);
    // From here on any libjpeg error or explicit jump ends in this block, which releases rows,
    // file, compressor and record.
    if (setjmp(w->Error.Recovery) != 0) {
        FreeRows(w);
        File_CloseWriteFile(w->File);
        jpeg_destroy(reinterpret_cast<j_common_ptr>(&w->Info));
        Memory_Free(w);
        return -1;
    }
    jpeg_create_compress(&w->Info);
    Jpeg_SetFileDest(&w->Info, file);
    w->Info.image_width = static_cast<JDIMENSION>(image->Width);
    w->Info.image_height = static_cast<JDIMENSION>(image->Height);
    w->Info.input_components = 3;
    w->Info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space and also reset the quality, so this call
    // stands after the one and before the other.
    jpeg_set_defaults(&w->Info);
    jpeg_set_quality(&w->Info, quality, TRUE);
    jpeg_start_compress(&w->Info, TRUE);
    w->Rows = static_cast<JSAMPROW*>(Memory_AllocZero(sizeof(JSAMPROW) * image->Height, HV_HERE));
    if (w->Rows == nullptr) longjmp(w->Error.Recovery, 1);
    for (int y = 0; y < image->Height; y++) {
        w->Rows[y] = static_cast<JSAMPROW>(Memory_Alloc(static_cast<size_t>(image->Width) * 3, HV_HERE));
        if (w->Rows[y] == nullptr) longjmp(w->Error.Recovery, 1);
        for (int x = 0; x < image->Width; x++) {
            int red = 0, green = 0, blue = 0;
            BaseImage_GetPixelRGBA(image, x, y, &red, &green, &blue, nullptr);
            w->Rows[y][x * 3] = static_cast<JSAMPLE>(red);
            w->Rows[y][x * 3 + 1] = static_cast<JSAMPLE>(green);
            w->Rows[y][x * 3 + 2] = static_cast<JSAMPLE>(blue);
        }
    }
    // All rows are ready in red, green, blue order before the single write call. The destination
    // never suspends, so one call takes the full height.
    jpeg_write_scanlines(&w->Info, w->Rows, static_cast<JDIMENSION>(image->Height));
    // Finishing flushes the last partial buffer through Jpeg_TermDestination, so it has to come
    // before the file is closed.
    jpeg_finish_compress(&w->Info);
    jpeg_destroy(reinterpret_cast<j_common_ptr>(&w->Info));
    File_CloseWriteFile(file);
    FreeRows(w);
    Memory_Free(w);
    return 0;
}

int BaseImage_SaveJpeg(const char* path, BASEIMAGE* image, int quality, int sampling)
{
    return BaseImage_WriteJpeg(nullptr, path, image, quality, sampling);
}

int BaseImage_SaveJpegW(const wchar_t* path, BASEIMAGE* image, int quality, int sampling)
{
    return BaseImage_WriteJpeg(path, nullptr, image, quality, sampling);
}

int BaseImage_SaveJpegLen(const char* path, size_t pathLength, BASEIMAGE* image, int quality, int sampling)
{
    BASEIMAGE_WIDE_PATH wide;
    // A null path converts without error but leaves Path null, hence the second test.
    if (wide.From(path, pathLength) != 0 || wide.Path == nullptr) return -1;
    return BaseImage_WriteJpeg(wide.Path, nullptr, image, quality, sampling);
}

} // namespace Harvo
