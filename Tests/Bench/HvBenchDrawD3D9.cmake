# The library's and the plain loop's pictures are compared through the tests' read-back.
target_sources(HvBenchDrawD3D9 PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Support/HvTestReadBack.cpp)
target_include_directories(HvBenchDrawD3D9 PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Support)
