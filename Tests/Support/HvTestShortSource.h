// A file source that comes up short: while the object lives it replaces the
// file-access table, and every file it opens claims the given size but yields
// only the given bytes, then nothing.
#pragma once

#include <cstdint>
#include <string>

namespace HarvoTest {

class ShortSource {
public:
    ShortSource(const std::string& yielded, int64_t claimed);
    ~ShortSource();
    ShortSource(const ShortSource&) = delete;
    ShortSource& operator=(const ShortSource&) = delete;
};

} // namespace HarvoTest
