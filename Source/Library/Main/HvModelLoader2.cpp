// MQO loader: MQO text files, plain or as the first entry of a ZIP file whose
// name ends in .mqo, read into an intermediate model in two passes over the
// text (materials, then objects with their vertices and faces), mirrored
// where an object asks for it, then converted into a model base. The text is
// read in place through a bounded reader. No state.
// Calls: HvInflate, HvMathMatrix, HvModelMemChain, HvModelReadBuild,
// HvModelReadConvert, HvPath.
#include "HvModelLoader.h"

#include "HvChar.h"
#include "HvFile.h"
#include "HvInflate.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvString.h"
#include "HvMath.h"

#include <cstring>

namespace Harvo {

namespace {

const int WORD_BYTES = 1024;
// Bounds the materials, the frame depth and the corners of a face, since each of them indexes a
// table of this size.
const int MAX_TABLE = 1024;
// The two bracket messages are Shift-JIS texts, written here byte by byte: "MQO Load Error : No.%d の Material の %s
// の後に ( がありませんでした" and "... の %s の数値の後に ) がありませんでした".
const char OPEN_MISSING_SJIS[] = "MQO Load Error : No.%d \x82\xCC Material \x82\xCC %s \x82\xCC\x8C\xE3\x82\xC9 ( "
                                 "\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\n";
const char CLOSE_MISSING_SJIS[] = "MQO Load Error : No.%d \x82\xCC Material \x82\xCC %s \x82\xCC\x90\x94\x92\x6C\x82\xCC\x8C\xE3\x82\xC9 ) "
                                  "\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\n";
const char MQO_HEADER_CRLF[] = "Metasequoia Document\r\nFormat Text Ver 1.0\r\n";
const char MQO_HEADER_LF[] = "Metasequoia Document\nFormat Text Ver 1.1\n";
// Covers the first line and what follows up to 22 bytes: with CR LF that is the line end, with LF
// alone the line end and the 'F' of "Format". The version in the second line is not compared.
const size_t MQO_HEADER_COMPARE = 22;
const uint8_t ZIP_SIGNATURE[4] = {'P', 'K', 3, 4};
const size_t ZIP_HEADER_BYTES = 30;
// Deflate expands each packed byte into at most 1032 bytes.
const uint64_t DEFLATE_MAX_RATIO = 1032;

// All that one load works on, allocated zeroed, so that the frame stack starts with null entries
// and the material count with 0. Text reads either in the caller's image or in Inflated, so
// Inflated must outlive both passes.
struct MQO_LOAD {
    MQO_MODEL Text;
    size_t BodyStart; // where the chunks begin, after the two header lines
    MV1_READ_MODEL Model;
    uint8_t* Inflated;
    // The frame last read at each depth; depth d takes its parent from entry d - 1.
    MV1_READ_FRAME* FrameStack[MAX_TABLE];
    // Marks the materials that a face of any object uses and is kept over the whole object pass,
    // while UseMaterialMap is cleared for each face block.
    uint8_t UseMaterialMapG[MAX_TABLE];
    uint8_t UseMaterialMap[MAX_TABLE];
    // Mesh slot to file material; UseMaterialTable holds the reverse, file material to mesh slot.
    int UseMaterialList[MAX_TABLE];
    int UseMaterialTable[MAX_TABLE];
    int MaterialCount; // the file's materials; "NoMaterial" is this number
    char FrameName[512];
    wchar_t FrameNameW[256];
};

bool AtEnd(const MQO_MODEL* m)
{
    return m->Pos - m->Data >= m->DataSize;
}

// Gives 0 past the end, so callers can compare bytes without testing for the end first.
uint8_t Peek(const MQO_MODEL* m, int ahead = 0)
{
    if (m->Pos + ahead - m->Data >= m->DataSize) return 0;
    return *(m->Pos + ahead);
}

bool IsDigitByte(uint8_t c)
{
    return c >= '0' && c <= '9';
}

bool IsLetter(uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Appends a byte to a word buffer, keeping room for the terminator; bytes that do not fit are dropped.
void AppendByte(char* buffer, int size, int* length, char c)
{
    if (*length + 1 < size) buffer[(*length)++] = c;
}

// Reads a quoted string with both quotes kept, which MV1_MQO_ReadString relies on to tell it from
// a plain word. It walks by characters of the text's code, so that a multi-byte one is not split
// when the buffer fills up. Without a closing quote the reader is left at the end of the text and
// the result is -1.
int ReadQuoted(MQO_MODEL* m, char* buffer, int size)
{
    int length = 0;
    AppendByte(buffer, size, &length, '"');
    m->Pos++;
    while (!AtEnd(m)) {
        int bytes = 0;
        uint8_t local[8] = {};
        size_t left = static_cast<size_t>(m->DataSize - (m->Pos - m->Data));
        // The zero-padded copy keeps the decoder from reading past the end of the text.
        std::memcpy(local, m->Pos, left < 4 ? left : 4);
        uint32_t c = CharCode_DecodeChar(local, m->CharCode, &bytes);
        // A byte that decodes to nothing counts as one, so the loop always moves on.
        if (bytes <= 0) bytes = 1;
        if (static_cast<size_t>(bytes) > left) break;
        if (c == '"') {
            AppendByte(buffer, size, &length, '"');
            buffer[length] = 0;
            m->Pos++;
            return 0;
        }
        // The 2 in the test keeps room for the closing quote and the terminator. length grows as i
        // does, so the test gives one answer for the whole character: in a buffer of 8, two bytes
        // fit at length 4 (4 + 2 + 2 = 8) but not at length 5.
        for (int i = 0; i < bytes; i++) {
            // A character is kept whole or not at all.
            if (length + bytes - i + 2 > size) break;
            AppendByte(buffer, size, &length, static_cast<char>(m->Pos[i]));
        }
        m->Pos += bytes;
    }
    m->Pos = m->Data + m->DataSize;
    buffer[length] = 0;
    return -1;
}

bool WordOk(const char* word, char first)
{
    return word[0] == first;
}

} // namespace

// With lineMode set it stops at a line end, which closes a material or a face. The result is 1 at
// the end of the text, 0 otherwise.
int MV1_MQO_SkipSpace(MQO_MODEL* model, int lineMode)
{
    while (!AtEnd(model)) {
        uint8_t c = *model->Pos;
        bool blank = c == ' ' || c == '\t' || (!lineMode && (c == '\r' || c == '\n'));
        if (!blank) break;
        model->Pos++;
    }
    return AtEnd(model) ? 1 : 0;
}

// Splits the text into quoted strings, single brackets, numbers and names: "V(0 12)" gives V, (,
// 0, 12 and ). The result is 1 at the end of the text and -1 for a byte that starts no word; that
// byte stays unread, so a caller that goes on must step over it or it would meet it again each
// time.
int MV1_MQO_ReadWord(MQO_MODEL* model, char* buffer, int size)
{
    if (MV1_MQO_SkipSpace(model, 0)) return 1;
    uint8_t c = *model->Pos;
    if (c == '"') return ReadQuoted(model, buffer, size);
    int length = 0;
    if (c == '(' || c == ')' || c == '{' || c == '}') {
        AppendByte(buffer, size, &length, static_cast<char>(c));
        model->Pos++;
    } else if (c == '-' || c == '.' || IsDigitByte(c)) {
        while (!AtEnd(model) && (*model->Pos == '-' || *model->Pos == '.' || *model->Pos == 'e' || IsDigitByte(*model->Pos))) {
            AppendByte(buffer, size, &length, static_cast<char>(*model->Pos++));
        }
    } else if (IsLetter(c)) {
        while (!AtEnd(model) && (IsLetter(*model->Pos) || IsDigitByte(*model->Pos) || *model->Pos == '_')) {
            AppendByte(buffer, size, &length, static_cast<char>(*model->Pos++));
        }
    } else {
        return -1;
    }
    buffer[length] = 0;
    return 0;
}

// The -1 of a failed read looks like a written -1, so callers that need a count or an index refuse
// negative values.
int MV1_MQO_ReadInt(MQO_MODEL* model)
{
    char buffer[WORD_BYTES];
    if (MV1_MQO_ReadWord(model, buffer, sizeof buffer) != 0) return -1;
    return String_ToInt(buffer);
}

// A failed read gives -1.0, which cannot be told from a written value.
float MV1_MQO_ReadFloat(MQO_MODEL* model)
{
    char buffer[WORD_BYTES];
    if (MV1_MQO_ReadWord(model, buffer, sizeof buffer) != 0) return -1.0f;
    return static_cast<float>(String_ToDouble(buffer));
}

// Needs a word in quotes and strips them in place, with memmove because the ranges overlap. An
// empty pair of quotes is a valid, empty string. The buffer must have room for the quotes too: 512
// bytes hold 509 of text.
int MV1_MQO_ReadString(MQO_MODEL* model, char* buffer, int size)
{
    if (MV1_MQO_ReadWord(model, buffer, size) != 0) return -1;
    size_t length = std::strlen(buffer);
    if (length < 2 || buffer[0] != '"' || buffer[length - 1] != '"') return -1;
    std::memmove(buffer, buffer + 1, length - 2);
    buffer[length - 2] = 0;
    return 0;
}

// Moves past the next block, from its '{' to the matching '}'. Quoted strings are read as words,
// so a brace inside a name is not counted. When no block follows, the reader ends at the end of
// the text and the result is -1.
int MV1_MQO_SkipChunk(MQO_MODEL* model)
{
    char buffer[WORD_BYTES];
    MV1_MQO_SkipSpace(model, 0);
    while (!AtEnd(model) && *model->Pos != '{') {
        // A byte that starts no word is stepped over, so the skip always moves; a string that ran to the end
        // already left the reader there.
        if (MV1_MQO_ReadWord(model, buffer, sizeof buffer) < 0 && !AtEnd(model)) model->Pos++;
        MV1_MQO_SkipSpace(model, 0);
    }
    if (AtEnd(model)) return -1;
    model->Pos++;
    // The brace that follows at once (an empty or a directly nested block) must be counted, not read as a word.
    MV1_MQO_SkipSpace(model, 0);
    int depth = 1;
    // The byte is looked at before the word is read, so each brace is counted once: "{ a { b } }"
    // takes depth from 1 to 2, 1 and 0.
    while (depth > 0 && !AtEnd(model)) {
        if (*model->Pos == '{') depth++;
        else if (*model->Pos == '}') depth--;
        if (MV1_MQO_ReadWord(model, buffer, sizeof buffer) < 0 && !AtEnd(model)) model->Pos++;
        MV1_MQO_SkipSpace(model, 0);
    }
    return depth == 0 ? 0 : -1;
}

namespace {

bool Fail(const wchar_t* text)
{
    Log_AddFormatW(text);
    return false;
}

bool FailNo(const wchar_t* format, int number)
{
    Log_AddFormatW(format, number);
    return false;
}

// Needs FrameNameW, which ReadObject sets once the object has its frame.
bool FailObject(MQO_LOAD* l, const wchar_t* format)
{
    Log_AddFormatW(format, l->FrameNameW);
    return false;
}

// The bracket word that must come next.
bool Expect(MQO_MODEL* m, char bracket)
{
    char word[WORD_BYTES];
    return MV1_MQO_ReadWord(m, word, sizeof word) == 0 && WordOk(word, bracket);
}

// The byte just after the second line end: the start of the chunks.
size_t HeaderEnd(const uint8_t* data, size_t size)
{
    int lines = 0;
    for (size_t i = 0; i < size; i++) {
        // Only '\n' is counted, so lines ending in CR LF and in LF are treated alike.
        if (data[i] == '\n' && ++lines == 2) return i + 1;
    }
    return size;
}

// ---- ZIP: the first entry whose name ends in ".mqo"; 1 when there is none.

int ExpandFailed()
{
    Log_AddFormatW(L"MQO Load Error : ZIP ファイル内の MQO ファイルの展開に失敗しました\n");
    return -1;
}

int OpenZipEntry(MQO_LOAD* l, const uint8_t* image, size_t size)
{
    size_t at = 0;
    // Goes from one local header to the next and stops at whatever is not one, such as the central
    // directory. With the first header at 0, a 9-byte name, no extra field and 100 packed bytes
    // put the data at 39 and the next header at 139.
    while (at + ZIP_HEADER_BYTES <= size && std::memcmp(image + at, ZIP_SIGNATURE, 4) == 0) {
        uint16_t method, nameLength, extraLength;
        uint32_t packed, unpacked;
        std::memcpy(&method, image + at + 8, 2);
        std::memcpy(&packed, image + at + 18, 4);
        std::memcpy(&unpacked, image + at + 22, 4);
        std::memcpy(&nameLength, image + at + 26, 2);
        std::memcpy(&extraLength, image + at + 28, 2);
        // Added in 64 bits, since the 32-bit packed size could wrap a smaller size_t.
        uint64_t data = static_cast<uint64_t>(at) + ZIP_HEADER_BYTES + nameLength + extraLength;
        if (data + packed > size) return 1;
        const uint8_t* name = image + at + ZIP_HEADER_BYTES;
        if (nameLength < 4 || std::memcmp(name + nameLength - 4, ".mqo", 4) != 0) {
            at = static_cast<size_t>(data + packed);
            continue;
        }
        // A size the entry's bytes cannot give (stored: other than theirs; deflated: past what deflate makes of
        // them) is damage, refused before the size is allocated.
        bool sizeOk = unpacked <= 0x7FFFFFFF && ((method == 0 && packed == unpacked) ||
                                                 (method == 8 && unpacked <= DEFLATE_MAX_RATIO * uint64_t(packed)));
        if (!sizeOk) return ExpandFailed();
        l->Inflated = static_cast<uint8_t*>(Memory_Alloc(unpacked > 0 ? unpacked : 1, HV_HERE));
        if (l->Inflated == nullptr) {
            Log_AddFormatW(L"MQO Load Error : 解凍した MQO ファイルを格納するメモリの確保に失敗しました\n");
            return -1;
        }
        // Deflated data must give exactly the size the header promised, or the rest of the buffer
        // would be unset.
        if (method == 8 && Zlib_InflateRaw(l->Inflated, unpacked, image + data, packed) != unpacked) return ExpandFailed();
        if (method == 0) std::memcpy(l->Inflated, image + data, packed);
        l->Text.Data = l->Inflated;
        l->Text.DataSize = static_cast<int>(unpacked);
        // The text of a ZIP entry is taken as UTF-8, while a plain file is taken as code page 932.
        l->Text.CharCode = CHAR_CODE_UTF8;
        return 0;
    }
    return 1;
}

// ---- The material pass.

bool ReadColour(MQO_MODEL* m, float* out, int count)
{
    for (int i = 0; i < count; i++) out[i] = MV1_MQO_ReadFloat(m);
    return true;
}

// The path buffer must have WORD_BYTES of room, as its size is not passed.
bool ReadTexturePath(MQO_MODEL* m, char* path, int no, const wchar_t* what)
{
    if (MV1_MQO_ReadString(m, path, WORD_BYTES) == 0) return true;
    Log_AddFormatW(L"MQO Load Error : No.%d の %s の文字列読み込みに失敗しました\n", no, what);
    return false;
}

MV1_READ_TEXTURE* AddColourTexture(MQO_LOAD* l, const char* name, const char* colour, int no)
{
    MV1_READ_TEXTURE* t = MV1_ReadModel_AddTexture(&l->Model, name, colour, nullptr, 0, 0.1f, true, false, true, false);
    if (t == nullptr) FailNo(L"MQO Load Error : No.%d の テクスチャオブジェクトの作成に失敗しました\n", no);
    return t;
}

// Stores the value of one attribute; ReadMaterial has read the opening bracket and checks the
// closing one. The col array carries the colour from "col" to "dif" and "emi", so it counts for
// those only when it stands before them in the line: col(0.5 0.5 0.5 1) with dif(0.8) gives a
// diffuse colour of 0.4.
bool ReadAttribute(MQO_LOAD* l, MV1_READ_MATERIAL* material, const char* name, float* col, int no)
{
    MQO_MODEL* m = &l->Text;
    char path[WORD_BYTES];
    if (std::strcmp(name, "dbls") == 0) {
        material->DuplicateBackFaces = MV1_MQO_ReadInt(m);
    } else if (std::strcmp(name, "col") == 0) {
        ReadColour(m, col, 4);
    } else if (std::strcmp(name, "dif") == 0) {
        float d = MV1_MQO_ReadFloat(m);
        // The 1.0 stands only until ReadMaterial puts the alpha of "col" in its place.
        material->Diffuse = VEC4{col[0] * d, col[1] * d, col[2] * d, 1.0f};
    } else if (std::strcmp(name, "amb") == 0) {
        float a = MV1_MQO_ReadFloat(m);
        material->Ambient = VEC4{a, a, a, 0.0f};
    } else if (std::strcmp(name, "emi") == 0) {
        float e = MV1_MQO_ReadFloat(m);
        material->Emissive = VEC4{col[0] * e, col[1] * e, col[2] * e, 0.0f};
    } else if (std::strcmp(name, "spc") == 0) {
        float s = MV1_MQO_ReadFloat(m);
        material->Specular = VEC4{s, s, s, 0.0f};
    } else if (std::strcmp(name, "power") == 0) {
        material->SpecularPower = MV1_MQO_ReadFloat(m) * 4.0f;
    } else if (std::strcmp(name, "tex") == 0) {
        if (!ReadTexturePath(m, path, no, L"tex")) return false;
        MV1_READ_TEXTURE* t = AddColourTexture(l, path, path, no);
        if (t == nullptr) return false;
        material->DiffuseTextureNum = 1;
        material->DiffuseTextures[0] = t;
    } else if (std::strcmp(name, "aplane") == 0) {
        if (!ReadTexturePath(m, path, no, L"aplane")) return false;
        // The alpha file joins the texture that "tex" made; only without one is a texture made for
        // it alone.
        if (material->DiffuseTextures[0] == nullptr) {
            MV1_READ_TEXTURE* t = AddColourTexture(l, path, nullptr, no);
            if (t == nullptr) return false;
            material->DiffuseTextureNum = 1;
            material->DiffuseTextures[0] = t;
        }
        MV1_READ_TEXTURE* t = material->DiffuseTextures[0];
        t->AlphaFilePath = MV1_ReadModel_AddString(&l->Model, path);
        t->AlphaFilePathW = MV1_ReadModel_AddStringAsW(&l->Model, path);
        if (t->AlphaFilePath == nullptr || t->AlphaFilePathW == nullptr) {
            return FailNo(L"MQO Load Error : No.%d の aplane の文字列の保存に失敗しました\n", no);
        }
    } else if (std::strcmp(name, "bump") == 0) {
        if (!ReadTexturePath(m, path, no, L"bump")) return false;
        wchar_t pathW[2048 / sizeof(wchar_t)] = {};
        wchar_t fileW[1024 / sizeof(wchar_t)] = {};
        CharCode_ConvertString(path, -1, m->CharCode, pathW, sizeof pathW, CharCode_GetWCharCode());
        pathW[sizeof pathW / sizeof(wchar_t) - 1] = 0;
        File_SplitPathW(pathW, fileW, sizeof fileW, nullptr, 0);
        MV1_READ_TEXTURE* t = MV1_ReadModel_AddTextureW(&l->Model, fileW, pathW, nullptr, 1, 0.1f, true, false, true, false);
        if (t == nullptr) return FailNo(L"MQO Load Error : No.%d の テクスチャオブジェクトの作成に失敗しました\n", no);
        material->NormalTextureNum = 1;
        material->NormalTextures[0] = t;
    }
    return true;
}

// The list must match the branches of ReadAttribute: a name found only here would have its opening
// bracket read but not its value, and fail at the closing one.
bool IsAttribute(const char* word)
{
    static const char* const NAMES[] = {"dbls", "col", "dif", "amb", "emi", "spc", "power", "tex", "aplane", "bump"};
    for (const char* name : NAMES) {
        if (std::strcmp(word, name) == 0) return true;
    }
    return false;
}

// Reads one line of the material chunk: the quoted name, then attributes up to the line end, which
// stays unread for the next reader to skip. Face blocks look materials up by number, so they must
// be added to the model in the order of the file.
bool ReadMaterial(MQO_LOAD* l, int no)
{
    MQO_MODEL* m = &l->Text;
    char name[WORD_BYTES];
    if (MV1_MQO_ReadString(m, name, sizeof name) != 0) {
        return FailNo(L"MQO Load Error : No.%d の Material 名の取得に失敗しました\n", no);
    }
    MV1_READ_MATERIAL* material = MV1_ReadModel_AddMaterial(&l->Model, name);
    if (material == nullptr) return FailNo(L"MQO Load Error : No.%d の Material オブジェクトの追加に失敗しました\n", no);
    float col[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (;;) {
        MV1_MQO_SkipSpace(m, 1);
        if (!AtEnd(m) && (*m->Pos == '\r' || *m->Pos == '\n')) break;
        char word[WORD_BYTES];
        if (MV1_MQO_ReadWord(m, word, sizeof word) != 0) {
            return FailNo(L"MQO Load Error : No.%d の Material の読み込み中にエラーが発生しました\n", no);
        }
        // A word that is no attribute is passed over, and so are its brackets and values, which
        // come up here as words of their own.
        if (!IsAttribute(word)) continue;
        if (!Expect(m, '(')) {
            Log_AddFormatShiftJIS(OPEN_MISSING_SJIS, no, word);
            return false;
        }
        if (!ReadAttribute(l, material, word, col, no)) return false;
        if (!Expect(m, ')')) {
            Log_AddFormatShiftJIS(CLOSE_MISSING_SJIS, no, word);
            return false;
        }
    }
    // Set last, because "dif" writes the alpha too; without a "col" it is 1.
    material->Diffuse.w = col[3];
    return true;
}

// Looks for the first Material chunk and skips the chunks before it. A text without one is no
// failure: MaterialCount stays 0 and the NoMaterial entry gets number 0.
bool MaterialPass(MQO_LOAD* l)
{
    MQO_MODEL* m = &l->Text;
    char word[WORD_BYTES];
    for (;;) {
        if (MV1_MQO_SkipSpace(m, 0)) return true;
        if (MV1_MQO_ReadWord(m, word, sizeof word) < 0) return Fail(L"MQO Load Error : 予期せぬ EOF です\n");
        if (std::strcmp(word, "Material") != 0) {
            MV1_MQO_SkipChunk(m);
            continue;
        }
        // At most 1023 are allowed, which leaves number 1023 for NoMaterial.
        int count = MV1_MQO_ReadInt(m);
        // Material numbers index the loader's tables, "NoMaterial" included.
        if (count < 0 || count >= MAX_TABLE) return FailNo(L"MQO Load Error : マテリアルの数( %d )が不正です\n", count);
        if (!Expect(m, '{')) return Fail(L"MQO Load Error : Material 数の後に { がありません\n");
        MV1_MQO_SkipSpace(m, 0);
        for (int no = 0; no < count; no++) {
            if (!ReadMaterial(l, no)) return false;
        }
        if (!Expect(m, '}')) return Fail(L"MQO Load Error : Material チャンクの終端に } がありません\n");
        l->MaterialCount = count;
        return true;
    }
}

// ---- The object pass.

const wchar_t VERTEX_COUNT_FAILED[] = L"MQO Load Error : Object %s チャンクの vertex の数の取得に失敗しました\n";
const wchar_t VERTEX_OPEN_MISSING[] = L"MQO Load Error : Object %s チャンクの vertex 後に { がありません\n";
const wchar_t VERTEX_CLOSE_MISSING[] = L"MQO Load Error : Object %s チャンクの vertex の終端に } がありません\n";
// Bytes one vertex takes at the least: "0 0 0" and a line end as text, three floats in a binary block.
const int TEXT_VERTEX_BYTES = 6;
const int BINARY_VERTEX_BYTES = 12;

// The vertex count and the mesh's positions for it; a count no text of this size can hold is damage.
bool StartPositions(MQO_LOAD* l, MV1_READ_MESH* mesh, int leastBytes)
{
    MQO_MODEL* m = &l->Text;
    int count = MV1_MQO_ReadInt(m);
    // Dividing the text size instead of multiplying the count cannot overflow: 600 bytes allow at
    // most 100 text vertices or 50 binary ones.
    if (count < 0 || count > m->DataSize / leastBytes) return FailObject(l, VERTEX_COUNT_FAILED);
    mesh->PositionNum = count;
    mesh->Positions = static_cast<VEC3*>(
        MV1_MemChainAlloc(sizeof(VEC3) * (count > 0 ? count : 1), &l->Model.MemChain, HV_HERE));
    if (mesh->Positions == nullptr) {
        return FailObject(l, L"MQO Load Error : Object %s チャンクの頂点座標を保存するメモリ領域の確保に失敗しました\n");
    }
    if (!Expect(m, '{')) return FailObject(l, VERTEX_OPEN_MISSING);
    return true;
}

// Negates z while reading, so "0 10 5" becomes (0, 10, -5). The binary form, the translation and
// the rotation make the same change of handedness, and all of them must agree. A count that does
// not fit the numbers shows at the closing brace.
bool ReadVertices(MQO_LOAD* l, MV1_READ_MESH* mesh)
{
    MQO_MODEL* m = &l->Text;
    if (!StartPositions(l, mesh, TEXT_VERTEX_BYTES)) return false;
    for (int i = 0; i < mesh->PositionNum; i++) {
        float x = MV1_MQO_ReadFloat(m), y = MV1_MQO_ReadFloat(m), z = MV1_MQO_ReadFloat(m);
        mesh->Positions[i] = VEC3{x, y, -z};
    }
    if (!Expect(m, '}')) return FailObject(l, VERTEX_CLOSE_MISSING);
    return true;
}

// One binary run of a BVertex block, "name bytes [raw bytes]": a Vector run
// of 12 bytes per vertex holds the positions as little-endian floats x, y, z;
// a run of another name is passed over.
bool ReadBinaryRun(MQO_LOAD* l, MV1_READ_MESH* mesh, const char* name)
{
    MQO_MODEL* m = &l->Text;
    int bytes = MV1_MQO_ReadInt(m);
    MV1_MQO_SkipSpace(m, 0);
    // The data starts right after the bracket: its first bytes may look like blanks.
    if (bytes < 0 || Peek(m) != '[' || bytes > m->DataSize - (m->Pos + 1 - m->Data)) {
        return FailObject(l, VERTEX_COUNT_FAILED);
    }
    m->Pos++;
    bool vector = std::strcmp(name, "Vector") == 0;
    // The run must fill the positions exactly: 10 vertices need "Vector 120". The product is
    // 64-bit so that a large count cannot wrap.
    if (vector && static_cast<int64_t>(bytes) != static_cast<int64_t>(mesh->PositionNum) * BINARY_VERTEX_BYTES) {
        return FailObject(l, VERTEX_COUNT_FAILED);
    }
    for (int i = 0; vector && i < mesh->PositionNum; i++) {
        float xyz[3];
        // Copied, because the floats may stand at any address in the text.
        std::memcpy(xyz, m->Pos + static_cast<size_t>(i) * BINARY_VERTEX_BYTES, sizeof xyz);
        mesh->Positions[i] = VEC3{xyz[0], xyz[1], -xyz[2]};
    }
    // A run of another name moves on by its size as well, so its raw bytes are not read as words.
    m->Pos += bytes;
    MV1_MQO_SkipSpace(m, 0);
    if (Peek(m) != ']') return FailObject(l, VERTEX_CLOSE_MISSING);
    m->Pos++;
    return true;
}

// The binary form of the vertex block that newer modellers write: "BVertex N { Vector 12N [...] }".
bool ReadBinaryVertices(MQO_LOAD* l, MV1_READ_MESH* mesh)
{
    MQO_MODEL* m = &l->Text;
    if (!StartPositions(l, mesh, BINARY_VERTEX_BYTES)) return false;
    char word[WORD_BYTES];
    for (;;) {
        word[0] = 0;
        if (MV1_MQO_ReadWord(m, word, sizeof word) != 0 || !IsLetter(word[0])) break;
        if (!ReadBinaryRun(l, mesh, word)) return false;
    }
    if (word[0] != '}') return FailObject(l, VERTEX_CLOSE_MISSING);
    return true;
}

// The part that follows a face's corners: 'M', "UV", "COL", 'X' for another
// named part (newer modellers add normals, ids and creases), or 0.
char FacePart(MQO_MODEL* m)
{
    // Blanks are skipped within the line only, since a line end closes the face and the next line
    // starts another. The name stays unread for Bracketed or SkipFacePart to take.
    MV1_MQO_SkipSpace(m, 1);
    if (Peek(m) == 'M') return 'M';
    if (Peek(m) == 'U' && Peek(m, 1) == 'V') return 'U';
    if (Peek(m) == 'C' && Peek(m, 1) == 'O' && Peek(m, 2) == 'L') return 'C';
    return IsLetter(Peek(m)) ? 'X' : 0;
}

// A named face part the loader does not use: its name and its values in parentheses.
bool SkipFacePart(MQO_LOAD* l)
{
    MQO_MODEL* m = &l->Text;
    char word[WORD_BYTES];
    MV1_MQO_ReadWord(m, word, sizeof word);
    bool ok = Expect(m, '(');
    while (ok && MV1_MQO_ReadWord(m, word, sizeof word) == 0 && word[0] != ')') {
        ok = word[0] != '(' && word[0] != '{' && word[0] != '}';
    }
    if (ok && word[0] == ')') return true;
    return FailObject(l, L"MQO Load Error : Object %s チャンクの face の頂点数の数の後に V がありません\n");
}

struct FACE_CHECK {
    const wchar_t* Open;
    const wchar_t* Close;
};

// Reads a part's name and then count values in parentheses into an array that must have room for
// them. kind 1 reads floats, 2 packed colours and anything else integers; floats are stored as
// their bit pattern, because the UV array is passed as an int array.
bool Bracketed(MQO_LOAD* l, const FACE_CHECK& texts, int count, int kind, MV1_READ_FACE* face, int* values)
{
    MQO_MODEL* m = &l->Text;
    char word[WORD_BYTES];
    MV1_MQO_ReadWord(m, word, sizeof word);
    if (!Expect(m, '(')) return FailObject(l, texts.Open);
    for (int i = 0; i < count; i++) {
        if (kind == 1) {
            float value = MV1_MQO_ReadFloat(m);
            std::memcpy(&values[i], &value, sizeof value);
        } else if (kind == 2) {
            // Packed colours: the 32-bit pattern, also above the signed range.
            char number[WORD_BYTES];
            if (MV1_MQO_ReadWord(m, number, sizeof number) != 0) number[0] = 0;
            // Read as a double, since 4294967295 is beyond a signed int; it ends as the pattern
            // 0xFFFFFFFF, which ReadFaces casts back to unsigned.
            values[i] = static_cast<int>(static_cast<uint32_t>(static_cast<int64_t>(String_ToDouble(number))));
        } else {
            values[i] = MV1_MQO_ReadInt(m);
        }
    }
    (void)face;
    if (!Expect(m, ')')) return FailObject(l, texts.Close);
    return true;
}

const FACE_CHECK FACE_V = {L"MQO Load Error : Object %s チャンクの face の V の ( がありません\n",
                           L"MQO Load Error : Object %s チャンクの face の V の ) がありません\n"};
const FACE_CHECK FACE_M = {L"MQO Load Error : Object %s チャンクの face の M の ( がありません\n",
                           L"MQO Load Error : Object %s チャンクの face の M の ) がありません\n"};
const FACE_CHECK FACE_UV = {L"MQO Load Error : Object %s チャンクの face の UV の ( がありません\n",
                            L"MQO Load Error : Object %s チャンクの face の UV の ) がありません\n"};
const FACE_CHECK FACE_COL = {L"MQO Load Error : Object %s チャンクの face の COL の ( がありません\n",
                             L"MQO Load Error : Object %s チャンクの face の COL の ) がありません\n"};

// One face as written: corners, then the optional parts. With a null face only the syntax is read.
struct FACE_READ {
    int Corners;
    int V[MAX_TABLE];
    int Material;
    float UV[2 * MAX_TABLE];
    int Colour[MAX_TABLE];
    // The flags tell which of the values above belong to this face; the struct is reused, so the
    // others may still hold an earlier face's.
    bool HasM, HasUV, HasCol;
};

// Reads and checks one face, such as "3 V(0 1 2) M(0)", without touching the mesh, so ReadFaces
// can run it twice over the same text. Corner indices are checked against the mesh's position
// count, so the vertex block must come before the face block.
bool ReadFace(MQO_LOAD* l, FACE_READ* f, int vertices)
{
    MQO_MODEL* m = &l->Text;
    f->Corners = MV1_MQO_ReadInt(m);
    f->HasM = f->HasUV = f->HasCol = false;
    if (f->Corners < 0 || f->Corners > MAX_TABLE) {
        return FailObject(l, L"MQO Load Error : Object %s チャンクの face の頂点数の数の後に V がありません\n");
    }
    char word[WORD_BYTES];
    if (MV1_MQO_ReadWord(m, word, sizeof word) != 0 || word[0] != 'V') {
        return FailObject(l, L"MQO Load Error : Object %s チャンクの face の頂点数の数の後に V がありません\n");
    }
    if (!Expect(m, '(')) return FailObject(l, FACE_V.Open);
    for (int i = 0; i < f->Corners; i++) {
        f->V[i] = MV1_MQO_ReadInt(m);
        if (f->V[i] < 0 || f->V[i] >= vertices) {
            Log_AddFormatW(L"MQO Load Error : Object %s チャンクの face の %d番目の V の頂点インデックスが不正です\n", l->FrameNameW, i);
            return false;
        }
    }
    if (!Expect(m, ')')) return FailObject(l, FACE_V.Close);
    // The parts may come in any order. A second one of the same kind ends the loop.
    for (char part = FacePart(m); part != 0; part = FacePart(m)) {
        if (part == 'M' && !f->HasM) {
            if (!Bracketed(l, FACE_M, 1, 0, nullptr, &f->Material)) return false;
            // The number after the file's materials is "NoMaterial", a material of the model like the others.
            if (f->Material < 0 || f->Material > l->MaterialCount) {
                return FailObject(l, L"MQO Load Error : Object %s チャンクの face の M の材質番号が不正です\n");
            }
            f->HasM = true;
        } else if (part == 'U' && !f->HasUV) {
            if (!Bracketed(l, FACE_UV, 2 * f->Corners, 1, nullptr, reinterpret_cast<int*>(f->UV))) return false;
            f->HasUV = true;
        } else if (part == 'C' && !f->HasCol) {
            if (!Bracketed(l, FACE_COL, f->Corners, 2, nullptr, f->Colour)) return false;
            f->HasCol = true;
        } else if (part == 'X') {
            if (!SkipFacePart(l)) return false;
        } else {
            break;
        }
    }
    return true;
}

// Gives a material its slot in the current mesh, in order of first use. Faces with materials 5, 2,
// 5 give the list 5, 2 and the table entries [5] = 0 and [2] = 1, with the count at 2.
void RegisterMaterial(MQO_LOAD* l, int material, int* used)
{
    if (l->UseMaterialMap[material]) return;
    l->UseMaterialMap[material] = 1;
    l->UseMaterialMapG[material] = 1;
    l->UseMaterialList[*used] = material;
    l->UseMaterialTable[material] = *used;
    (*used)++;
}

// Goes over the faces twice. The first turn checks them and finds the largest corner count, from
// which the tables are sized; the second fills the tables. Vertex indices, UVs and colours are
// held per corner, and materials as slots of this mesh.
bool ReadFaces(MQO_LOAD* l, MV1_READ_FRAME* frame, MV1_READ_MESH* mesh)
{
    MQO_MODEL* m = &l->Text;
    int count = MV1_MQO_ReadInt(m);
    if (count < 0 || count > m->DataSize / 6) {
        return FailObject(l, L"MQO Load Error : Object %s チャンクの face の数の取得に失敗しました\n");
    }
    if (!Expect(m, '{')) return FailObject(l, L"MQO Load Error : Object %s チャンクの face 後に { がありません\n");
    FACE_READ* f = static_cast<FACE_READ*>(Memory_Alloc(sizeof(FACE_READ), HV_HERE));
    if (f == nullptr) return false;
    const uint8_t* start = m->Pos;
    int most = 0;
    bool ok = true;
    for (int i = 0; i < count && ok; i++) {
        ok = ReadFace(l, f, mesh->PositionNum);
        most = f->Corners > most ? f->Corners : most;
    }
    m->Pos = start;
    // An upper bound for all corners: 10 faces with at most 4 corners give 40 entries, also when
    // some are triangles.
    size_t corners = static_cast<size_t>(count) * most;
    if (ok && MV1_ReadModel_SetupMeshFaces(&l->Model, mesh, count, most) < 0) {
        ok = FailObject(l, L"MQO Load Error : Object %s チャンクの面情報を保存するメモリ領域の確保に失敗しました\n");
    }
    if (ok) {
        mesh->UVNum[0] = static_cast<int>(corners);
        // One entry more keeps the request above zero for an empty block.
        mesh->UVs[0] = static_cast<VEC4*>(MV1_MemChainAlloc(sizeof(VEC4) * (corners + 1), &l->Model.MemChain, HV_HERE));
        if (mesh->UVs[0] == nullptr) {
            ok = FailObject(l, L"MQO Load Error : Object %s チャンクの uv座標を保存するメモリ領域の確保に失敗しました\n");
        }
    }
    if (ok) {
        mesh->VertexColorNum = static_cast<int>(corners);
        mesh->VertexColors = static_cast<VEC4*>(MV1_MemChainAlloc(sizeof(VEC4) * (corners + 1), &l->Model.MemChain, HV_HERE));
        if (mesh->VertexColors == nullptr) {
            ok = FailObject(l, L"MQO Load Error : Object %s チャンクの 頂点カラーを保存するメモリ領域の確保に失敗しました\n");
        }
    }
    if (ok) {
        for (size_t i = 0; i < corners; i++) mesh->VertexColors[i] = VEC4{1, 1, 1, 1};
        std::memset(l->UseMaterialMap, 0, sizeof l->UseMaterialMap);
        int used = 0, uv = 0, colour = 0, slot = 0;
        for (int i = 0; i < count && ok; i++) {
            ok = ReadFace(l, f, mesh->PositionNum);
            if (!ok) break;
            MV1_READ_FACE* face = &mesh->Faces[slot];
            face->IndexNum = f->Corners;
            for (int k = 0; k < f->Corners; k++) face->VertexIndex[k] = f->V[k];
            int material = f->HasM ? f->Material : l->MaterialCount;
            RegisterMaterial(l, material, &used);
            face->MaterialIndex = l->UseMaterialTable[material];
            if (f->HasUV) {
                for (int k = 0; k < f->Corners; k++, uv++) {
                    // Each corner gets its own UV entry, so uv runs on over all faces and stays
                    // below corners.
                    face->UVIndex[0][k] = uv;
                    mesh->UVs[0][uv] = VEC4{f->UV[2 * k], f->UV[2 * k + 1], 0, 0};
                }
            }
            // Vertex colours are multiplied by the diffuse colour of the face's material, so that
            // colour ends up in the vertices too; without M the factor is white.
            VEC4 base = f->HasM ? MV1_ReadModel_GetMaterial(&l->Model, material)->Diffuse : VEC4{1, 1, 1, 1};
            if (f->HasCol || f->HasM) {
                for (int k = 0; k < f->Corners; k++, colour++) {
                    face->VertexColorIndex[k] = colour;
                    if (!f->HasCol) {
                        mesh->VertexColors[colour] = base;
                        continue;
                    }
                    // Red is the lowest byte and alpha the highest: 4278190335 is 0xFF0000FF,
                    // which is full red with full alpha.
                    uint32_t c = static_cast<uint32_t>(f->Colour[k]);
                    mesh->VertexColors[colour] = VEC4{base.x * (c & 255) / 255.0f, base.y * ((c >> 8) & 255) / 255.0f,
                                                      base.z * ((c >> 16) & 255) / 255.0f, base.w * ((c >> 24) & 255) / 255.0f};
                }
            }
            // Faces with fewer than three corners are dropped: the slot is kept, so the next face
            // overwrites it. Corner counts 3, 2, 4 leave two faces in slots 0 and 1 and FaceNum at
            // 2.
            if (f->Corners >= 3) slot++;
            else mesh->FaceNum--;
        }
        // A mesh without faces is taken out of its frame, and below so is one whose only material
        // has alpha 0; ReadObject tells both by the frame's MeshNum.
        if (ok && mesh->FaceNum == 0) {
            MV1_ReadModel_RemoveMesh(&l->Model, frame, mesh);
        } else if (ok) {
            mesh->MaterialNum = used;
            for (int k = 0; k < used; k++) mesh->Materials[k] = MV1_ReadModel_GetMaterial(&l->Model, l->UseMaterialList[k]);
            if (used == 1 && mesh->Materials[0]->Diffuse.w == 0.0f) MV1_ReadModel_RemoveMesh(&l->Model, frame, mesh);
        }
    }
    Memory_Free(f);
    if (!ok) return false;
    if (!Expect(m, '}')) return FailObject(l, L"MQO Load Error : Object %s チャンクの face の終端に } がありません\n");
    return true;
}

// The positions and faces of a mirrored object: one block per combination of the mirror axes.
bool Mirror(MQO_LOAD* l, MV1_READ_MESH* mesh, int axes)
{
    int copies = 1;
    // Each axis bit doubles the count: axes 5 (x and z) gives 4 copies, 7 gives 8.
    for (int bit = 1; bit <= 4; bit <<= 1) copies *= (axes & bit) ? 2 : 1;
    if (copies == 1) return true;
    int v = mesh->PositionNum, f = mesh->FaceNum;
    // Per vertex, the number of mirrored axes on which it lies in the mirror plane.
    uint8_t* flags = static_cast<uint8_t*>(Memory_Alloc(static_cast<size_t>(v) + 1, HV_HERE));
    if (flags == nullptr) return FailObject(l, L"MQO Load Error : Object %s チャンクのミラーリング頂点データ情報フラグ格納用メモリの確保に失敗しました\n");
    VEC3* positions = static_cast<VEC3*>(MV1_MemChainAlloc(sizeof(VEC3) * v * copies + 1, &l->Model.MemChain, HV_HERE));
    if (positions == nullptr) {
        Memory_Free(flags);
        return FailObject(l, L"MQO Load Error : Object %s チャンクのミラーリング頂点データ格納用メモリの確保に失敗しました\n");
    }
    // An object with faces but no vertices has no position array to copy.
    for (int b = 0; b < copies && v > 0; b++) {
        std::memcpy(positions + static_cast<size_t>(b) * v, mesh->Positions, sizeof(VEC3) * v);
    }
    mesh->Positions = positions;
    // The loop below copies from the first f faces, so the larger table must still hold them.
    if (MV1_ReadModel_SetupMeshFaces(&l->Model, mesh, f * copies, mesh->FaceIndexCapacity) < 0) {
        Memory_Free(flags);
        return FailObject(l, L"MQO Load Error : Object %s チャンクのミラーリング面データ格納用メモリの確保に失敗しました\n");
    }
    int block = 1;
    // Each c that is a subset of axes makes one block: axes 5 gives c = 1, 4 and 5 for blocks 1, 2
    // and 3.
    for (int c = 1; c <= 7; c++) {
        if ((c & axes) != c) continue;
        int k = 0;
        std::memset(flags, 0, static_cast<size_t>(v));
        VEC3* out = positions + static_cast<size_t>(block) * v;
        for (int axis = 0; axis < 3; axis++) {
            if (!(c & (1 << axis))) continue;
            k++;
            for (int p = 0; p < v; p++) {
                float* coordinate = &out[p].x + axis;
                if (*coordinate == 0.0f) flags[p]++;
                else *coordinate = -*coordinate;
            }
        }
        for (int i = 0; i < f; i++) {
            const MV1_READ_FACE* from = &mesh->Faces[i];
            MV1_READ_FACE* to = &mesh->Faces[block * f + i];
            to->IndexNum = from->IndexNum;
            to->MaterialIndex = from->MaterialIndex;
            to->Normal = from->Normal;
            int n = from->IndexNum;
            for (int corner = 0; corner < n; corner++) {
                // Odd mirror counts turn faces inside out: triangles and quadrangles take the reverse order.
                int source = corner;
                // The corners are taken in the order 0, 2, 1 for a triangle and 3, 2, 1, 0 for a
                // quadrangle.
                if ((k & 1) && n == 3) source = corner == 0 ? 0 : 3 - corner;
                else if ((k & 1) && n == 4) source = 3 - corner;
                int vertex = from->VertexIndex[source];
                // A vertex in the plane of each mirrored axis is its own mirror image, so the copy
                // shares the original and the seam stays joined. With 8 vertices in block 1,
                // vertex 3 on the plane stays 3, while vertex 5 off it becomes 13.
                to->VertexIndex[corner] = vertex + (flags[vertex] == k ? 0 : v * block);
                // The copies point at the original's UV, normal and colour entries, so those
                // arrays do not grow.
                to->UVIndex[0][corner] = from->UVIndex[0][source];
                to->NormalIndex[corner] = from->NormalIndex[source];
                to->VertexColorIndex[corner] = from->VertexColorIndex[source];
            }
        }
        block++;
    }
    mesh->PositionNum = v * copies;
    Memory_Free(flags);
    return true;
}

// Composes scale, x, y and z rotation and translation into the frame's matrix, and through the
// parent into LoaderMatrix, the transform to the space of the whole file. The parent's
// LoaderMatrix must be finished before, which holds since the parent is read first. The separate
// values are then reset, because Matrix carries them.
void FinishFrame(MV1_READ_FRAME* frame, MV1_READ_MESH* mesh)
{
    MAT4 m = Mat4GetScaling(frame->Scale);
    if (frame->Rotate.x != 0.0f) m = Mat4GetMultiply(m, Mat4GetRotationX(frame->Rotate.x));
    if (frame->Rotate.y != 0.0f) m = Mat4GetMultiply(m, Mat4GetRotationY(frame->Rotate.y));
    if (frame->Rotate.z != 0.0f) m = Mat4GetMultiply(m, Mat4GetRotationZ(frame->Rotate.z));
    m.m[3][0] = frame->Translate.x;
    m.m[3][1] = frame->Translate.y;
    m.m[3][2] = frame->Translate.z;
    frame->Matrix = m;
    frame->LoaderMatrix = frame->Parent != nullptr ? Mat4GetMultiply(m, frame->Parent->LoaderMatrix) : m;
    MAT4 inverse;
    // A scale of 0 has no inverse; the identity then leaves the positions as they were read.
    if (Mat4InverseOut(&inverse, &frame->LoaderMatrix) < 0) Mat4IdentityOut(&inverse);
    if (mesh != nullptr && frame->MeshNum > 0) {
        // The file gives positions in the space of the whole model, so they are brought into the
        // frame's: with a translation of (10, 0, 0) and nothing else, x = 12 becomes 2.
        for (int i = 0; i < mesh->PositionNum; i++) mesh->Positions[i] = Vec3Transform(mesh->Positions[i], inverse);
    }
    frame->Rotate = VEC3{0, 0, 0};
    frame->Scale = VEC3{1, 1, 1};
    frame->Translate = VEC3{0, 0, 0};
}

// Reads one Object chunk into a frame and its mesh. The attributes are collected first, and the
// transform and the mirroring are applied after the closing brace, when all of them are known.
bool ReadObject(MQO_LOAD* l)
{
    MQO_MODEL* m = &l->Text;
    int mirror = 0, mirrorAxis = 0, shadingSeen = 0, shading = 0;
    if (MV1_MQO_ReadString(m, l->FrameName, sizeof l->FrameName) != 0) {
        return Fail(L"MQO Load Error : Object チャンクの名前の取得に失敗しました\n");
    }
    if (!Expect(m, '{')) return Fail(L"MQO Load Error : Object チャンク名の後に { がありません\n");
    char word[WORD_BYTES];
    // The first word is the depth line's; any other word there is passed over.
    if (MV1_MQO_ReadWord(m, word, sizeof word) != 0) return Fail(L"MQO Load Error : Object チャンクの depth 取得に失敗しました\n");
    int depth = 0;
    if (std::strcmp(word, "depth") == 0) depth = MV1_MQO_ReadInt(m);
    // A depth without a frame above it hangs at the root.
    if (depth < 0 || depth >= MAX_TABLE || (depth > 0 && l->FrameStack[depth - 1] == nullptr)) depth = 0;
    MV1_READ_FRAME* parent = depth == 0 ? nullptr : l->FrameStack[depth - 1];
    MV1_READ_FRAME* frame = MV1_ReadModel_AddFrame(&l->Model, l->FrameName, parent);
    if (frame == nullptr) return Fail(L"MQO Load Error : フレームオブジェクトの追加に失敗しました\n");
    // Deeper entries stay: a later object one level below any of them hangs under the last one read there.
    l->FrameStack[depth] = frame;
    CharCode_ConvertString(frame->NameW, -1, CharCode_GetWCharCode(), l->FrameNameW, sizeof l->FrameNameW, CHAR_CODE_UTF16LE);
    l->FrameNameW[sizeof l->FrameNameW / sizeof(wchar_t) - 1] = 0;
    frame->Scale = VEC3{1, 1, 1};
    frame->RotateOrder = 0;
    MV1_READ_MESH* mesh = MV1_ReadModel_AddMesh(&l->Model, frame);
    if (mesh == nullptr) return Fail(L"MQO Load Error : メッシュオブジェクトの追加に失敗しました\n");
    for (;;) {
        // Words that match no branch, such as the values of attributes not used here, are passed
        // over one at a time.
        if (MV1_MQO_ReadWord(m, word, sizeof word) != 0) {
            return FailObject(l, L"MQO Load Error : Object %s チャンクの解析中にエラーが発生しました\n");
        }
        if (std::strcmp(word, "}") == 0) break;
        if (std::strcmp(word, "visible") == 0) {
            frame->Visible = MV1_MQO_ReadInt(m) == 15 ? 1 : 0;
        } else if (std::strcmp(word, "shading") == 0) {
            shadingSeen = 1;
            shading = MV1_MQO_ReadInt(m);
            if (shading == 0) frame->SmoothingAngle = 0.0f;
        } else if (std::strcmp(word, "scale") == 0) {
            float x = MV1_MQO_ReadFloat(m), y = MV1_MQO_ReadFloat(m), z = MV1_MQO_ReadFloat(m);
            frame->Scale = VEC3{x, y, z};
        } else if (std::strcmp(word, "rotation") == 0) {
            float a = MV1_MQO_ReadFloat(m), b = MV1_MQO_ReadFloat(m), c = MV1_MQO_ReadFloat(m);
            // The file gives the angle about y first, then x, then z, in degrees: "rotation 90 0
            // 0" sets Rotate.y to -pi / 2. The signs of x and y turn with the negated z.
            frame->Rotate = VEC3{-b * MATH_PI / 180.0f, -a * MATH_PI / 180.0f, c * MATH_PI / 180.0f};
        } else if (std::strcmp(word, "translation") == 0) {
            float x = MV1_MQO_ReadFloat(m), y = MV1_MQO_ReadFloat(m), z = MV1_MQO_ReadFloat(m);
            frame->Translate = VEC3{x, y, -z};
        } else if (std::strcmp(word, "facet") == 0) {
            // The angle counts only when no shading line came before or it said 1. Otherwise the
            // number is not read here and falls through the loop as a word.
            if (!shadingSeen || shading == 1) frame->SmoothingAngle = MV1_MQO_ReadFloat(m) * MATH_PI / 180.0f;
            else frame->SmoothingAngle = 0.0f;
        } else if (std::strcmp(word, "mirror") == 0) {
            mirror = MV1_MQO_ReadInt(m);
        } else if (std::strcmp(word, "mirror_axis") == 0) {
            mirrorAxis = MV1_MQO_ReadInt(m);
        } else if (std::strcmp(word, "vertex") == 0) {
            if (!ReadVertices(l, mesh)) return false;
        } else if (std::strcmp(word, "BVertex") == 0) {
            if (!ReadBinaryVertices(l, mesh)) return false;
        } else if (std::strcmp(word, "face") == 0) {
            if (!ReadFaces(l, frame, mesh)) return false;
        } else if (std::strcmp(word, "{") == 0) {
            // The block of an attribute the loader does not use (vertexattr and the like) is passed over whole.
            m->Pos--;
            // The skip looks for the opening brace itself, so the reader is first set back onto
            // it.
            MV1_MQO_SkipChunk(m);
        }
    }
    // ReadFaces may have removed the mesh, after which the pointer must not be used.
    bool hasMesh = frame->MeshNum > 0;
    FinishFrame(frame, hasMesh ? mesh : nullptr);
    // After FinishFrame the positions are local, so the mirror planes are those of the frame's own
    // axes. The mask keeps the three axis bits.
    if (mirror == 1 && hasMesh) return Mirror(l, mesh, mirrorAxis & 7);
    return true;
}

// Goes over the text again from the first chunk, now that the materials are known. NoMaterial is
// added before any object is read and so follows the file's materials, which gives it the number
// MaterialCount.
bool ObjectPass(MQO_LOAD* l)
{
    MQO_MODEL* m = &l->Text;
    MV1_READ_MATERIAL* none = MV1_ReadModel_AddMaterial(&l->Model, "NoMaterial");
    if (none == nullptr) return Fail(L"MQO Load Error : Material オブジェクトの追加に失敗しました\n");
    none->DiffuseTextureNum = none->SpecularTextureNum = none->NormalTextureNum = 0;
    none->Diffuse = VEC4{1, 1, 1, 1};
    std::memset(l->UseMaterialMapG, 0, sizeof l->UseMaterialMapG);
    m->Pos = m->Data + l->BodyStart;
    char word[WORD_BYTES];
    for (;;) {
        if (MV1_MQO_SkipSpace(m, 0)) break;
        if (MV1_MQO_ReadWord(m, word, sizeof word) < 0) return Fail(L"MQO Load Error : チャンク解析中に文字列解析エラーが発生しました\n");
        if (std::strcmp(word, "Eof") == 0) break;
        if (std::strcmp(word, "Object") == 0) {
            if (!ReadObject(l)) return false;
        } else {
            MV1_MQO_SkipChunk(m);
        }
    }
    // A material that no face uses loses its diffuse texture; the <= takes in NoMaterial.
    for (int i = 0; i <= l->MaterialCount; i++) {
        if (!l->UseMaterialMapG[i]) MV1_ReadModel_GetMaterial(&l->Model, i)->DiffuseTextureNum = 0;
    }
    return true;
}

// 0 for the text found, 1 for a file that is no MQO file, -1 for a failure.
int OpenText(MQO_LOAD* l, const uint8_t* image, size_t size)
{
    bool crlf = size >= MQO_HEADER_COMPARE && std::memcmp(image, MQO_HEADER_CRLF, MQO_HEADER_COMPARE) == 0;
    bool lf = size >= MQO_HEADER_COMPARE && std::memcmp(image, MQO_HEADER_LF, MQO_HEADER_COMPARE) == 0;
    if (crlf || lf) {
        l->Text.Data = image;
        l->Text.DataSize = static_cast<int>(size);
        l->Text.CharCode = CHAR_CODE_CP932;
    } else if (size >= 4 && std::memcmp(image, ZIP_SIGNATURE, 4) == 0) {
        int opened = OpenZipEntry(l, image, size);
        if (opened != 0) return opened;
    } else {
        return 1;
    }
    // The chunks start after the two header lines, wherever their line ends put them.
    l->BodyStart = HeaderEnd(l->Text.Data, static_cast<size_t>(l->Text.DataSize));
    l->Text.Pos = l->Text.Data + l->BodyStart;
    return 0;
}

} // namespace

// Opens the text, reads materials before objects, since faces look up material numbers and diffuse
// colours, and converts the result. A file of another kind gives -1 without a message. Once the
// load state exists, the releases at the end run whichever step failed.
int MV1_LoadMqoModel(const MV1_LOAD_PARAM* loadParam, int async)
{
    if (loadParam->FileImage == nullptr || loadParam->FileSize < 0) return -1;
    MQO_LOAD* l = static_cast<MQO_LOAD*>(Memory_AllocZero(sizeof(MQO_LOAD), HV_HERE));
    if (l == nullptr) return -1;
    MV1_ReadModel_Init(&l->Model);
    int opened = OpenText(l, static_cast<const uint8_t*>(loadParam->FileImage), static_cast<size_t>(loadParam->FileSize));
    int handle = -1;
    if (opened == 0) {
        l->Model.NameCharCode = l->Text.CharCode;
        l->Model.AutoCreateNormal = 1;
        bool ok = MV1_ReadModel_CopyFileNames(&l->Model, loadParam) == 0;
        if (!ok) Log_AddFormatW(L"MQO Load Error : ファイル名を保存するメモリの確保に失敗しました\n");
        if (ok && MaterialPass(l) && ObjectPass(l)) {
            handle = MV1_ReadModel_ConvertToModelBase(loadParam, &l->Model, loadParam->Directory, loadParam->FileCallbacks, async);
        }
    }
    Memory_Free(l->Inflated);
    MV1_ReadModel_Terminate(&l->Model);
    Memory_Free(l);
    return handle < 0 ? -1 : handle;
}

} // namespace Harvo
