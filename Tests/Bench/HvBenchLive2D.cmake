# The Live2D benchmark writes its model with the test fixtures' moc writer and loads the stand-in core.
target_sources(HvBenchLive2D PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Support/HvTestLive2D.cpp)
target_include_directories(HvBenchLive2D PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Support ${HV_ROOT}/Source/Live2DStandIn)
add_dependencies(HvBenchLive2D HvLive2DStandIn)
