// Public text parser: splits a byte text (keeping Shift-JIS double-byte
// characters together) or a UTF-16 text into tokens, skipping blanks, line
// ends, chosen separators and C-style comments; quoted strings are single tokens.
#pragma once

#include <cstddef>

namespace Harvo {

// Units of the buffers the tokenizer's own helpers read tokens into.
const int TEXT_PARSER_TOKEN_UNITS = 1024;
const int TEXT_PARSER_BLOCK_TOKEN_UNITS = 256;

// 2 for a Shift-JIS lead byte (0x81-0x9F, 0xE0-0xFC), else 1.
int GetSJISCharBytes(const void* text);
// True when the file opens and starts with the bytes FF FE.
bool IsUTF16File(const char* path);
bool IsUTF16Memory(const void* data);

// The tokenizer over units of type Unit: char for byte text, wchar_t for UTF-16.
template <typename Unit>
class K_TextParserT {
public:
    K_TextParserT();
    ~K_TextParserT();
    K_TextParserT(const K_TextParserT&) = delete;
    K_TextParserT& operator=(const K_TextParserT&) = delete;

    bool LoadFile(const char* path);
    // Length in bytes, negative up to the terminating 0; the text is used in place.
    bool SetMemory(const Unit* text, int length);
    bool Release();
    void SetSeparators(const Unit* separators);
    void SetCommentEnable(bool on);
    void SetBlankInToken(bool flag);

    bool SkipSpace();
    // The next token into a buffer of TEXT_PARSER_TOKEN_UNITS units; false at the end.
    bool GetToken(Unit* destination, bool peek);
    // A token longer than the buffer is cut to fit it; the whole token is still consumed.
    bool GetToken(Unit* destination, size_t capacityUnits, bool peek);
    const Unit* PeekToken();
    // Narrow: the next token's first byte or 0xFF at the end; wide: its first unit or 0.
    int PeekChar();
    const Unit* GetTokenStart();
    const Unit* GetCursor() const;
    bool SetCursor(const Unit* position);
    void Rewind();
    bool SkipLine();
    const Unit* FindToken(const Unit* token);
    bool SeekToken(const Unit* token);
    int SkipBlock(const Unit* opening, const Unit* closing);
    bool GetFloat(float* value);
    bool GetInt(int* value);
    bool GetHexInt(int* value);

private:
    bool IsTokenChar(Unit c) const;
    int CharUnits(const Unit* p) const;
    bool At(const Unit* p, char first, char second) const;

    unsigned char Loaded;
    unsigned char Borrowed;
    unsigned char NoComments;
    Unit* TextStart;
    Unit* TextEnd;
    int Length;
    Unit* Cursor;
    Unit Separators[16];
    unsigned char BlankInToken;

    static Unit PeekBuffer[TEXT_PARSER_TOKEN_UNITS];
};

using K_CTextParser = K_TextParserT<char>;
using K_CTextParserW = K_TextParserT<wchar_t>;

} // namespace Harvo
