# Debian packages of the install components (`cpack -G DEB` in the build folder): libvorelhal1,
# named after the library's SONAME, with the runtime libraries; libvorelhal-dev with the headers,
# the link names, the CMake package and the pkg-config file; halctl with the tool, its manual page
# and completion. Dependencies on system libraries come from the binaries (dpkg-shlibdeps).
include_guard()

set(CPACK_PACKAGE_NAME vorelhal)
set(CPACK_PACKAGE_VENDOR "VorelHAL developers")
set(CPACK_PACKAGE_CONTACT "VorelHAL developers <vorelhal@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Hardware abstraction layer of a handheld GPS navigator")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES OFF)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev)
if(VOREL_TOOLS)
  list(APPEND CPACK_COMPONENTS_ALL halctl)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# halctl's own libraries are in the runtime package's staging folder beside its own (dpkg-shlibdeps
# runs in each component's folder), and its dependency on that package is stated below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
  ../runtime${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR})

set(runtimePackage libvorelhal${VORELHAL_SOVERSION})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${runtimePackage})
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
  "libVorelHAL.so.1 with the HAL_ exports, and the stand-ins for the device's core services and\
 platform library it runs on.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libvorelhal-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${runtimePackage} (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_DEV_DESCRIPTION
  "Headers, link names, the CMake package VorelHAL and the pkg-config file vorelhal.")

set(CPACK_DEBIAN_HALCTL_PACKAGE_NAME halctl)
set(CPACK_DEBIAN_HALCTL_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_HALCTL_PACKAGE_DEPENDS ${runtimePackage})
set(CPACK_COMPONENT_HALCTL_DESCRIPTION
  "halctl: the device's state, GPS and codecs from the command line.")

include(CPack)
