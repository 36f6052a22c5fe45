# The LZ round trips read the fuzz corpus of the repository.
target_compile_definitions(HvTestFile PRIVATE HV_FUZZ_CORPUS="${HV_ROOT}/Tests/Fuzz/corpus")
