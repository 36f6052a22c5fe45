# The plain C triangle loop the software 3D triangle is measured against is built for speed.
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/Bench/HvBenchTriangle3D.cpp PROPERTIES COMPILE_OPTIONS "-O3;-mavx2")
