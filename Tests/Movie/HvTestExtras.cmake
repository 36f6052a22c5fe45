# The movie tests encode their fixtures with the cross-built Theora and Vorbis encoders.
target_link_libraries(HvTest${group} PRIVATE theoraenc vorbisenc vorbis ogg)
