# The bundle a user keeps: one folder, orva/, holding the programs, the
# libraries they carry in lib/, a user's README, a desktop entry with its
# installer, and the licence notice of every library linked in or carried.
#
# `cmake --install` lays out that folder in the install prefix, and
# `cpack -G TGZ` packs the same as orva-<version>-linux-<arch>.tar.gz. Only the
# archive's name carries the version: a new version unpacks over the old folder
# and the vault.bin beside the program stays.

# The programs of the bundle, side by side at the top of the folder.
set(ORVA_BUNDLE_PROGRAMS orva)  # its own paste helper too
set(ORVA_BUNDLE_FOLDER orva)

# Without a prefix of the user's own, the folder goes where the archive's
# README unpacks it, the home folder of the user who configured the build:
# Create writes vault.bin beside the program, so the folder must be the
# user's to write.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT AND DEFINED ENV{HOME})
  set(CMAKE_INSTALL_PREFIX $ENV{HOME} CACHE PATH "Install prefix (holds the orva folder)" FORCE)
endif()

# Never into the source tree (outside the build folder, where CPack stages
# the archive) nor over it: with the default prefix and a checkout cloned as
# ~/orva, the folder would be the checkout and its README would be replaced
# with the user's. Runs before anything is installed.
install(CODE "
  set(orva_folder \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${ORVA_BUNDLE_FOLDER}\")
  file(REAL_PATH \"\${orva_folder}\" orva_folder)
  file(REAL_PATH \"${PROJECT_SOURCE_DIR}\" orva_source)
  file(REAL_PATH \"${PROJECT_BINARY_DIR}\" orva_build)
  cmake_path(IS_PREFIX orva_source \"\${orva_folder}\" NORMALIZE orva_in_source)
  cmake_path(IS_PREFIX orva_folder \"\${orva_source}\" NORMALIZE orva_over_source)
  cmake_path(IS_PREFIX orva_build \"\${orva_folder}\" NORMALIZE orva_in_build)
  if((orva_in_source AND NOT orva_in_build) OR orva_over_source)
    message(FATAL_ERROR \"Not installing into \${orva_folder}: it is, or holds, the source tree \"
                        \"\${orva_source}. Give another prefix: cmake --install BUILD --prefix DIR \"
                        \"lays out DIR/${ORVA_BUNDLE_FOLDER}/.\")
  endif()
")

# Installed programs are stripped, as in the archive, unless asked otherwise.
# This runs before the programs are installed.
option(ORVA_INSTALL_STRIP "Strip the programs on install" ON)
if(ORVA_INSTALL_STRIP)
  install(CODE "set(CMAKE_INSTALL_DO_STRIP ON)")
endif()

foreach(program IN LISTS ORVA_BUNDLE_PROGRAMS)
  # A program finds what it carries in its own folder's lib/. A RUNPATH, not
  # an RPATH, so LD_LIBRARY_PATH still comes first. The build tree has no
  # lib/, so there the system's libraries serve.
  set_target_properties(${program} PROPERTIES INSTALL_RPATH "\$ORIGIN/lib"
                                              BUILD_WITH_INSTALL_RPATH ON)
  target_link_options(${program} PRIVATE -Wl,--enable-new-dtags)
endforeach()
install(TARGETS ${ORVA_BUNDLE_PROGRAMS} RUNTIME_DEPENDENCY_SET orva_carried RUNTIME DESTINATION ${ORVA_BUNDLE_FOLDER})

# Carried: GLFW, which Debian ships as a shared library only (libsodium and stb
# are linked in). Everything else the programs load is a desktop's baseline:
# glibc, libstdc++, libGL, Xlib and XCB, fontconfig and FreeType, and for the
# accessibility bus GLib, ATK and its AT-SPI bridge (wherever GTK runs).
#
# The GLFW carried is Debian 13's 3.4 wherever the build's own is older (the
# bundle is built on Debian 12, whose 3.3.8 has X11 alone): 3.4 runs the window
# as a Wayland client in a Wayland session and as an X11 one elsewhere. It asks
# glibc for 2.34 at most, needs nothing but libc and libm, and opens the X11,
# Wayland and GL libraries of the system at run time. Its API is 3.3's with
# additions, so the programs built against 3.3.8 run on it. The package comes
# from the Debian registry, checked against its archive hash.
set(ORVA_GLFW34_PACKAGE libglfw3_3.4-3_amd64.deb)
set(ORVA_GLFW34_URL http://deb.debian.org/debian/pool/main/g/glfw3/${ORVA_GLFW34_PACKAGE})
set(ORVA_GLFW34_SHA256 1e0e03e688f33f5e9b9114c7abe5a860fda498cb198cf0959fea9842cf30fec4)
if(ORVA_GLFW_VERSION VERSION_GREATER_EQUAL 3.4)
  # The build's own GLFW is 3.4: carried as the programs link it.
  install(RUNTIME_DEPENDENCY_SET orva_carried
    PRE_INCLUDE_REGEXES "^libglfw\\.so"
    PRE_EXCLUDE_REGEXES ".*"
    LIBRARY DESTINATION ${ORVA_BUNDLE_FOLDER}/lib)
  set(ORVA_CARRIED_GLFW_NOTICE_PACKAGE libglfw3)
else()
  if(NOT CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
    message(FATAL_ERROR "The bundle carries Debian 13's GLFW 3.4 for x86_64 only")
  endif()
  set(carried ${CMAKE_BINARY_DIR}/carried-glfw)
  file(DOWNLOAD ${ORVA_GLFW34_URL} ${carried}/${ORVA_GLFW34_PACKAGE}
       EXPECTED_HASH SHA256=${ORVA_GLFW34_SHA256} STATUS downloaded TIMEOUT 120)
  list(GET downloaded 0 download_status)
  if(NOT download_status EQUAL 0)
    message(FATAL_ERROR "The bundle's GLFW 3.4 could not be fetched from ${ORVA_GLFW34_URL}: "
                        "${downloaded}")
  endif()
  if(NOT EXISTS ${carried}/root/usr/lib/x86_64-linux-gnu/libglfw.so.3.4)
    execute_process(COMMAND dpkg-deb -x ${carried}/${ORVA_GLFW34_PACKAGE} ${carried}/root
                    RESULT_VARIABLE unpacked)
    if(NOT unpacked EQUAL 0)
      message(FATAL_ERROR "dpkg-deb could not unpack ${carried}/${ORVA_GLFW34_PACKAGE}")
    endif()
  endif()
  install(FILES ${carried}/root/usr/lib/x86_64-linux-gnu/libglfw.so.3.4
          DESTINATION ${ORVA_BUNDLE_FOLDER}/lib RENAME libglfw.so.3)
  install(FILES ${carried}/root/usr/share/doc/libglfw3/copyright
          DESTINATION ${ORVA_BUNDLE_FOLDER}/lib RENAME LICENSE-glfw.txt)
endif()

# orva_licence_notice(NAME PACKAGE FOLDER): the notice Debian ships with
# PACKAGE, installed as FOLDER/LICENSE-NAME.txt, beside the library.
function(orva_licence_notice name package folder)
  set(notice /usr/share/doc/${package}/copyright)
  if(NOT EXISTS ${notice})
    message(FATAL_ERROR "The licence notice of ${name} is missing: ${notice} (package ${package})")
  endif()
  install(FILES ${notice} DESTINATION ${ORVA_BUNDLE_FOLDER}/${folder} RENAME LICENSE-${name}.txt)
endfunction()
orva_licence_notice(imgui libimgui-dev .)  # linked into the programs
orva_licence_notice(libsodium libsodium-dev .)
orva_licence_notice(stb libstb-dev .)
if(ORVA_CARRIED_GLFW_NOTICE_PACKAGE)
  orva_licence_notice(glfw libglfw3 lib)  # carried as lib/libglfw.so.3
endif()

install(FILES ${PROJECT_SOURCE_DIR}/bundle/README.md ${PROJECT_SOURCE_DIR}/bundle/orva.desktop
        DESTINATION ${ORVA_BUNDLE_FOLDER})
install(PROGRAMS ${PROJECT_SOURCE_DIR}/bundle/install-desktop-entry
        DESTINATION ${ORVA_BUNDLE_FOLDER})

set(CPACK_PACKAGE_NAME orva)
set(CPACK_PACKAGE_VENDOR orva)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "A secret working configuration in a cryptographic safe")
set(CPACK_GENERATOR TGZ)
# The archive's name (the tests read it, and the folder's); the folder it holds
# is the one the install rules lay out.
set(ORVA_BUNDLE_ARCHIVE orva-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_PACKAGE_FILE_NAME ${ORVA_BUNDLE_ARCHIVE})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)
