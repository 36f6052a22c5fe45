# The resource script names its image files relative to this folder.
target_include_directories(HvTestGraphMemory PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/GraphMemory)
