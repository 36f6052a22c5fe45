// Archive texts carried in blocks, packed here as HvShaderPack --blocks packs
// them (the size table, then each run of entries as an LZ stream of its own,
// all in base-64 text), whole or damaged, for the tests of those archives.
#pragma once

#include "HvArchiveCodec.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace HarvoTest {

// How a packed text departs from the one HvShaderPack makes.
struct SHADER_BLOCK_DAMAGE {
    int DropLastRun;  // the last run's stream left out
    int StrayByte;    // a byte after the last stream
    int ShortRun;     // the first run packed one byte short
};

inline void AppendLZ(const std::vector<unsigned char>& data, std::vector<unsigned char>* out)
{
    const uint32_t size = Harvo::Archive_EncodeLZ(data.data(), static_cast<uint32_t>(data.size()), nullptr);
    const size_t at = out->size();
    out->resize(at + size);
    Harvo::Archive_EncodeLZ(data.data(), static_cast<uint32_t>(data.size()), out->data() + at);
}

// The text of entries of the given sizes in runs of perRun, entry i's code being code(i) (sizes[i] bytes).
inline std::string PackShaderBlocks(const std::vector<uint16_t>& sizes, int perRun,
                                    const std::function<std::vector<unsigned char>(int)>& code,
                                    const SHADER_BLOCK_DAMAGE& damage = SHADER_BLOCK_DAMAGE{})
{
    std::vector<unsigned char> table, packed;
    for (uint16_t s : sizes) {
        table.push_back(static_cast<unsigned char>(s));
        table.push_back(static_cast<unsigned char>(s >> 8));
    }
    AppendLZ(table, &packed);
    const int count = static_cast<int>(sizes.size());
    const int runs = (count + perRun - 1) / perRun;
    for (int r = 0; r < runs - damage.DropLastRun; r++) {
        std::vector<unsigned char> run;
        for (int i = r * perRun; i < count && i < (r + 1) * perRun; i++) {
            std::vector<unsigned char> bytes = code(i);
            run.insert(run.end(), bytes.begin(), bytes.end());
        }
        if (r == 0 && damage.ShortRun) run.pop_back();
        AppendLZ(run, &packed);
    }
    if (damage.StrayByte) packed.push_back(0);
    const uint32_t packedSize = static_cast<uint32_t>(packed.size());
    std::string text(Harvo::Archive_EncodeBase64(packed.data(), packedSize, nullptr), '\0');
    Harvo::Archive_EncodeBase64(packed.data(), packedSize, &text[0]);
    return text;
}

} // namespace HarvoTest
