// Entries of the library's Windows table swapped for a test: the real entry
// comes back when the scope ends, also when a failed assertion leaves early.
#pragma once

#include <functional>
#include <string>

namespace HarvoTest {

template <typename ENTRY>
class ScopedEntry {
public:
    ScopedEntry(ENTRY& entry, ENTRY standIn) : Real(entry), Entry(entry) { Entry = standIn; }
    ~ScopedEntry() { Entry = Real; }
    ScopedEntry(const ScopedEntry&) = delete;
    ScopedEntry& operator=(const ScopedEntry&) = delete;
    // For a stand-in that passes calls on.
    const ENTRY Real;

private:
    ENTRY& Entry;
};

// The log text written while `body` runs, as it reaches the debugger output,
// with the log's "\r\n" line ends read as "\n".
std::wstring CaptureLog(const std::function<void()>& body);

} // namespace HarvoTest
