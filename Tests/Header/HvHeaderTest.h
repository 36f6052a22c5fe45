// Shared by the header test's area files, reached through public functions
// only: the folder the run writes into, the log's text and a small image.
#pragma once

#include <Harvo.h>

#include <string>
#include <vector>

namespace HarvoHeaderTest {

// The run's folder in the temporary folder, with a trailing backslash.
const std::wstring& Folder();
// The log file's bytes so far (UTF-8).
std::string LogText();
// A 24-bit BMP file image, rows from the top; colours as 0xRRGGBB.
std::vector<unsigned char> MakeBmp(int width, int height, const std::vector<unsigned int>& pixels);

} // namespace HarvoHeaderTest
