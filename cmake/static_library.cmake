# orva_static_library(TARGET MODULE): an imported target for the static archive
# of a pkg-config module (lib<name>.a of its first library), with the other
# libraries its --static flags name. A library linked in this way is part of
# the program, so the bundle needs no copy of it and no system to provide it.
function(orva_static_library target module)
  pkg_check_modules(${target}_PC REQUIRED ${module})
  list(GET ${target}_PC_LIBRARIES 0 name)
  find_library(${target}_ARCHIVE NAMES lib${name}.a HINTS ${${target}_PC_LIBRARY_DIRS} REQUIRED)
  set(others ${${target}_PC_STATIC_LIBRARIES})
  list(REMOVE_ITEM others ${name})
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION ${${target}_ARCHIVE}
    INTERFACE_INCLUDE_DIRECTORIES "${${target}_PC_INCLUDE_DIRS}"
    INTERFACE_LINK_LIBRARIES "${others}")
endfunction()
