# The installed Harvo package: the imported target Harvo::Harvo carries the
# include folder, the static library, the dependency libraries of the cache it
# was built with and the Windows libraries, and links its users with -static.
include(${CMAKE_CURRENT_LIST_DIR}/HarvoTargets.cmake)
