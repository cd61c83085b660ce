# convertir: command line, bitmaps, PNG, JPEG, and the output file that appears only when
# complete. Readers, writers and the output file join converter_core, which jasper
# shares; the command line is a library of its own so that the tests can reach it.
target_sources(converter_core PRIVATE
    bmp.cpp
    jpeg_codec.cpp
    output_file.cpp
    pixel_rows.cpp
    png_codec.cpp
    simple_image.cpp)
find_package(PNG 1.6 REQUIRED)
target_link_libraries(converter_core PUBLIC qve_jpeg PNG::PNG)

add_library(convertir_cli STATIC
    bsd_getopt.cpp
    file_type.cpp
    messages.cpp
    settings.cpp)
target_include_directories(convertir_cli PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

add_executable(convertir convertir.cpp)
target_link_libraries(convertir PRIVATE convertir_cli converter_core)
install(TARGETS convertir RUNTIME DESTINATION bin/auxiliar)

add_executable(convertir_tests
    tests/bmp_test.cpp
    tests/bmpsuite_test.cpp
    tests/command_line_test.cpp
    tests/jpeg_test.cpp
    tests/messages_test.cpp
    tests/output_file_test.cpp
    tests/png_test.cpp
    tests/read_limits_test.cpp
    tests/settings_test.cpp
    tests/test_support.cpp)
target_link_libraries(convertir_tests PRIVATE convertir_cli converter_core GTest::gtest_main)
target_compile_definitions(convertir_tests PRIVATE
    CONVERTIR_PATH="$<TARGET_FILE:convertir>"
    FALLOS_ES="$<TARGET_FILE:fallos_es>"
    QVE_CORPUS_DIR="${QVE_CORPUS_DIR}")
add_dependencies(convertir_tests convertir fallos_es)
gtest_discover_tests(convertir_tests DISCOVERY_TIMEOUT 60)

if(QVE_FUZZ)
    # Coverage feedback from our own readers; libjpeg-turbo and libpng are prebuilt.
    target_compile_options(converter_core PRIVATE -fsanitize=fuzzer-no-link)
    foreach(harness fuzz_read_bmp fuzz_read_jpeg fuzz_read_png)
        add_executable(${harness} fuzz/${harness}.cpp)
        target_compile_options(${harness} PRIVATE -fsanitize=fuzzer)
        target_link_options(${harness} PRIVATE -fsanitize=fuzzer)
        target_link_libraries(${harness} PRIVATE converter_core)
    endforeach()
endif()
