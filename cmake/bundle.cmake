# The portable bundle: one folder holding the program, the README and the
# licence notice of Dear ImGui, which is linked into the program statically.
# `cmake --install build --prefix DIR` lays it out in DIR; `cpack -G TGZ`
# (run in build/) packs the same folder as orva-<version>-linux-x86_64.tar.gz.
# The program keeps vault.bin beside itself, so everything sits at the top.

# Debian ships the notice with the package that holds libimgui.a.
find_file(ORVA_IMGUI_NOTICE copyright PATHS /usr/share/doc/libimgui-dev NO_DEFAULT_PATH)
if(NOT ORVA_IMGUI_NOTICE)
  message(FATAL_ERROR "Dear ImGui's licence notice is missing: /usr/share/doc/libimgui-dev/copyright "
                      "(package libimgui-dev)")
endif()

# Without a prefix of the user's own, an install goes to a folder of its own,
# not spread over /usr/local.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX /opt/orva CACHE PATH "Install folder" FORCE)
endif()

install(TARGETS orva RUNTIME DESTINATION .)
install(TARGETS orva-paste RUNTIME DESTINATION .)  # the paste helper, beside the window
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
install(FILES ${ORVA_IMGUI_NOTICE} DESTINATION . RENAME LICENSE-imgui.txt)

set(CPACK_PACKAGE_NAME orva)
set(CPACK_PACKAGE_VENDOR orva)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "A secret working configuration in a cryptographic safe")
set(CPACK_GENERATOR TGZ)
# The archive's name and the folder it unpacks into (the tests read it too).
set(ORVA_BUNDLE_NAME orva-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_PACKAGE_FILE_NAME ${ORVA_BUNDLE_NAME})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
