# The mixed data set takes its text from the library's own sources, read
# through Wine's drive Z: (the host's root).
target_compile_definitions(HvBenchFile PRIVATE HV_BENCH_TEXT_DIR="Z:${HV_ROOT}/Source/Library/Main")
