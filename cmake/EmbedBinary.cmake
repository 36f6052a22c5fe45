# Writes a C++ source that holds a file's bytes as an array:
# cmake -DINPUT=file -DOUTPUT=source.cpp -DNAME=Symbol -P EmbedBinary.cmake
file(READ ${INPUT} bytes HEX)
string(LENGTH "${bytes}" length)
math(EXPR size "${length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${bytes}")
string(REGEX REPLACE "((0x..,){32})" "\\1\n" body "${body}")
file(WRITE ${OUTPUT} "// Generated from ${INPUT}.\n#include <cstddef>\n\nnamespace Harvo {\n\n"
     "extern const unsigned char ${NAME}[] = {\n${body}\n};\nextern const size_t ${NAME}Size = ${size};\n\n"
     "} // namespace Harvo\n")
