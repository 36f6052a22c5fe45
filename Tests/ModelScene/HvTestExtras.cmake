# The model scene tests build their models with the model tests' recipe loader.
target_sources(HvTest${group} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Model/HvModelTestSupport.cpp)
