# Writes the manual page of a console tool from its usage text:
#
#   cmake -DHERRAMIENTA=path -DNOMBRE=convertir -DRESUMEN="..." -DVERSION=1.0.0
#         -DFECHA=2026-12-15 -DSALIDA=convertir.1 -P PaginaManual.cmake
#
# The tool runs with --help; what it prints on standard output is the page's
# description, line for line. A usage text that begins "NOMBRE: summary" gives
# the summary of the NAME section; else RESUMEN does. No usage text is an error.

execute_process(COMMAND ${HERRAMIENTA} --help
    OUTPUT_VARIABLE texto ERROR_VARIABLE errores RESULT_VARIABLE estado)
string(STRIP "${texto}" texto)
if(texto STREQUAL "")
    message(FATAL_ERROR "${NOMBRE} --help printed no usage text (status ${estado}): ${errores}")
endif()

string(REGEX MATCH "^[^\n]*" primera "${texto}")
if(primera MATCHES "^${NOMBRE}: (.+)$")
    set(RESUMEN "${CMAKE_MATCH_1}")
endif()

# roff: a backslash is \e, a minus \-, a line may not begin with . or ', and
# an empty line of the text is a .sp request.
function(roff entrada salida)
    string(REPLACE "\\" "\\e" t "${entrada}")
    string(REPLACE "-" "\\-" t "${t}")
    set(${salida} "${t}" PARENT_SCOPE)
endfunction()

string(REGEX REPLACE "[ \t\r]+\n" "\n" cuerpo "${texto}\n")
roff("${cuerpo}" cuerpo)
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" cuerpo "${cuerpo}")
string(REPLACE "\n\n" "\n.sp\n" cuerpo "${cuerpo}")
string(REPLACE "\n\n" "\n.sp\n" cuerpo "${cuerpo}")

string(TOUPPER "${NOMBRE}" titulo)
roff("${NOMBRE}" nombre)
roff("${RESUMEN}" resumen)
file(WRITE "${SALIDA}"
".TH ${titulo} 1 \"${FECHA}\" \"Ridaver QVE ${VERSION}\" \"Ridaver QVE\"
.SH NAME
${nombre} \\- ${resumen}
.SH DESCRIPTION
Lo que sigue es el texto de uso de la herramienta
(\\fB${nombre} \\-\\-help\\fR).
.PP
.nf
${cuerpo}.fi
.SH \"SEE ALSO\"
.BR trabajo\\-qve (1)
")
