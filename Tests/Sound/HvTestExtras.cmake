# The ASIO tests register the test's driver DLL, built beside the test program.
add_library(HvTestFakeAsio SHARED ${CMAKE_CURRENT_SOURCE_DIR}/Support/FakeAsio/HvTestFakeAsio.cpp
                                  ${CMAKE_CURRENT_SOURCE_DIR}/Support/FakeAsio/HvTestFakeAsio.def)
target_include_directories(HvTestFakeAsio PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Support/FakeAsio
                                                  ${HV_ROOT}/Source/Library/Main/Windows)
set_target_properties(HvTestFakeAsio PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
target_link_libraries(HvTestFakeAsio PRIVATE uuid ole32)
add_dependencies(HvTest${group} HvTestFakeAsio)
target_include_directories(HvTest${group} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Support/FakeAsio)
# The misuse sweep shows movies on graphs: it encodes its movie with the movie tests' Theora writer.
target_sources(HvTest${group} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Movie/HvTheoraTestMovie.cpp)
target_link_libraries(HvTest${group} PRIVATE theoraenc)
# The ACM tests encode their GSM fixtures with the platform's codec.
target_link_libraries(HvTest${group} PRIVATE msacm32)
