# Completes each package that CPack's DEB generator made (CPACK_POST_BUILD_SCRIPTS)
# with what the generator cannot write:
#
#   Installed-Size      of the files as packed (stripped), the way dpkg-gencontrol
#                       counts: each file and link in KiB rounded up, each
#                       folder 1 KiB;
#   Built-Using,        the Debian source package of the copy of libjpeg-turbo
#   Static-Built-Using  that the programs contain (CPACK_QVE_FUENTE_JPEG), when
#                       they contain one.
#
# The package is unpacked with dpkg-deb -R, its control file rewritten and the
# package built again over the old one, owned by root as before; its files and
# their md5sums are untouched.

function(qve_completar deb)
    set(arbol "${deb}.arbol")
    file(REMOVE_RECURSE "${arbol}")
    execute_process(COMMAND dpkg-deb -R "${deb}" "${arbol}" RESULT_VARIABLE estado ERROR_VARIABLE error)
    if(NOT estado EQUAL 0)
        message(FATAL_ERROR "dpkg-deb -R ${deb}: ${error}")
    endif()
    # Unpacked as another user than root, the modes went through the umask.
    execute_process(COMMAND chmod -R u+rwX,go+rX,go-w "${arbol}")

    file(GLOB_RECURSE entradas LIST_DIRECTORIES true "${arbol}/*")
    set(kib 0)
    foreach(entrada ${entradas})
        file(RELATIVE_PATH relativa "${arbol}" "${entrada}")
        if(relativa MATCHES "^DEBIAN(/|$)")
            continue()
        endif()
        if(IS_DIRECTORY "${entrada}" OR IS_SYMLINK "${entrada}")
            math(EXPR kib "${kib} + 1")
        else()
            file(SIZE "${entrada}" bytes)
            math(EXPR kib "${kib} + (${bytes} + 1023) / 1024")
        endif()
    endforeach()

    file(READ "${arbol}/DEBIAN/control" control)
    string(REGEX REPLACE "\nInstalled-Size: [0-9]+" "\nInstalled-Size: ${kib}" control "${control}")
    if(NOT CPACK_QVE_FUENTE_JPEG STREQUAL "")
        set(campos "Built-Using: ${CPACK_QVE_FUENTE_JPEG}\nStatic-Built-Using: ${CPACK_QVE_FUENTE_JPEG}\n")
        string(REGEX REPLACE "\n(Depends: [^\n]*\n)" "\n\\1${campos}" control "${control}")
        if(NOT control MATCHES "\nBuilt-Using: ")
            string(APPEND control "${campos}")
        endif()
    endif()
    file(WRITE "${arbol}/DEBIAN/control" "${control}")

    execute_process(COMMAND dpkg-deb --root-owner-group -Z${CPACK_DEBIAN_COMPRESSION_TYPE} --build "${arbol}" "${deb}"
        RESULT_VARIABLE estado OUTPUT_QUIET ERROR_VARIABLE error)
    if(NOT estado EQUAL 0)
        message(FATAL_ERROR "dpkg-deb --build ${deb}: ${error}")
    endif()
    file(REMOVE_RECURSE "${arbol}")
    message(STATUS "${deb}: Installed-Size ${kib} KiB; Built-Using \"${CPACK_QVE_FUENTE_JPEG}\"")
endfunction()

foreach(deb ${CPACK_PACKAGE_FILES})
    qve_completar("${deb}")
endforeach()
