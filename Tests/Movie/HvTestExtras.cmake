# The movie tests encode their fixtures with the cross-built Theora and Vorbis encoders.
target_link_libraries(HvTest${group} PRIVATE theoraenc vorbisenc vorbis ogg)
# The archived-movie tests pack their files with the file tests' archive writer.
target_sources(HvTest${group} PRIVATE ${HV_ROOT}/Source/Tools/HvShaderPack/HvArchiveWriter.cpp
                                      ${HV_ROOT}/Tests/File/HvArchiveWriter.cpp)
