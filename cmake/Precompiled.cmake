#[[ Precompiled headers: the C++ library, wx, Boost, DCMTK and GoogleTest, which
    nearly every source includes, are compiled once per kind of target and
    reused by every target of that kind (PRECOMPILE_HEADERS_REUSE_FROM). Every
    target of the tree gets them at the end of the configuration, so a library
    or test program added later with lx_library or lx_add_tests needs nothing.

    A target's kind is what it compiles against, so that the precompiled header
    holds only what the target could include itself:
    - wx core where the target sees wx_core, else wx base only, compiled with
      wxUSE_GUI=0 like the headless libraries;
    - DCMTK only where the target links a DCMTK library itself: the data
      library, its tests and the test support. Code above the data library
      reaches DCMTK through LxDicomTag.h alone (scripts/check-includes.sh);
    - Boost where the target sees it;
    - GoogleTest only in test programs.
    GCC takes a precompiled header only when the macros defined on the command
    line and -fPIC/-fPIE are those it was made with: the header's own target
    defines nothing of its own (no <target>_EXPORTS), and libraries and programs
    have separate ones. A header it cannot use is compiled from text instead
    and -Winvalid-pch says so in the build log.

    A target may opt out with the property LX_NO_PCH, or set its own
    PRECOMPILE_HEADERS. ]]
option(VELMORA_PCH "Precompile the third-party headers" ON)

# The headers of each part: those that most sources of the part include,
# themselves or through wx and GoogleTest.
set(lx_pch_std
  <algorithm> <array> <atomic> <chrono> <cmath> <condition_variable> <cstddef> <cstdint> <cstdlib>
  <cstring> <cerrno> <filesystem> <functional> <iterator> <limits> <map> <memory> <mutex> <optional>
  <set> <string> <thread> <utility> <vector>)
set(lx_pch_boost <boost/intrusive_ptr.hpp>)
set(lx_pch_wx_base <wx/string.h> <wx/app.h> <wx/event.h> <wx/thread.h>)
set(lx_pch_wx_core
  <wx/window.h> <wx/frame.h> <wx/dialog.h> <wx/panel.h> <wx/listctrl.h> <wx/treectrl.h> <wx/textctrl.h>
  <wx/stattext.h> <wx/combobox.h> <wx/button.h> <wx/menu.h> <wx/image.h> <wx/bitmap.h> <wx/dc.h>
  <wx/dcclient.h> <wx/settings.h> <wx/evtloop.h> <wx/utils.h> <wx/wupdlock.h> <wx/timer.h>)
set(lx_pch_dcmtk
  <dcmtk/config/osconfig.h> <dcmtk/dcmdata/dcdeftag.h> <dcmtk/dcmdata/dcfilefo.h> <dcmtk/dcmdata/dcdatset.h>
  <dcmtk/dcmdata/dcitem.h> <dcmtk/dcmdata/dcxfer.h> <dcmtk/dcmdata/dcpixel.h> <dcmtk/dcmdata/dcpixseq.h>
  <dcmtk/dcmdata/dcpxitem.h>)
set(lx_pch_gtest <gtest/gtest.h>)

# <out>: the targets whose usage requirements <target> compiles with: what it
# links itself, and what those pass on through their interfaces.
function(lx_pch_compile_deps out target)
  get_target_property(queue ${target} LINK_LIBRARIES)
  if(NOT queue)
    set(queue "")
  endif()
  set(seen "")
  while(queue)
    list(POP_FRONT queue item)
    # Link-only entries, directory markers and conditions pass no compile flags.
    if(item MATCHES "^\\$<" OR item MATCHES "^::@" OR NOT TARGET "${item}")
      continue()
    endif()
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      set(item ${aliased})
    endif()
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(next ${item} INTERFACE_LINK_LIBRARIES)
    if(next)
      list(APPEND queue ${next})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# <kind>, <count>: the kind of precompiled header <target> can use ("" for
