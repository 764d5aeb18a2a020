# The link graph, as the build itself holds it, for the layer check
# (tests/structure/check_layer_includes.py): which file belongs to which
# target, and which targets each target links. Nothing is listed by hand: every
# target of every folder is found through the directories' own properties, at
# the end of the configure step.
#
# One fact a line:
#   target NAME TYPE       a target of the project
#   source NAME FILE       one of its files, by the name an include uses
#                          (from the source root, or from one of the target's
#                          include folders for a generated header)
#   link NAME ITEM         a library it links directly (a target of the
#                          project, or an imported one such as Qt6::Core)

# Every target defined in DIR and the folders below it, into OUT_VAR.
function(vorelan_targets_below dir out_var)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    vorelan_targets_below(${subdir} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out_var} ${targets} PARENT_SCOPE)
endfunction()

# FILE (a source of TARGET) by the name an include would give it: from the
# deepest of the target's own include folders that holds it (a generated
# header), else from the source root.
function(vorelan_include_name target file out_var)
  get_target_property(source_dir ${target} SOURCE_DIR)
  cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY ${source_dir} NORMALIZE)
  get_target_property(include_dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
  set(base "")
  foreach(dir IN LISTS include_dirs PROJECT_SOURCE_DIR)
    cmake_path(IS_PREFIX dir ${file} NORMALIZE below)
    string(LENGTH "${dir}" length)
    string(LENGTH "${base}" base_length)
    if(below AND length GREATER base_length)
      set(base ${dir})
    endif()
  endforeach()
  if(base)
    cmake_path(RELATIVE_PATH file BASE_DIRECTORY ${base})
  endif()
  set(${out_var} ${file} PARENT_SCOPE)
endfunction()

# Writes the graph of every target of the project to OUTPUT.
function(vorelan_write_link_graph output)
  vorelan_targets_below(${PROJECT_SOURCE_DIR} targets)
  set(text "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "UTILITY")
      continue()
    endif()
    string(APPEND text "target ${target} ${type}\n")
    get_target_property(sources ${target} SOURCES)
    foreach(file IN LISTS sources)
      if(file AND NOT file MATCHES "NOTFOUND$")
        vorelan_include_name(${target} ${file} name)
        string(APPEND text "source ${target} ${name}\n")
      endif()
    endforeach()
    # What the target itself links: an interface library only passes on.
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(links ${target} LINK_LIBRARIES)
    endif()
    foreach(item IN LISTS links)
      # Links added from another folder carry that folder's marker.
      if(item MATCHES "^::@" OR item MATCHES "NOTFOUND$")
        continue()
      endif()
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
      string(APPEND text "link ${target} ${item}\n")
    endforeach()
  endforeach()
  file(WRITE ${output} "${text}")
endfunction()
