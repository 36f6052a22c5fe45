// JSON reader: a UTF-8 JSON text in memory becomes a tree of elements carved
// from the document's block allocator and released together.
#pragma once

#include "HvSimpleHeap.h"

namespace Harvo {

enum JSON_TYPE {
    JSON_TYPE_STRING = 0,
    JSON_TYPE_INT = 1,
    JSON_TYPE_DOUBLE = 2,
    JSON_TYPE_NULL = 3,
    JSON_TYPE_BOOL = 4,
    JSON_TYPE_OBJECT = 5,
    JSON_TYPE_ARRAY = 6,
};

// Nesting deeper than this is refused rather than run into the stack's end.
const int JSON_MAX_DEPTH = 512;

struct JSON_ELEMENT {
    // Member name as written between the quotes (escapes not decoded); null outside objects.
    const char* Name;
    int Type;
    union {
        const char* String;
        int Int;
        double Double;
        unsigned char Bool;
        uint32_t ChildCount;
    } Value;
    JSON_ELEMENT* FirstChild;
    JSON_ELEMENT* LastChild;
    // The children in text order, for objects and arrays with at least one child.
    JSON_ELEMENT** Children;
    JSON_ELEMENT* NextSibling;
};

// Zero-filled before its first parse.
struct JSON_DOCUMENT {
    SIMPLEHEAP Heap;
    JSON_ELEMENT* Root;
};

struct JSON_PARSE_STATE {
    JSON_DOCUMENT* Document;
    const unsigned char* Text;
    size_t Length;
    size_t Position;
    char* Buffer;
    int Depth;
};

// 0, or -1 after a "JsonFileError:" log line; a document still holding a tree is released first.
int Json_Parse(JSON_DOCUMENT* document, const void* text, size_t length);
int Json_Release(JSON_DOCUMENT* document);
// The first member of that name, or null.
JSON_ELEMENT* Json_GetMember(const JSON_ELEMENT* element, const char* name);

int Json_ParseElement(JSON_PARSE_STATE* state, JSON_ELEMENT* parent, int named);
int Json_GetToken(JSON_PARSE_STATE* state, uint32_t* first, int* firstBytes, size_t* tokenLength);
void Json_SkipSpace(JSON_PARSE_STATE* state);

} // namespace Harvo
