# kv_imgui: Dear ImGui with its SDL2 and OpenGL3 backends and imgui_stdlib.
#
# The release packaged as libimgui-dev is rebuilt from Debian's source package
# with our own imconfig (32-bit ImWchar, 32-bit indices). The source is fetched
# by scripts/fetch_imgui.sh when it is missing; without it configure stops.
# On Windows the Win32 backend with a WGL context takes SDL2's place.
if(WIN32)
  set(_kv_imgui_platform_backend backends/imgui_impl_win32.cpp)
  set(_kv_imgui_system_libs opengl32 imm32 dwmapi gdi32)
else()
  find_package(SDL2 REQUIRED)
  set(_kv_imgui_platform_backend backends/imgui_impl_sdl.cpp)
  set(_kv_imgui_system_libs SDL2::SDL2 ${CMAKE_DL_LIBS})
endif()

# One copy of the source serves every build folder of this tree (.cache/ is not
# tracked); scripts/fetch_imgui.sh fetches it the first time.
set(KV_IMGUI_SOURCE_DIR "${PROJECT_SOURCE_DIR}/.cache/imgui" CACHE PATH "Dear ImGui source folder")
if(NOT EXISTS "${KV_IMGUI_SOURCE_DIR}/imgui.cpp")
  get_filename_component(_kv_imgui_parent "${KV_IMGUI_SOURCE_DIR}" DIRECTORY)
  message(STATUS "Fetching the Dear ImGui source into ${_kv_imgui_parent}")
  execute_process(
    COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/fetch_imgui.sh" "${_kv_imgui_parent}"
    RESULT_VARIABLE _kv_imgui_rc)
endif()
if(NOT EXISTS "${KV_IMGUI_SOURCE_DIR}/imgui.cpp")
  # The packaged libimgui.a is built with 16-bit ImWchar and without our
  # imconfig: names outside the BMP would turn into replacement glyphs.
  message(FATAL_ERROR "The Dear ImGui 1.86 source is missing from ${KV_IMGUI_SOURCE_DIR} and "
                      "could not be fetched (scripts/fetch_imgui.sh needs Debian's source archive)")
endif()

set(_s "${KV_IMGUI_SOURCE_DIR}")
add_library(kv_imgui STATIC
  ${_s}/imgui.cpp ${_s}/imgui_draw.cpp ${_s}/imgui_tables.cpp ${_s}/imgui_widgets.cpp
  ${_s}/misc/cpp/imgui_stdlib.cpp
  ${PROJECT_SOURCE_DIR}/cmake/imgui/kv_imgui_context.cpp
  ${_s}/${_kv_imgui_platform_backend} ${_s}/backends/imgui_impl_opengl3.cpp)
target_include_directories(kv_imgui SYSTEM PUBLIC
  ${_s} ${_s}/backends ${_s}/misc/cpp ${PROJECT_SOURCE_DIR}/cmake/imgui)
target_compile_definitions(kv_imgui PUBLIC IMGUI_USER_CONFIG="kv_imconfig.h")
# Third-party code: its warnings are not ours to fix, and its OpenGL loader
# walks a union of function pointers as an array, which UBSan flags; it
# still runs under AddressSanitizer.
target_compile_options(kv_imgui PRIVATE -w)
if(KV_SANITIZE)
  target_compile_options(kv_imgui PRIVATE -fno-sanitize=undefined)
endif()
target_link_libraries(kv_imgui PUBLIC ${_kv_imgui_system_libs})