# none), named by its parts and code model (e.g. gui_gtest_pie), and how many
# C++ sources it has.
function(lx_pch_kind kind_out count_out target)
  set(${kind_out} "" PARENT_SCOPE)
  get_target_property(type ${target} TYPE)
  get_target_property(pic ${target} POSITION_INDEPENDENT_CODE)
  if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
    set(model pic)
  elseif(type STREQUAL "STATIC_LIBRARY")
    set(model plain)
    if(pic)
      set(model pic)
    endif()
  elseif(type STREQUAL "EXECUTABLE")
    set(model plain)
    if(pic)
      set(model pie)
    endif()
  else()
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
  list(LENGTH sources count)
  set(${count_out} ${count} PARENT_SCOPE)
  if(NOT sources)
    return()
  endif()

  lx_pch_compile_deps(deps ${target})
  get_target_property(direct ${target} LINK_LIBRARIES)
  set(parts "")
  if(wx_core IN_LIST deps)
    list(APPEND parts gui)
  elseif(wx_base IN_LIST deps)
    list(APPEND parts base)
  endif()
  if(Boost::headers IN_LIST deps)
    list(APPEND parts boost)
  endif()
  if(direct MATCHES "(^|;)DCMTK::")
    list(APPEND parts dcmtk)
  endif()
  if(type STREQUAL "EXECUTABLE" AND deps MATCHES "(^|;)GTest::")
    list(APPEND parts gtest)
  endif()
  if(NOT parts)
    return() # the C++ library alone is not worth a header of its own
  endif()
  list(APPEND parts ${model})
  list(JOIN parts _ kind)
  set(${kind_out} ${kind} PARENT_SCOPE)
endfunction()

# The target that makes the precompiled header of <kind>: an object library of
# one empty source, compiled with the same usage requirements as its users.
function(lx_pch_provider kind)
  set(provider lx_pch_${kind})
  if(TARGET ${provider})
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/lx_pch/${kind}.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// The object that carries the precompiled header ${kind}.\n")
  endif()
  add_library(${provider} OBJECT ${source})
  set(headers ${lx_pch_std})
  set(libs Threads::Threads)
  if(kind MATCHES "(^|_)gui_")
    list(APPEND headers ${lx_pch_wx_base} ${lx_pch_wx_core})
    list(APPEND libs wx_base wx_core)
  elseif(kind MATCHES "(^|_)base_")
    list(APPEND headers ${lx_pch_wx_base})
    list(APPEND libs wx_base)
  endif()
  if(kind MATCHES "(^|_)boost_")
    list(APPEND headers ${lx_pch_boost})
    list(APPEND libs Boost::headers)
  endif()
  if(kind MATCHES "(^|_)dcmtk_")
    list(APPEND headers ${lx_pch_dcmtk})
    list(APPEND libs DCMTK::dcmdata)
  endif()
  if(kind MATCHES "(^|_)gtest_")
    list(APPEND headers ${lx_pch_gtest})
    list(APPEND libs GTest::gtest)
  endif()
  target_link_libraries(${provider} PRIVATE ${libs})
  target_precompile_headers(${provider} PRIVATE ${headers})
  if(kind MATCHES "_pic$")
    set_target_properties(${provider} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  else()
    set_target_properties(${provider} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    if(kind MATCHES "_pie$")
      target_compile_options(${provider} PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
    endif()
  endif()
endfunction()

# <out>: every target defined in <dir> and the folders below it.
function(lx_pch_targets out dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    lx_pch_targets(more ${sub})
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# A kind of header that fewer sources use than this costs more to make than it saves.
set(lx_pch_min_sources 3)

function(lx_pch_apply)
  lx_pch_targets(targets ${PROJECT_SOURCE_DIR})
  set(users "")
  foreach(target IN LISTS targets)
    if(target MATCHES "^lx_pch_")
      continue()
    endif()
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    get_target_property(reuse ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(opt_out ${target} LX_NO_PCH)
    if(own OR reuse OR opt_out)
      continue()
    endif()
    lx_pch_kind(kind count ${target})
    if(kind)
      list(APPEND users ${target})
      set(kind_of_${target} ${kind})
      if(NOT DEFINED sources_of_${kind})
        set(sources_of_${kind} 0)
      endif()
      math(EXPR sources_of_${kind} "${sources_of_${kind}} + ${count}")
    endif()
  endforeach()
  foreach(target IN LISTS users)
    set(kind ${kind_of_${target}})
    if(sources_of_${kind} GREATER_EQUAL lx_pch_min_sources)
      lx_pch_provider(${kind})
      set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM lx_pch_${kind})
    endif()
  endforeach()
endfunction()

if(VELMORA_PCH)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # With -E (ccache's preprocessor mode) GCC names the header it would load
    # instead of dropping it, so ccache can hash it.
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fpch-preprocess>)
  endif()
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL lx_pch_apply)
endif()
