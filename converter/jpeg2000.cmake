# JPEG 2000 coding on OpenJPEG, the JP2 boxes and the colours they describe
# (LittleCMS 2 for ICC profiles), their tests, fuzz harness and the jasper stand-in.
pkg_check_modules(LCMS2 REQUIRED IMPORTED_TARGET lcms2>=2.9)
target_sources(converter_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/jpeg2000_steps.cpp
    ${CMAKE_CURRENT_LIST_DIR}/jpeg2000_codestream.cpp
    ${CMAKE_CURRENT_LIST_DIR}/jpeg2000_encode.cpp
    ${CMAKE_CURRENT_LIST_DIR}/jpeg2000_decode.cpp
    ${CMAKE_CURRENT_LIST_DIR}/jpeg2000_threads.cpp
    ${CMAKE_CURRENT_LIST_DIR}/jp2_boxes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/jp2_colour.cpp)
target_link_libraries(converter_core PUBLIC PkgConfig::OPENJPEG PkgConfig::LCMS2)

# The command the front end runs for its JPEG 2000 conversions.
add_executable(jasper ${CMAKE_CURRENT_LIST_DIR}/jasper.cpp)
target_link_libraries(jasper PRIVATE converter_core)
install(TARGETS jasper RUNTIME DESTINATION bin/auxiliar)

find_program(QVE_OPJ_DECOMPRESS opj_decompress)

add_executable(jpeg2000_tests
    ${CMAKE_CURRENT_LIST_DIR}/tests/jpeg2000_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/jpeg2000_steps_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/jp2_boxes_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/jp2_colour_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/jpeg2000_encode_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/jpeg2000_decode_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/jpeg2000_convertir_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/jasper_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/hostile_files_test.cpp)
target_link_libraries(jpeg2000_tests PRIVATE converter_core GTest::gtest_main)
target_compile_definitions(jpeg2000_tests PRIVATE
    QVE_CORPUS_DIR="${QVE_CORPUS_DIR}"
    QVE_OPJ_DECOMPRESS="${QVE_OPJ_DECOMPRESS}"
    CONVERTIR_PATH="$<TARGET_FILE:convertir>"
    JASPER_PATH="$<TARGET_FILE:jasper>"
    ANALIZA_PATH="$<TARGET_FILE:analiza>")
# analiza reads pictures through these readers: the tests of hostile files run it too.
add_dependencies(jpeg2000_tests convertir jasper analiza)
gtest_discover_tests(jpeg2000_tests DISCOVERY_TIMEOUT 60)

if(QVE_FUZZ)
    # Coverage feedback from our sources (OpenJPEG itself is not instrumented).
    set_source_files_properties(
        ${CMAKE_CURRENT_LIST_DIR}/jpeg2000_codestream.cpp
        ${CMAKE_CURRENT_LIST_DIR}/jpeg2000_encode.cpp
        ${CMAKE_CURRENT_LIST_DIR}/jpeg2000_decode.cpp
        ${CMAKE_CURRENT_LIST_DIR}/jp2_boxes.cpp
        ${CMAKE_CURRENT_LIST_DIR}/jp2_colour.cpp
        PROPERTIES COMPILE_OPTIONS -fsanitize=fuzzer-no-link)
    add_executable(jpeg2000_fuzz ${CMAKE_CURRENT_LIST_DIR}/fuzz/jpeg2000_fuzz.cpp)
    target_compile_options(jpeg2000_fuzz PRIVATE -fsanitize=fuzzer)
    target_link_options(jpeg2000_fuzz PRIVATE -fsanitize=fuzzer)
    target_link_libraries(jpeg2000_fuzz PRIVATE converter_core)
endif()
