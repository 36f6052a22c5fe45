# The movie tests encode their fixtures with the cross-built Theora and Vorbis encoders.
target_link_libraries(HvTest${group} PRIVATE theoraenc vorbisenc vorbis ogg)
# The archived-movie tests pack their files with the file tests' archive writer.
target_sources(HvTest${group} PRIVATE ${HV_ROOT}/Source/Tools/HvShaderPack/HvArchiveWriter.cpp
                                      ${HV_ROOT}/Tests/File/HvArchiveWriter.cpp)
# Two or three movie programs playing through the platform's DirectShow at once
# on a busy machine let a stopped movie's seek lose to its brief replay's end
# (GraphPlatformMovie.ArgbImageOfAStoppedMovieShowsItsPosition): they run one at a time.
set_tests_properties(${group} PROPERTIES RESOURCE_LOCK HvPlatformMovies)
foreach(backend d3d9ex d3d9 soft)
    if(group IN_LIST HV_SUITES_${backend})
        set_tests_properties(${group}_${backend} PROPERTIES RESOURCE_LOCK HvPlatformMovies)
    endif()
endforeach()
# The player draws on the software renderer as well; the other movie cases need a device, so only the
# player's cases run again there.
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/Run/${group}_soft_player)
add_test(NAME ${group}_soft_player
         COMMAND HvTest${group} --gtest_color=no --backend=soft
                 --gtest_filter=GraphMovie.PlayingAFileOnTheScreen:GraphMovie.AButtonHeld*:GraphMovie.AQuitRequest*
         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/Run/${group}_soft_player)
set_tests_properties(${group}_soft_player PROPERTIES TIMEOUT ${HV_TEST_TIMEOUT} RESOURCE_GROUPS "slots:1"
                     RESOURCE_LOCK HvPlatformMovies)
