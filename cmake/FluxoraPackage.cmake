# What a host developer installs, by component: the shared library libfluxora.so.N with the C++
# and the C interface (biblioteca); the public headers, a CMake package (find_package(Fluxora)
# gives Fluxora::fluxora) and a pkg-config module `fluxora` (desenvolvimento); the tool
# bin/fluxora with its manual page and bash completion (ferramenta); the Python package
# `fluxora` (python). scripts/debs makes the Debian packages from these components.
# The fuzz build instruments the library for libFuzzer alone and makes none of these.
if(FLUXORA_FUZZ)
  return()
endif()

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The shared library: the whole static library plus the C interface. Only the public classes
# and the fluxora_* functions are exported (fluxora.map), so no host comes to depend on the
# engine layer or any other internal.
add_library(fluxora_shared SHARED ${PROJECT_SOURCE_DIR}/src/facade/fluxora_c.cpp
                                  ${PROJECT_SOURCE_DIR}/src/facade/conciliacao_c.cpp)
add_library(Fluxora::fluxora ALIAS fluxora_shared)
target_include_directories(fluxora_shared PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
                           $<BUILD_INTERFACE:${FLUXORA_GENERATED_INCLUDE}>
                           $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_compile_features(fluxora_shared PUBLIC cxx_std_17)
target_link_libraries(fluxora_shared PRIVATE -Wl,--whole-archive fluxora_lib -Wl,--no-whole-archive)
target_link_options(fluxora_shared PRIVATE "LINKER:--version-script=${CMAKE_CURRENT_LIST_DIR}/fluxora.map")
# The C interface is the stable ABI: its compile unit keeps full debug information, from which
# abi-dumper reads its functions' and types' layout (the Debian packages ship it stripped).
target_compile_options(fluxora_shared PRIVATE -g)
set_target_properties(fluxora_shared PROPERTIES
  OUTPUT_NAME fluxora EXPORT_NAME fluxora
  VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
  LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/fluxora.map)

install(TARGETS fluxora_shared EXPORT FluxoraTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT biblioteca
                NAMELINK_COMPONENT desenvolvimento)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/fluxora ${FLUXORA_GENERATED_INCLUDE}/fluxora
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT desenvolvimento FILES_MATCHING PATTERN "*.h")
install(TARGETS fluxora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ferramenta)

set(FLUXORA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Fluxora)
install(EXPORT FluxoraTargets NAMESPACE Fluxora:: DESTINATION ${FLUXORA_CMAKE_DIR}
        COMPONENT desenvolvimento)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/FluxoraConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/FluxoraConfig.cmake
                              INSTALL_DESTINATION ${FLUXORA_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/FluxoraConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/FluxoraConfig.cmake ${PROJECT_BINARY_DIR}/FluxoraConfigVersion.cmake
        DESTINATION ${FLUXORA_CMAKE_DIR} COMPONENT desenvolvimento)

# The pkg-config module finds the prefix from its own place, so an installed tree can move.
file(RELATIVE_PATH FLUXORA_PC_PARA_PREFIXO /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" FLUXORA_PC_PARA_PREFIXO "${FLUXORA_PC_PARA_PREFIXO}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/fluxora.pc.in ${PROJECT_BINARY_DIR}/fluxora.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/fluxora.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT desenvolvimento)

# The Python package, built for Debian's python3 (see python/CMakeLists.txt). A sanitizer build
# leaves it out: its module could not load into an interpreter without the sanitizers' runtime.
if(FLUXORA_SANITIZE)
  set(FLUXORA_PYTHON_PADRAO OFF)
else()
  set(FLUXORA_PYTHON_PADRAO ON)
endif()
option(FLUXORA_PYTHON "Build the Python package" ${FLUXORA_PYTHON_PADRAO})
if(FLUXORA_PYTHON)
  add_subdirectory(${PROJECT_SOURCE_DIR}/python ${PROJECT_BINARY_DIR}/python)
endif()

# The C interface's test, a program compiled as C, on a ledger it prepares with the tool.
if(FLUXORA_TESTS)
  add_executable(fluxora_capi_test ${PROJECT_SOURCE_DIR}/tests/capi/capi_test.c)
  set_target_properties(fluxora_capi_test PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON
                                                     C_EXTENSIONS OFF)
  target_link_libraries(fluxora_capi_test PRIVATE fluxora_shared)
  add_test(NAME CInterface.EveryOperationFromC
           COMMAND fluxora_capi_test $<TARGET_FILE:fluxora> ${PROJECT_BINARY_DIR}/capi)
  set_tests_properties(CInterface.EveryOperationFromC PROPERTIES TIMEOUT 300)
  # The suite also runs it as a C host of the reads on its random ledgers.
  target_compile_definitions(fluxora_tests PRIVATE
                             FLUXORA_CAPI_TEST="$<TARGET_FILE:fluxora_capi_test>")
  add_dependencies(fluxora_tests fluxora_capi_test)
  add_executable(fluxora_capi_conciliacao_test
                 ${PROJECT_SOURCE_DIR}/tests/capi/conciliacao_capi_test.c)
  set_target_properties(fluxora_capi_conciliacao_test PROPERTIES C_STANDARD 11
                        C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
  target_link_libraries(fluxora_capi_conciliacao_test PRIVATE fluxora_shared)
  add_test(NAME CInterface.ReconciliationFromC
           COMMAND fluxora_capi_conciliacao_test $<TARGET_FILE:fluxora> ${PROJECT_BINARY_DIR}/capi
                   ${PROJECT_SOURCE_DIR}/tests/conciliacao/extratos/marco-1252.ofx)
  set_tests_properties(CInterface.ReconciliationFromC PROPERTIES TIMEOUT 300)
endif()

# The tool's manual page and bash completion, made from the tool's own help each time the tool
# is built, so that they follow its commands and options. A sanitizer build, which is not
# installed, leaves them out.
if(NOT FLUXORA_SANITIZE)
  set(FLUXORA_MANUAL ${PROJECT_BINARY_DIR}/fluxora.1)
  set(FLUXORA_COMPLETION ${PROJECT_BINARY_DIR}/fluxora.bash-completion)
  set(FLUXORA_TOOL_HELP ${PROJECT_SOURCE_DIR}/packaging/tool_help.py)
  add_custom_command(
    OUTPUT ${FLUXORA_MANUAL} ${FLUXORA_COMPLETION}
    COMMAND ${FLUXORA_PYTHON3} ${FLUXORA_TOOL_HELP} man $<TARGET_FILE:fluxora> ${FLUXORA_MANUAL}
    COMMAND ${FLUXORA_PYTHON3} ${FLUXORA_TOOL_HELP} bash $<TARGET_FILE:fluxora> ${FLUXORA_COMPLETION}
    DEPENDS fluxora ${FLUXORA_TOOL_HELP} VERBATIM)
  add_custom_target(fluxora_ajuda ALL DEPENDS ${FLUXORA_MANUAL} ${FLUXORA_COMPLETION})
  install(FILES ${FLUXORA_MANUAL} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ferramenta)
  install(FILES ${FLUXORA_COMPLETION} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
          RENAME fluxora COMPONENT ferramenta)
endif()
