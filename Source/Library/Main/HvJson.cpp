// JSON reader: parses UTF-8 text through a bounded cursor into JSON_ELEMENT
// trees held in the document's SIMPLEHEAP; errors go to the log (HvLog).
// Calls: HvCharScan, HvNumText, HvSimpleHeap.
#include "HvJson.h"
#include "HvChar.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvNumText.h"
#include "HvString.h"
#include "HvUseCLib.h"

namespace Harvo {

namespace {

// Parses JSON by recursive descent: Json_Parse sets up the heap and scratch buffer,
// Json_ParseElement reads one value, and ReadContainer calls it back for the children. They share
// one JSON_PARSE_STATE, whose Position moves forward through the text. Json_GetToken skips white
// space and measures the next token but leaves Position at its start, so the caller must advance
// it. Elements, names and strings live in the document's heap and stay valid until the document is
// released or parsed again. A failure logs a message and returns -1 up the whole chain, after
// which Json_Parse drops the partial tree.
const uint64_t JsonBlockSize = 0x100000;
const size_t NumberBufferSize = 65536;

int Fail(const wchar_t* message)
{
    Log_AddTextW(message);
    return -1;
}

// The character at a position, never reading at or past the text's length: 0 there.
uint32_t CharAt(const JSON_PARSE_STATE* state, size_t position, int* bytes)
{
    *bytes = 0;
    if (position >= state->Length) return 0;
    const unsigned char* p = state->Text + position;
    int length = CharCode_GetCharBytes(p, CHAR_CODE_UTF8);
    // A character cut off by the end of the text reads as 0 with 0 bytes, just like the end
    // itself, and Json_GetToken then refuses it.
    if (length <= 0 || static_cast<size_t>(length) > state->Length - position) return 0;
    // Decoding works on a zero-padded copy, because the decoder takes no length and could
    // otherwise read beyond the text.
    unsigned char local[8] = {};
    Memory_Copy(local, p, static_cast<size_t>(length));
    return CharCode_DecodeChar(local, CHAR_CODE_UTF8, bytes);
}

// Tests membership only; whether the signs, points and exponents stand in a sensible order is not
// checked here.
bool IsNumberChar(uint32_t c)
{
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

bool IsPunctuation(uint32_t c)
{
    return c == '{' || c == '}' || c == '[' || c == ']' || c == ':' || c == ',';
}

// Compares the whole word, so callers can later tell true, false and null apart by the first
// letter alone. The remaining length is tested first to keep the comparison inside the text.
int CheckWord(const JSON_PARSE_STATE* state, const char* word, const wchar_t* message, size_t* tokenLength)
{
    size_t length = 0;
    while (word[length] != 0) length++;
    if (length > state->Length - state->Position) return Fail(message);
    if (Memory_Compare(state->Text + state->Position, word, static_cast<int>(length)) != 0) return Fail(message);
    *tokenLength = length;
    return 0;
}

char* CopyName(JSON_PARSE_STATE* state, size_t tokenLength)
{
    // The token length includes both quotes: "id" is 4 long, so 2 bytes are copied and 3
    // allocated.
    size_t bytes = tokenLength - 2;
    char* name = static_cast<char*>(SimpleHeap_Alloc(&state->Document->Heap, bytes + 1, 0, 16));
    if (name == nullptr) return nullptr;
    Memory_Copy(name, state->Text + state->Position + 1, bytes);
    name[bytes] = 0;
    return name;
}

// Covers the one-letter escapes; -1 marks an unknown one, and 'u' is handled by the caller
// beforehand.
int EscapedValue(uint32_t c)
{
    switch (c) {
    case '"': return 0x22;
    case '\\': return 0x5C;
    case '/': return 0x2F;
    case 'b': return 0x08;
    case 'f': return 0x0C;
    case 'n': return 0x0A;
    case 'r': return 0x0D;
    case 't': return 0x09;
    default: return -1;
    }
}

// The bytes of the four characters after "\u" (a character may take several);
// 0 when the string ends before the fourth.
size_t EscapeDigitBytes(const unsigned char* text, size_t from, size_t end)
{
    size_t at = from;
    for (int taken = 0; taken < 4; taken++) {
        if (at >= end) return 0;
        int bytes = CharCode_GetCharBytes(text + at, CHAR_CODE_UTF8);
        // A length that is invalid or runs past the end counts as one byte, so the walk still
        // moves forward and stays within the string.
        if (bytes <= 0 || static_cast<size_t>(bytes) > end - at) bytes = 1;
        at += static_cast<size_t>(bytes);
    }
    return at - from;
}

int DecodeString(JSON_PARSE_STATE* state, JSON_ELEMENT* element, size_t tokenLength)
{
    size_t size = tokenLength - 1;
    char* out = static_cast<char*>(SimpleHeap_Alloc(&state->Document->Heap, size, 0, 16));
    if (out == nullptr) return Fail(L"JsonFileError: 新しい要素用のメモリの確保に失敗しました\n");
    const unsigned char* text = state->Text + state->Position;
    size_t end = tokenLength - 1;
    size_t written = 0;
    // Index 0 is the opening quote and end is the closing one, so the loop sees only what lies
    // between them.
    for (size_t i = 1; i < end;) {
        if (text[i] != '\\') {
            int bytes = CharCode_GetCharBytes(text + i, CHAR_CODE_UTF8);
            if (bytes <= 0 || static_cast<size_t>(bytes) > end - i) bytes = 1;
            Memory_Copy(out + written, text + i, static_cast<size_t>(bytes));
            written += bytes;
            i += bytes;
            continue;
        }
        uint32_t escaped = text[i + 1];
        if (escaped == 'u') {
            size_t digits = EscapeDigitBytes(text, i + 2, end);
            if (digits == 0) return Fail(L"JsonFileError: 文字列中の u エスケープシーケンスの数値は4桁必要です\n");
            Memory_Copy(state->Buffer, text + i + 2, digits);
            state->Buffer[digits] = 0;
            int codePoint = 0;
            CharCode_StrScan(CHAR_CODE_UTF8, 0, CHAR_CODE_UTF8, CHAR_CODE_UTF16LE, state->Buffer, "%x", &codePoint);
            // The room passed leaves out one byte, which the terminator after the loop needs.
            written += CharCode_EncodeChar(static_cast<uint32_t>(codePoint), CHAR_CODE_UTF8, out + written,
                                           size - 1 - written);
            i += 2 + digits;
            continue;
        }
        int value = EscapedValue(escaped);
        if (value < 0) return Fail(L"JsonFileError: 文字列中に非対応のエスケープシーケンス文字がありました\n");
        out[written++] = static_cast<char>(value);
        i += 2;
    }
    out[written] = 0;
    element->Type = JSON_TYPE_STRING;
    element->Value.String = out;
    return 0;
}

int ReadNumber(JSON_PARSE_STATE* state, JSON_ELEMENT* element, size_t tokenLength)
{
    if (tokenLength >= NumberBufferSize) return Fail(L"JsonFileError: 数値文字列が対応サイズを超えています\n");
    Memory_Copy(state->Buffer, state->Text + state->Position, tokenLength);
    state->Buffer[tokenLength] = 0;
    bool digitsOnly = true;
    // Plain digits such as 12 become an int; a sign, point or exponent anywhere sends the token to
    // the double branch.
    for (size_t i = 0; i < tokenLength; i++) digitsOnly = digitsOnly && state->Buffer[i] >= '0' && state->Buffer[i] <= '9';
    if (digitsOnly) {
        element->Type = JSON_TYPE_INT;
        element->Value.Int = CharCode_StrToInt(CHAR_CODE_UTF8, state->Buffer);
    } else {
        element->Type = JSON_TYPE_DOUBLE;
        element->Value.Double = CharCode_StrToDouble(CHAR_CODE_UTF8, state->Buffer);
    }
    return 0;
}

int ReadContainer(JSON_PARSE_STATE* state, JSON_ELEMENT* element, uint32_t opening)
{
    uint32_t closing = opening == '{' ? '}' : ']';
    element->Type = opening == '{' ? JSON_TYPE_OBJECT : JSON_TYPE_ARRAY;
    // The count must be zero before the first child is parsed, since Json_ParseElement raises it
    // as it links each child.
    element->Value.ChildCount = 0;
    state->Position++;
    uint32_t c;
    int bytes;
    size_t length;
    if (Json_GetToken(state, &c, &bytes, &length) != 0) return -1;
    // An empty container is finished here and gets no Children array, so callers should go by
    // ChildCount.
    if (c == closing) {
        state->Position++;
        return 0;
    }
    for (;;) {
        // A comma leads straight back here, so a trailing one as in [1,] fails: the next element
        // finds a closing bracket where its value belongs.
        if (Json_ParseElement(state, element, element->Type == JSON_TYPE_OBJECT) != 0) return -1;
        if (Json_GetToken(state, &c, &bytes, &length) != 0) return -1;
        if (c == closing) {
            state->Position++;
            break;
        }
        if (c != ',') return Fail(L"JsonFileError: 変数の後の文字は , か閉じ括弧文字である必要があります\n");
        state->Position++;
    }
    // The array can only be sized once all children are known. It gives access by index to the
    // same elements that the sibling list links, in the same order.
    element->Children = static_cast<JSON_ELEMENT**>(
        SimpleHeap_Alloc(&state->Document->Heap, uint64_t(element->Value.ChildCount) * sizeof(JSON_ELEMENT*), 0, 16));
    if (element->Children == nullptr) {
        return Fail(L"JsonFileError: 配列の各要素へのアドレス保存用のメモリの確保に失敗しました\n");
    }
    uint32_t index = 0;
    for (JSON_ELEMENT* child = element->FirstChild; child != nullptr; child = child->NextSibling) {
        element->Children[index++] = child;
    }
    return 0;
}

} // namespace

void Json_SkipSpace(JSON_PARSE_STATE* state)
{
    for (;;) {
        int bytes;
        uint32_t c = CharAt(state, state->Position, &bytes);
        // At the end of the text CharAt gives 0, which is no space, so the loop stops there.
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return;
        state->Position += bytes;
    }
}

// Punctuation returns length 0 and callers step over it by one. For strings the length includes
// both quotes, and for numbers and words it is the byte length.
int Json_GetToken(JSON_PARSE_STATE* state, uint32_t* first, int* firstBytes, size_t* tokenLength)
{
    Json_SkipSpace(state);
    uint32_t c = CharAt(state, state->Position, firstBytes);
    *first = c;
    *tokenLength = 0;
    if (IsPunctuation(c)) return 0;
    if (c == '"') {
        for (size_t i = state->Position + 1; i < state->Length; i++) {
            if (state->Text[i] == '\\') {
                // The byte after a backslash is skipped, so an escaped quote does not end the
                // string: "a\"b" is measured as 6 bytes, not 4.
                i++;
                continue;
            }
            if (state->Text[i] == '"') {
                *tokenLength = i - state->Position + 1;
                return 0;
            }
        }
        return Fail(L"JsonFileError: 文字列が \" で囲われていません\n");
    }
    if (IsNumberChar(c)) {
        size_t end = state->Position;
        while (end < state->Length && IsNumberChar(state->Text[end])) end++;
        *tokenLength = end - state->Position;
        return 0;
    }
    if (c == 't') return CheckWord(state, "true", L"JsonFileError: 'true' の綴りが間違っています\n", tokenLength);
    if (c == 'f') return CheckWord(state, "false", L"JsonFileError: 'false' の綴りが間違っています\n", tokenLength);
    if (c == 'n') return CheckWord(state, "null", L"JsonFileError: 'null' の綴りが間違っています\n", tokenLength);
    return Fail(L"JsonFileError: 不明な文字列です\n");
}

// Reads one value, preceded by a name and colon when named is set, and hangs it under parent, or
// makes it the root when parent is null. Position must stand at or before the value and ends just
// behind it on success.
int Json_ParseElement(JSON_PARSE_STATE* state, JSON_ELEMENT* parent, int named)
{
    // The root is read at depth 0, so 512 levels are accepted and the next one is refused.
    if (state->Depth >= JSON_MAX_DEPTH) return Fail(L"JsonFileError: 要素の入れ子が深すぎます\n");
    // The links and Name are tested or left unset below, so the element has to start out zeroed.
    JSON_ELEMENT* element =
        static_cast<JSON_ELEMENT*>(SimpleHeap_Alloc(&state->Document->Heap, sizeof(JSON_ELEMENT), 1, 16));
    if (element == nullptr) return Fail(L"JsonFileError: 新しい要素用のメモリの確保に失敗しました\n");
    if (parent == nullptr) {
        state->Document->Root = element;
    } else {
        // Linking happens before the value is read, so a failed parse leaves an unfinished element
        // in the tree; Json_Parse discards the whole heap in that case.
        if (parent->LastChild != nullptr) {
            parent->LastChild->NextSibling = element;
        } else {
            parent->FirstChild = element;
        }
        parent->LastChild = element;
        parent->Value.ChildCount++;
    }
    uint32_t c;
    int bytes;
    size_t length;
    if (named) {
        if (Json_GetToken(state, &c, &bytes, &length) != 0) return -1;
        if (c != '"') return Fail(L"JsonFileError: オブジェクト名が \" で囲われていません\n");
        element->Name = CopyName(state, length);
        if (element->Name == nullptr) return Fail(L"JsonFileError: 要素名を保存するメモリの確保に失敗しました\n");
        state->Position += length;
        if (Json_GetToken(state, &c, &bytes, &length) != 0) return -1;
        if (c != ':') return Fail(L"JsonFileError: 要素名の次の文字が : ではありません\n");
        state->Position++;
    }
    if (Json_GetToken(state, &c, &bytes, &length) != 0) return -1;
    int result = 0;
    // Raised only around the value, after the early returns, so every raise is matched by the
    // decrement below.
    state->Depth++;
    if (c == 't' || c == 'f') {
        element->Type = JSON_TYPE_BOOL;
        element->Value.Bool = c == 't' ? 1 : 0;
        state->Position += length;
    } else if (c == 'n') {
        element->Type = JSON_TYPE_NULL;
        state->Position += length;
    } else if (c == '"') {
        result = DecodeString(state, element, length);
        state->Position += length;
    } else if (IsNumberChar(c)) {
        result = ReadNumber(state, element, length);
        state->Position += length;
    } else if (c == '{' || c == '[') {
        result = ReadContainer(state, element, c);
    } else {
        result = Fail(L"JsonFileError: 非対応の文字です\n");
    }
    state->Depth--;
    return result;
}

// Reads a single root element; text behind it is left unread. On failure the document ends up with
// a null Root and its heap terminated.
int Json_Parse(JSON_DOCUMENT* document, const void* text, size_t length)
{
    if (document->Heap.First != nullptr) SimpleHeap_Terminate(&document->Heap);
    SimpleHeap_Initialize(&document->Heap, JsonBlockSize);
    document->Root = nullptr;
    JSON_PARSE_STATE state = {document, static_cast<const unsigned char*>(text), length, 0, nullptr, 0};
    state.Buffer = static_cast<char*>(Memory_Alloc(NumberBufferSize, HV_HERE));
    int result = state.Buffer == nullptr ? -1 : Json_ParseElement(&state, nullptr, 0);
    // The buffer serves only the parse, as converted values are stored in the elements or the
    // heap, so it is freed on success and failure alike.
    Memory_Free(state.Buffer);
    if (result == 0) return 0;
    Log_AddTextW(L"JsonFileError: Jsonファイルの解析に失敗しました\n");
    SimpleHeap_Terminate(&document->Heap);
    document->Root = nullptr;
    return -1;
}

int Json_Release(JSON_DOCUMENT* document)
{
    SimpleHeap_Terminate(&document->Heap);
    // Clearing the document resets Heap.First, so a later Json_Parse will not terminate the same
    // heap again.
    Memory_Fill(document, 0, sizeof(*document));
    return 0;
}

// Walks the members in text order, comparing names. A null element or one that is not an object
// gives null, so lookups can be nested without a test in between.
JSON_ELEMENT* Json_GetMember(const JSON_ELEMENT* element, const char* name)
{
    if (element == nullptr || element->Type != JSON_TYPE_OBJECT) return nullptr;
    for (JSON_ELEMENT* child = element->FirstChild; child != nullptr; child = child->NextSibling) {
        if (child->Name != nullptr && CharCode_StrCompare(CHAR_CODE_UTF8, child->Name, name) == 0) return child;
    }
    return nullptr;
}

} // namespace Harvo
