# What a host developer installs: the shared library libfluxora.so.N with the C++ and the C
# interface, the public headers, a CMake package (find_package(Fluxora) gives Fluxora::fluxora),
# a pkg-config module `fluxora`, the tool bin/fluxora and the Python package `fluxora`; and
# `cpack -G DEB` makes a Debian package of the library, headers and tool.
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
target_compile_definitions(fluxora_shared PRIVATE FLUXORA_VERSAO="${PROJECT_VERSION}")
target_include_directories(fluxora_shared PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
                           $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_compile_features(fluxora_shared PUBLIC cxx_std_17)
target_link_libraries(fluxora_shared PRIVATE -Wl,--whole-archive fluxora_lib -Wl,--no-whole-archive)
target_link_options(fluxora_shared PRIVATE "LINKER:--version-script=${CMAKE_CURRENT_LIST_DIR}/fluxora.map")
set_target_properties(fluxora_shared PROPERTIES
  OUTPUT_NAME fluxora EXPORT_NAME fluxora
  VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
  LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/fluxora.map)

install(TARGETS fluxora_shared EXPORT FluxoraTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT biblioteca
                NAMELINK_COMPONENT desenvolvimento)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/fluxora DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        COMPONENT desenvolvimento)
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

# The Debian package: library, headers, CMake and pkg-config files, and the tool (the Python
# package installs with cmake --install, under the prefix's site-packages).
set(CPACK_PACKAGE_NAME fluxora)
set(CPACK_PACKAGE_VENDOR Fluxora)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Fluxora ledger library: forecast entries with running balances, C++ and C interfaces, tool")
set(CPACK_PACKAGE_CONTACT "Equipe Fluxora <equipe@fluxora.example>" CACHE STRING
    "Maintainer of the Debian package")
set(CPACK_COMPONENTS_ALL biblioteca desenvolvimento ferramenta)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_GENERATOR DEB)
include(CPack)
