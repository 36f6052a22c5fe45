# The installed Harvo package: the imported target Harvo::Harvo carries the
# include folder, the static library, the dependency libraries installed with it
# (lib/Harvo, named from the prefix, so the prefix may move) and the Windows
# libraries, and links its users with -static and sections aligned to pages in
# the file.
include(${CMAKE_CURRENT_LIST_DIR}/HarvoTargets.cmake)
