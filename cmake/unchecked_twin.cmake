# kv_add_unchecked_twin(twin PROGRAM program)
#
# The runtimes of the address and thread checkers reserve far more address
# space than any memory limit leaves, so a program built with them cannot run
# under an address-space limit at all. In such a build (make test, make tsan)
# this makes `twin`, a copy of `program` without that checker (the
# undefined-behaviour checker stays), for the tests that run the program
# under a limit (setrlimit). The copy is compiled from the program's sources
# and from those of the static libraries of the project it links, directly
# or not. In any other build nothing is made: the tests run the program
# itself.
include_guard(GLOBAL)

# Appends the value of a target's property to a list, when it has one.
macro(_kv_append_property list target property)
  get_target_property(_kv_value ${target} ${property})
  if(_kv_value)
    list(APPEND ${list} ${_kv_value})
  endif()
endmacro()

# The static library targets of the project that `target` links, directly
# or not; the other libraries it links (such as Threads::Threads) in
# `out_other`.
function(_kv_linked_libraries target out_static out_other)
  set(static "")
  set(other "")
  set(queue "")
  _kv_append_property(queue ${target} LINK_LIBRARIES)
  while(queue)
    list(POP_FRONT queue lib)
    if(lib IN_LIST static OR lib IN_LIST other)
      continue()
    endif()
    set(ours FALSE)
    if(TARGET ${lib})
      get_target_property(type ${lib} TYPE)
      get_target_property(imported ${lib} IMPORTED)
      if(type STREQUAL "STATIC_LIBRARY" AND NOT imported)
        set(ours TRUE)
      endif()
    endif()
    if(NOT ours)
      list(APPEND other ${lib})
      continue()
    endif()
    list(APPEND static ${lib})
    _kv_append_property(queue ${lib} LINK_LIBRARIES)
  endwhile()
  set(${out_static} ${static} PARENT_SCOPE)
  set(${out_other} ${other} PARENT_SCOPE)
endfunction()

# The sources of a target as absolute paths.
function(_kv_absolute_sources target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(result "")
  foreach(source ${sources})
    if(NOT IS_ABSOLUTE ${source})
      set(source ${dir}/${source})
    endif()
    list(APPEND result ${source})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(kv_add_unchecked_twin twin)
  cmake_parse_arguments(T "" "PROGRAM" "" ${ARGN})
  if(KV_SANITIZE)
    set(unchecked -fno-sanitize=address)
  elseif(KV_TSAN)
    set(unchecked -fno-sanitize=thread)
  else()
    return()
  endif()
  _kv_linked_libraries(${T_PROGRAM} static other)
  _kv_absolute_sources(${T_PROGRAM} sources)
  set(includes "")
  set(definitions "")
  foreach(lib ${static})
    _kv_absolute_sources(${lib} lib_sources)
    list(APPEND sources ${lib_sources})
    _kv_append_property(includes ${lib} INCLUDE_DIRECTORIES)
    _kv_append_property(definitions ${lib} COMPILE_DEFINITIONS)
  endforeach()
  add_executable(${twin} ${sources})
  target_include_directories(${twin} PRIVATE ${includes})
  target_compile_definitions(${twin} PRIVATE ${definitions})
  target_compile_options(${twin} PRIVATE ${unchecked})
  target_link_options(${twin} PRIVATE ${unchecked})
  target_link_libraries(${twin} PRIVATE ${other})
endfunction()
