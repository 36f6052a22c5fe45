// Public functions: movies. The open settings apply to movies opened after
// the call; movies are shown on graphs made from movie files.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Harvo {

struct BASEIMAGE;

// ---- Open settings; each returns 1.
// Non-zero: the picture's right half holds the alpha of its left half.
int SetMovieAlphaInRightHalf(int flag);
// Non-zero: a platform-played movie keeps the alpha its renderer delivers.
int SetMovieKeepPlatformAlpha(int flag);
// 0: Theora frames are converted to RGB in software only, not through luminance and chroma graphs.
int SetMovieYuvGraphs(int flag);
// 0: movies the library does not decode itself play through DirectShow only;
// otherwise Media Foundation is tried first (the default). Returns 0.
int SetMovieUseMediaFoundation(int flag);

// ---- Movies on graphs. Each takes a graph made from a movie file; on a graph
// without a movie the controls and queries return 0 and do nothing, on an
// invalid graph -1.
// Play type 1 plays once, 3 loops, -1 takes the last one; resumeOnly restarts
// only a movie the library paused.
int PlayGraphMovie(int graph, int playType = 1, int resumeOnly = 0);
int PauseGraphMovie(int graph, int libraryPause = 0);
int IsGraphMoviePlaying(int graph);
// -1 at or past the end.
int SeekGraphMovieTime(int graph, int ms);
int SeekGraphMovieFrame(int graph, int frame);
int GetGraphMovieTime(int graph);
int GetGraphMovieFrame(int graph);
int GetGraphMovieFrameCount(int graph);
// Microseconds per frame.
int64_t GetGraphMovieFrameDuration(int graph);
// Steps a stopped movie forward, wrapping at its end; -1 while it plays.
int AdvanceGraphMovieFrames(int graph, int frames);
// 1.0 is the movie's own speed, 0 stands; negative rates are refused.
int SetGraphMovieRate(int graph, double rate);
// 0 to 10000.
int SetGraphMovieVolume(int volume, int graph);
// 0 to 255 by the sound module's volume curve.
int SetGraphMovieLinearVolume(int volume, int graph);
// The current frame (the whole encoded frame of a Theora movie); *frameUpdated
// tells whether it changed since the last call. Null without a movie or with noImage.
BASEIMAGE* GetGraphMovieFrameImage(int graph, int* frameUpdated = nullptr, int noImage = 0);
// Milliseconds of the microsecond clock at the last frame change; -1 without a movie.
int GetGraphMovieFrameChangeTime(int graph);
// The current frame as A8R8G8B8 pixels of the graph's size, kept by the graph.
void* GetGraphMovieArgbImage(int graph);

// ---- The picture size of a movie without making a graph; 0 or -1.
int QueryMovieSize(const char* fileName, int* width, int* height);
int QueryMovieSizeLen(const char* fileName, size_t fileNameLength, int* width, int* height);
int QueryMovieSizeW(const wchar_t* fileName, int* width, int* height);
int QueryMovieSizeFromMemory(const void* data, size_t size, int* width, int* height);

// ---- Plays a movie file on the back screen, scale times its size and centred,
// until it ends, a quit is asked for or (unless ignoreInput) a key, button or
// character comes; the character stays for the application. 0 once the file
// loaded, -1 when it did not.
int PlayMovieFile(const char* fileName, int scale = 1, int ignoreInput = 0);
int PlayMovieFileLen(const char* fileName, size_t fileNameLength, int scale = 1, int ignoreInput = 0);
int PlayMovieFileW(const wchar_t* fileName, int scale = 1, int ignoreInput = 0);

} // namespace Harvo
