# The scene is written with the test fixtures' model and motion writers.
target_sources(HvBenchModelMotion PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Support/HvTestModelFiles.cpp)
