# Each library place of layers.txt is built as its own target, compiled against an include root
# that holds only the places that file lets it use (symbolic links into the source tree), so an
# include the layers forbid fails to compile. layers.txt is read here and nowhere else in the
# build: the targets cannot drift from it, and scripts/check-layers holds the declarations to it.
include_guard()

# The tree whose layers are built: this project's, or the one a probe project names.
if(NOT DEFINED VOREL_TREE)
  set(VOREL_TREE ${PROJECT_SOURCE_DIR})
endif()

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VOREL_TREE}/layers.txt)
file(STRINGS ${VOREL_TREE}/layers.txt vorelLayerLines)
set(VOREL_LAYER_PLACES "")
foreach(line IN LISTS vorelLayerLines)
  string(REGEX REPLACE "#.*" "" line "${line}")
  string(STRIP "${line}" line)
  # The tests' extra places are not the library's: its targets are built without them.
  if(line STREQUAL "" OR line MATCHES "^[^:]* tests:")
    continue()
  endif()
  string(REGEX MATCH "^([^:]+):(.*)$" found "${line}")
  string(STRIP "${CMAKE_MATCH_1}" place)
  string(STRIP "${CMAKE_MATCH_2}" allowed)
  separate_arguments(allowed UNIX_COMMAND "${allowed}")
  list(APPEND VOREL_LAYER_PLACES ${place})
  set(VOREL_LAYER_ALLOWED_${place} ${allowed})
endforeach()

# Links `entry` (a folder or a file of the source tree) into `root`, unless a folder above it is
# linked already.
function(vorel_link_into_root root entry)
  set(prefix "")
  string(REPLACE "/" ";" parts "${entry}")
  foreach(part IN LISTS parts)
    string(APPEND prefix "/${part}")
    if(IS_SYMLINK ${root}${prefix})
      return()
    endif()
  endforeach()
  get_filename_component(parent ${root}/${entry} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${VOREL_TREE}/${entry} ${root}/${entry} SYMBOLIC)
endfunction()

# Sets `out` to the headers of the tree that the headers in `headers` include, directly or
# through each other (paths from the root), the given ones included.
function(vorel_included_headers out headers)
  set(seen "")
  set(pending ${headers})
  while(pending)
    list(POP_FRONT pending header)
    if(header IN_LIST seen OR NOT EXISTS ${VOREL_TREE}/${header})
      continue()
    endif()
    list(APPEND seen ${header})
    file(STRINGS ${VOREL_TREE}/${header} lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" included "${line}")
      list(APPEND pending ${included})
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# vorel_layer(TARGET PLACE): compiles TARGET's sources against PLACE's include root and records
# it for vorel_link_layers. The root holds the place's own folder and the places its line names,
# and, one by one, the headers that theirs include from elsewhere (as a dependency's public
# headers come with it): what a file may include is the line's, what compiles is the closure.
function(vorel_layer target place)
  if(NOT place IN_LIST VOREL_LAYER_PLACES)
    message(FATAL_ERROR "vorel_layer(${target}): ${place} has no line in layers.txt")
  endif()
  set(places ${place} ${VOREL_LAYER_ALLOWED_${place}})
  set(headers "")
  foreach(entry IN LISTS places)
    if(IS_DIRECTORY ${VOREL_TREE}/${entry})
      file(GLOB_RECURSE found RELATIVE ${VOREL_TREE} ${VOREL_TREE}/${entry}/*.h)
      list(APPEND headers ${found})
    else()
      list(APPEND headers ${entry})
    endif()
  endforeach()
  vorel_included_headers(headers "${headers}")
  set(entries ${places} ${headers})
  # A root is never rewritten in place: a changed list of places gets a new one.
  string(MD5 key "${entries}")
  string(REPLACE "/" "_" name "${place}")
  set(root ${PROJECT_BINARY_DIR}/include_roots/${name}-${key})
  if(NOT EXISTS ${root})
    file(REMOVE_RECURSE ${root}.partial)
    # Whole folders first, so that a file inside one needs no link of its own.
    list(SORT entries)
    foreach(entry IN LISTS entries)
      vorel_link_into_root(${root}.partial ${entry})
    endforeach()
    file(RENAME ${root}.partial ${root})
  endif()
  target_include_directories(${target} PRIVATE ${root})
  set_property(GLOBAL APPEND PROPERTY VOREL_LAYER_TARGETS "${place}=${target}")
endfunction()

# Links every layer target with the targets of the places it may use, once all are declared (a
# place may be built as more than one target when its files go into more than one shared object).
# The targets are object libraries, so these links carry build order and usage requirements only;
# the shared objects are assembled from their objects.
function(vorel_link_layers)
  get_property(declared GLOBAL PROPERTY VOREL_LAYER_TARGETS)
  foreach(entry IN LISTS declared)
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 place)
    list(GET pair 1 target)
    foreach(used IN LISTS VOREL_LAYER_ALLOWED_${place})
      foreach(candidate IN LISTS declared)
        string(REPLACE "=" ";" other "${candidate}")
        list(GET other 0 otherPlace)
        list(GET other 1 otherTarget)
        # A file allowed (platform/hardware.h) links the place that holds it.
        if(used STREQUAL otherPlace OR used MATCHES "^${otherPlace}/[^/]*$")
          target_link_libraries(${target} PRIVATE ${otherTarget})
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()

# vorel_add_layer(TARGET PLACE [HIDDEN]): an object library for (part of) PLACE. HIDDEN: objects
# of libVorelHAL.so, which exports only the HAL; built without unique symbols (GCC's
# STB_GNU_UNIQUE, for inline statics), which would keep the library loaded after dlclose.
function(vorel_add_layer target place)
  cmake_parse_arguments(PARSE_ARGV 2 layer "HIDDEN" "" "")
  add_library(${target} OBJECT)
  vorel_layer(${target} ${place})
  vorel_warnings(${target})
  if(layer_HIDDEN)
    set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden
      VISIBILITY_INLINES_HIDDEN ON)
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
  endif()
endfunction()
