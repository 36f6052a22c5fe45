// The built-in shader blocks as the library carries them: base-64 text over
// the library's LZ packing, generated at build time by HvShaderPack. Shared by
// the Direct3D 11 and Direct3D 9 back-ends.
#pragma once

#include <cstdint>

namespace Harvo {

// One embedded archive text. Direct3D 11 decodes it in place the first time
// it is needed (the decoded bytes are the LZ stream); Direct3D 9 leaves the
// text as it is and decodes into a copy of its own.
struct SHADER_ARCHIVE_TEXT {
    unsigned char* Text;
    uint32_t TextLength;
    int Decoded;
    uint32_t DecodedSize;
};

} // namespace Harvo
