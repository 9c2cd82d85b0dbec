# The reference documentation of the public headers (include/fluxora/ and the generated
# fluxora/version.h): `cmake --build BUILD --target doxygen` writes BUILD/doc/html/index.html.
# Any Doxygen warning fails the target. Without Debian's doxygen there is no target.
find_package(Doxygen)
if(NOT DOXYGEN_FOUND)
  return()
endif()
set(DOXYGEN_PROJECT_NAME Fluxora)
set(DOXYGEN_PROJECT_NUMBER ${PROJECT_VERSION})
set(DOXYGEN_PROJECT_BRIEF "Lançamentos previstos de caixa com os saldos acumulados: interfaces C++ e C")
set(DOXYGEN_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/doc)
set(DOXYGEN_STRIP_FROM_PATH ${PROJECT_SOURCE_DIR}/include ${FLUXORA_GENERATED_INCLUDE})
set(DOXYGEN_STRIP_FROM_INC_PATH ${PROJECT_SOURCE_DIR}/include ${FLUXORA_GENERATED_INCLUDE})
set(DOXYGEN_INPUT_FILTER "awk -f ${CMAKE_CURRENT_LIST_DIR}/doxygen-filter.awk")
# Every public name is listed, commented or not; the comments say what each one does.
set(DOXYGEN_EXTRACT_ALL YES)
set(DOXYGEN_QUIET YES)
set(DOXYGEN_WARN_AS_ERROR FAIL_ON_WARNINGS)
set(DOXYGEN_HAVE_DOT NO)
set(DOXYGEN_GENERATE_LATEX NO)
file(GLOB FLUXORA_PUBLIC_HEADERS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/include/fluxora/*.h)
doxygen_add_docs(doxygen ${FLUXORA_PUBLIC_HEADERS} ${FLUXORA_GENERATED_INCLUDE}/fluxora/version.h
                 COMMENT "Documentação de referência (doxygen): ${PROJECT_BINARY_DIR}/doc/html")
