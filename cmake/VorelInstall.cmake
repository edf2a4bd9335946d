# Installs the library as a system library: libVorelHAL.so with its SONAME, the two stand-ins it
# needs at run time, the public headers, halctl with its manual page and bash completion, a CMake
# package (find_package(VorelHAL) -> VorelHAL::VorelHAL) and a pkg-config file (vorelhal). Every
# installed binary finds its siblings through a RUNPATH relative to itself, so the prefix can move.
include_guard()
include(CMakePackageConfigHelpers)

# The SONAME's number follows the symbol version of the exports (VORELHAL_1 in hal/VorelHAL.map):
# it changes only when an export changes incompatibly, which the ABI baseline check catches.
# The stand-ins carry the same number, so that the runtime package holds only versioned names.
set(VORELHAL_SOVERSION 1)
set_target_properties(VorelHAL vorelce nav61csapi PROPERTIES
  SOVERSION ${VORELHAL_SOVERSION} VERSION ${PROJECT_VERSION})

# The binaries are built with their install RUNPATHs, valid in the build tree too, so that nothing
# is edited at install time: CMake's editor would pad the build tree's RUNPATH with empty entries,
# which the loader reads as the current folder. libvorelce needs none.
file(RELATIVE_PATH binToLib "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_LIBDIR}")
set_target_properties(VorelHAL vorelce nav61csapi PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
set_target_properties(VorelHAL nav61csapi PROPERTIES INSTALL_RPATH "$ORIGIN")
if(VOREL_TOOLS)
  set_target_properties(halctl PROPERTIES
    BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "$ORIGIN/${binToLib}")
endif()

install(TARGETS VorelHAL nav61csapi vorelce EXPORT VorelHALTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES hal/vorelhal.h platform/nav61csapi/nav61csapi.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vorelhal
  COMPONENT dev)
if(VOREL_TOOLS)
  install(TARGETS halctl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT halctl)
  install(FILES tools/halctl/halctl.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT halctl)
  # The bash completion, written by halctl itself from its command table (an offline command, so
  # no library is loaded for it).
  set(halctlCompletion ${PROJECT_BINARY_DIR}/halctl.bash-completion)
  add_custom_command(OUTPUT ${halctlCompletion}
    COMMAND halctl completion bash > ${halctlCompletion}
    DEPENDS halctl VERBATIM)
  add_custom_target(halctl_completion ALL DEPENDS ${halctlCompletion})
  install(FILES ${halctlCompletion} RENAME halctl
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT halctl)
endif()

set(packageDir ${CMAKE_INSTALL_LIBDIR}/cmake/VorelHAL)
install(EXPORT VorelHALTargets NAMESPACE VorelHAL:: DESTINATION ${packageDir}
  COMPONENT dev)
configure_package_config_file(cmake/VorelHALConfig.cmake.in
  ${PROJECT_BINARY_DIR}/VorelHALConfig.cmake INSTALL_DESTINATION ${packageDir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VorelHALConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VorelHALConfig.cmake
  ${PROJECT_BINARY_DIR}/VorelHALConfigVersion.cmake DESTINATION ${packageDir} COMPONENT dev)

# The pkg-config file finds the prefix from its own place, so it moves with the prefix too.
set(pkgconfigDir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH pcToPrefix "${CMAKE_INSTALL_PREFIX}/${pkgconfigDir}" "${CMAKE_INSTALL_PREFIX}")
string(REGEX REPLACE "/$" "" pcToPrefix "${pcToPrefix}")
configure_file(cmake/vorelhal.pc.in ${PROJECT_BINARY_DIR}/vorelhal.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vorelhal.pc DESTINATION ${pkgconfigDir} COMPONENT dev)
