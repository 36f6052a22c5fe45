# The game's scene and files come from the tests' support.
target_sources(HvBenchGame PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Support/HvTestGameScene.cpp)
