# The Live2D tests load the stand-in core DLLs from beside the program.
add_dependencies(HvTestLive2D HvLive2DStandIn HvLive2DStandInDecorated HvLive2DStandInNoPlainEntry
    HvLive2DStandInNoDecoratedEntry)
# The whole-file reader is tested on files inside archives the file tests' writer makes.
target_sources(HvTestLive2D PRIVATE ${HV_ROOT}/Source/Tools/HvShaderPack/HvArchiveWriter.cpp
    ${HV_ROOT}/Tests/File/HvArchiveWriter.cpp)
