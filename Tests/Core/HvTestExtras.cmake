# The heap usage map draws through the graphics state: its cases run on each back-end as well.
foreach(backend d3d9ex d3d9 soft)
    file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/Run/${group}_${backend})
    add_test(NAME ${group}_${backend} COMMAND HvTest${group} --gtest_color=no --backend=${backend}
             --gtest_filter=HeapMap.* WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/Run/${group}_${backend})
    set_tests_properties(${group}_${backend} PROPERTIES TIMEOUT ${HV_TEST_TIMEOUT} RESOURCE_GROUPS "slots:1")
endforeach()
