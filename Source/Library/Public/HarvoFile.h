// Public functions: file access and archives.
#pragma once

#include <cstddef>

namespace Harvo {

// 1 when the archive holds the file, 0 when it does not, -1 when the archive
// cannot be opened.
int CheckFileInArchive(const char* archivePath, const char* fileName);
int CheckFileInArchiveLen(const char* archivePath, size_t archivePathLength, const char* fileName,
                          size_t fileNameLength);
// Reads the whole archive into memory ahead of use; 0, or -1 when it cannot be
// opened. The archive stays loaded until UnloadArchive.
int PreloadArchive(const char* archivePath, int async);
int PreloadArchiveLen(const char* archivePath, size_t archivePathLength, int async);
// 1 when the archive is loaded and no whole load of it is pending, else 0.
int CheckArchivePreloadDone(const char* archivePath);
int CheckArchivePreloadDoneLen(const char* archivePath, size_t archivePathLength);
// Lets go of a preloaded archive and closes every archive no longer in use; 0.
int UnloadArchive(const char* archivePath);
int UnloadArchiveLen(const char* archivePath, size_t archivePathLength);
int CloseMemoryArchive(const void* image);
// Registers an archive image held in memory under the given archive path; 0,
// or -1 when the image is not an archive.
int OpenMemoryArchive(void* image, int imageSize, const char* archivePath, int copy, int keepScrambled);
int OpenMemoryArchiveLen(void* image, int imageSize, const char* archivePath, size_t archivePathLength, int copy,
                         int keepScrambled);
// The extension of archive files without the dot; null restores "HVA".
int SetArchiveFileExtension(const char* extension);
int SetArchiveFileExtensionLen(const char* extension, size_t extensionLength);
// The key text archives are read with (at most 63 bytes); null restores the default.
int SetArchiveKeyText(const char* keyText);
int SetArchiveKeyTextLen(const char* keyText, size_t keyTextLength);
int SetPlainFilesBeforeArchives(int flag);

} // namespace Harvo
