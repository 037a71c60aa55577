# Each folder lists its sources once; the trees pick what they can build.
#   qv_portable(files...)  plain C++ (standard library, zlib, nlohmann/json): every tree
#   qv_win(files...)       Win32 adapters: the Windows tree only
define_property(GLOBAL PROPERTY QV_PORTABLE_SOURCES BRIEF_DOCS "portable" FULL_DOCS "portable sources")
define_property(GLOBAL PROPERTY QV_WIN_SOURCES BRIEF_DOCS "win32" FULL_DOCS "win32 sources")
function(qv_portable)
  foreach(f ${ARGN})
    set_property(GLOBAL APPEND PROPERTY QV_PORTABLE_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${f})
  endforeach()
endfunction()
function(qv_win)
  foreach(f ${ARGN})
    set_property(GLOBAL APPEND PROPERTY QV_WIN_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${f})
  endforeach()
endfunction()
