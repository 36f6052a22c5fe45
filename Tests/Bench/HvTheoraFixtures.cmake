# The Theora benchmarks encode their movies with the movie tests' fixture.
target_sources(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Movie/HvTheoraTestMovie.cpp)
target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Movie)
target_link_libraries(${name} PRIVATE theoraenc vorbisenc vorbis ogg)
