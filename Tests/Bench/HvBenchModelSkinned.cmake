# The plain loop's shaders are compiled at build time and carried in the program as an array.
set(archive ${CMAKE_CURRENT_BINARY_DIR}/HvBenchModelSkinnedShaders.bin)
set(image ${CMAKE_CURRENT_BINARY_DIR}/HvBenchModelSkinnedShaders.cpp)
add_custom_command(OUTPUT ${archive}
    COMMAND ${HV_SHADER_COMPILER} ${CMAKE_CURRENT_SOURCE_DIR}/Bench/HvBenchModelSkinned.txt ${archive}
    DEPENDS ${HV_SHADER_COMPILER} ${CMAKE_CURRENT_SOURCE_DIR}/Bench/HvBenchModelSkinned.txt
            ${CMAKE_CURRENT_SOURCE_DIR}/Bench/HvBenchModelSkinned.hlsl
    COMMENT "Compiling the skinned-model benchmark's shaders")
add_custom_command(OUTPUT ${image}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${archive} -DOUTPUT=${image} -DNAME=BenchShaderArchive
            -P ${HV_ROOT}/cmake/EmbedBinary.cmake
    DEPENDS ${archive} ${HV_ROOT}/cmake/EmbedBinary.cmake)
target_sources(HvBenchModelSkinned PRIVATE ${image})
