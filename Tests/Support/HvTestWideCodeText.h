// Narrow texts in the two- and four-byte character codes, whose units hold
// zero bytes, for the functions that must measure them in units.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace HarvoTest {

// One code unit repeated, its UTF-16 form expected back.
struct WIDE_CODE_TEXT {
    int Code;
    std::vector<uint8_t> Unit;
    int Units;
    std::wstring Expected;
};

// The units of a case with a terminator of one unit.
inline std::vector<char> NarrowText(const WIDE_CODE_TEXT& c)
{
    std::vector<char> text;
    for (int i = 0; i < c.Units; i++) text.insert(text.end(), c.Unit.begin(), c.Unit.end());
    text.resize(text.size() + c.Unit.size(), 0);
    return text;
}

inline std::wstring Repeated(const std::wstring& unit, int count)
{
    std::wstring text;
    for (int i = 0; i < count; i++) text += unit;
    return text;
}

} // namespace HarvoTest
