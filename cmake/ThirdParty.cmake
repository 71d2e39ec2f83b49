#[[ Every third-party dependency, wrapped once in a target. Include directories
    are SYSTEM so that warnings in their headers stay out of ours. ]]
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# wxWidgets: FindwxWidgets has no imported target, so wrap wx-config's answers.
find_program(LX_WX_CONFIG NAMES wx-config REQUIRED)
function(lx_wx_target name libs gui)
  execute_process(COMMAND ${LX_WX_CONFIG} --cxxflags ${libs}
                  OUTPUT_VARIABLE cxxflags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${LX_WX_CONFIG} --libs ${libs}
                  OUTPUT_VARIABLE ldflags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(cxxflags UNIX_COMMAND "${cxxflags}")
  separate_arguments(ldflags UNIX_COMMAND "${ldflags}")
  set(incs "")
  set(defs "")
  set(opts "")
  foreach(f IN LISTS cxxflags)
    if(f MATCHES "^-I(.*)")
      list(APPEND incs ${CMAKE_MATCH_1})
    elseif(f MATCHES "^-D(.*)")
      list(APPEND defs ${CMAKE_MATCH_1})
    else()
      list(APPEND opts ${f})
    endif()
  endforeach()
  if(NOT gui)
    list(APPEND defs wxUSE_GUI=0)
  else()
    # GUI code also reaches wx_base (through LxPlatform): take its wxUSE_GUI=0 back.
    list(APPEND opts -UwxUSE_GUI)
  endif()
  list(REMOVE_DUPLICATES defs)
  add_library(${name} INTERFACE)
  target_include_directories(${name} SYSTEM INTERFACE ${incs})
  target_compile_definitions(${name} INTERFACE ${defs})
  target_compile_options(${name} INTERFACE ${opts})
  target_link_libraries(${name} INTERFACE ${ldflags})
endfunction()
lx_wx_target(wx_base "base" FALSE)
lx_wx_target(wx_core "core,base,aui,ribbon,html,propgrid,xml,adv" TRUE)

# OpenCV core and imgproc only: Debian's core packages ship no CMake config.
find_path(LX_OPENCV_INCLUDE opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
find_library(LX_OPENCV_CORE opencv_core REQUIRED)
find_library(LX_OPENCV_IMGPROC opencv_imgproc REQUIRED)
add_library(opencv_min INTERFACE)
target_include_directories(opencv_min SYSTEM INTERFACE ${LX_OPENCV_INCLUDE})
target_link_libraries(opencv_min INTERFACE ${LX_OPENCV_IMGPROC} ${LX_OPENCV_CORE})

pkg_check_modules(OPENJP2 REQUIRED IMPORTED_TARGET libopenjp2)
pkg_check_modules(TINYXML REQUIRED IMPORTED_TARGET tinyxml)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
# The X display beneath wx: window classes (the platform layer), reading windows
# (tests), and the window-test main, which opens the display through GDK before
# wx starts.
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
find_package(X11 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Boost REQUIRED)

# DCMTK's config package; its per-module targets only (DCMTK::DCMTK drags in TLS).
# Debian installs its headers under /usr/include, already a system folder.
find_package(DCMTK REQUIRED CONFIG)

if(VELMORA_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(VELMORA_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
