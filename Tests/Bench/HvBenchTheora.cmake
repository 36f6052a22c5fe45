include(${CMAKE_CURRENT_LIST_DIR}/HvTheoraFixtures.cmake)
