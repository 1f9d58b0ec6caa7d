# The browser build, configured with emcmake (see scripts/web-build.sh).
# Targets:
#   gyrelle_web         the game as gyrelle.js + gyrelle.wasm, in the site folder
#   gyrelle_site        the whole static site: page, art, fonts, sounds, icons, service worker
#   gyrelle_web_tests   unit tests of the browser backend, run with node
#   gyrelle_headless    the headless harness under node, for replays

set(WEB_SITE_DIR ${CMAKE_BINARY_DIR}/site)
set(WEB_SHELL_DIR ${CMAKE_SOURCE_DIR}/src/backends/web/shell)
set(WEB_SCRIPTS ${CMAKE_SOURCE_DIR}/scripts)
set(WEB_ASSETS ${CMAKE_SOURCE_DIR}/assets)

# nlohmann-json is header-only: Debian's headers serve, but the rest of
# /usr/include must stay out of sight of the wasm compiler.
find_path(WEB_NLOHMANN_DIR nlohmann/json.hpp PATHS /usr/include /usr/local/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(WEB_INCLUDE_SHIM ${CMAKE_BINARY_DIR}/include-shim)
file(MAKE_DIRECTORY ${WEB_INCLUDE_SHIM})
file(CREATE_LINK ${WEB_NLOHMANN_DIR}/nlohmann ${WEB_INCLUDE_SHIM}/nlohmann SYMBOLIC)

# Exceptions are caught in a few places (malformed manifests, config), so
# the wasm build must support catching them: with WebAssembly's own
# exception handling, as JavaScript's would route every call that may
# unwind (most calls in a function holding a destructor) through a JS
# trampoline, which costs the frame's script time and the module's size.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)

# Floating-point <charconv>, missing from this libc++.
set(WEB_COMPAT_DIR ${CMAKE_SOURCE_DIR}/src/backends/web/compat)
add_compile_options("SHELL:-include ${WEB_COMPAT_DIR}/float_charconv.h")

# nlohmann-json under the name the shared libraries link.
add_library(web_nlohmann_json INTERFACE)
target_include_directories(web_nlohmann_json SYSTEM INTERFACE ${WEB_INCLUDE_SHIM})
add_library(nlohmann_json::nlohmann_json ALIAS web_nlohmann_json)

include(${CMAKE_CURRENT_LIST_DIR}/libraries.cmake)
target_sources(gyrelle_runtime PRIVATE ${WEB_COMPAT_DIR}/float_charconv.cpp)

# The backend: its plain C++ (unit-tested), and the js_ files, which talk to
# the page's JavaScript.
file(GLOB WEB_BACKEND_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/backends/web/*.cpp)
file(GLOB WEB_JS_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/backends/web/js_*.cpp)
list(REMOVE_ITEM WEB_BACKEND_SOURCES ${WEB_JS_SOURCES})
add_library(gyrelle_web_core STATIC ${WEB_BACKEND_SOURCES})
target_link_libraries(gyrelle_web_core PUBLIC gyrelle_runtime)
add_library(gyrelle_web_js STATIC ${WEB_JS_SOURCES})
target_link_libraries(gyrelle_web_js PUBLIC gyrelle_web_core)

# The online services' client over the page's fetch().
add_library(gyrelle_web_client STATIC ${WEB_CLIENT_SOURCES})
target_link_libraries(gyrelle_web_client PUBLIC gyrelle_app)

# Size or speed, file by file. The frame's own code (the world and its
# collisions, the game's entities, drawing, the web backend; the autoplayer
# too, which the headless replays lean on) keeps the release build's -O3.
# The rest runs once or rarely: reading the manifests and config, the
# saves, the online client, the command line, the state dump the tests
# read. It is most of the module, much of it nlohmann-json inlined into
# each caller, and at -Oz it is half the size. emcc turns inlining off in
# any file whose command line names -Os or -Oz; on again, -Oz's own
# inliner, which only inlines what makes the code smaller, makes the
# module smaller still and spares the saves most of the slowdown.
set(GYRELLE_WEB_COLD_OPT "-Oz;-finline-functions" CACHE STRING "The optimisation of the code outside the frame")
set(WEB_HOT_SOURCES)
foreach(f world collision exact_math draw painter input random tween sprite_memo screen_mapping audio clock frame_pacer)
  list(APPEND WEB_HOT_SOURCES ${GYRELLE_SRC}/runtime/${f}.cpp)
endforeach()
file(GLOB WEB_HOT_GAME_SOURCES CONFIGURE_DEPENDS
  ${GYRELLE_SRC}/game/*.cpp ${GYRELLE_SRC}/fx/*.cpp ${GYRELLE_SRC}/ui/*.cpp ${GYRELLE_SRC}/screens/*.cpp)
list(APPEND WEB_HOT_SOURCES ${WEB_HOT_GAME_SOURCES} ${WEB_BACKEND_SOURCES} ${WEB_JS_SOURCES}
  ${GYRELLE_SRC}/app/frame_driver.cpp ${GYRELLE_SRC}/harness/autoplay.cpp ${GYRELLE_SRC}/harness/autoplay_pilot.cpp)
foreach(t gyrelle_runtime gyrelle_local_services gyrelle_replay gyrelle_game gyrelle_scenes gyrelle_harness gyrelle_app
          gyrelle_web_core gyrelle_web_js gyrelle_web_client)
  target_compile_options(${t} PRIVATE ${GYRELLE_WEB_COLD_OPT})
endforeach()
set_source_files_properties(${PAGE_PROGRAM_SOURCES} ${NODE_PROGRAM_SOURCES} PROPERTIES COMPILE_OPTIONS "${GYRELLE_WEB_COLD_OPT}")
set_source_files_properties(${WEB_HOT_SOURCES} PROPERTIES COMPILE_OPTIONS "-O3;-finline-functions")

# The manifests and release config live in the module's file system; the
# art, fonts and sounds are fetched by the page itself.
set(WEB_EMBEDDED sprites.json sounds.json fonts.json config.json)
set(WEB_EMBED_FLAGS)
set(WEB_EMBED_DEPENDS)
foreach(f ${WEB_EMBEDDED})
  list(APPEND WEB_EMBED_FLAGS "--embed-file=${WEB_ASSETS}/${f}@/assets/${f}")
  list(APPEND WEB_EMBED_DEPENDS ${WEB_ASSETS}/${f})
endforeach()

# The page's options are the desktop's command line, read the same way.
add_executable(gyrelle_web ${PAGE_PROGRAM_SOURCES})
target_link_libraries(gyrelle_web PRIVATE gyrelle_app gyrelle_web_client gyrelle_web_js)
set_target_properties(gyrelle_web PROPERTIES
  OUTPUT_NAME gyrelle
  SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${WEB_SITE_DIR}
  LINK_DEPENDS "${WEB_EMBED_DEPENDS}")
# Speed at -O2: a phone's main thread runs the game's frame. Beside -Oz, in
# one run: 5.9 against 6.2 ms a frame in play, 30 against 55 with the CPU
# throttled 6x, for 58 KB more as served (0.66 MB the whole first visit).
# emmalloc is the small allocator; the game allocates little and rarely.
set(GYRELLE_WEB_OPT -O2 CACHE STRING "The module's optimisation level at link and in wasm-opt")
target_link_options(gyrelle_web PRIVATE
  ${GYRELLE_WEB_OPT} -sMALLOC=emmalloc
  -sMODULARIZE=1 -sEXPORT_NAME=createGyrelle -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432
  -sEXPORTED_RUNTIME_METHODS=FS,UTF8ToString,ccall,addRunDependency,removeRunDependency
  ${WEB_EMBED_FLAGS})

# Binaryen's passes once more over the linked module, to a fixed point.
find_program(WEB_WASM_OPT wasm-opt REQUIRED)
add_custom_command(TARGET gyrelle_web POST_BUILD
  COMMAND ${WEB_WASM_OPT} ${GYRELLE_WEB_OPT} --converge --enable-exception-handling ${WEB_SITE_DIR}/gyrelle.wasm -o ${WEB_SITE_DIR}/gyrelle.wasm
  COMMAND ${WEB_SCRIPTS}/web-minify.sh ${WEB_SITE_DIR}/gyrelle.js
  COMMENT "Optimising the module" VERBATIM)

# The headless game under node: the desktop's command line and harness over
# the page's own compiled game, so the kept recordings can be replayed in
# the browser's arithmetic (scripts/web-test.sh).
add_executable(gyrelle_headless EXCLUDE_FROM_ALL ${NODE_PROGRAM_SOURCES})
target_link_libraries(gyrelle_headless PRIVATE gyrelle_app)
# The host's own files (assets, replays, temporary data folders) as they are;
# the wasm inlined, so node loads it the same way in every version.
target_link_options(gyrelle_headless PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 -sSINGLE_FILE=1)

# --- The site around it ------------------------------------------------------

file(GLOB WEB_SHELL_FILES CONFIGURE_DEPENDS ${WEB_SHELL_DIR}/*.html ${WEB_SHELL_DIR}/*.webmanifest ${WEB_SHELL_DIR}/js/*.js)
file(GLOB WEB_SHELL_JS RELATIVE ${WEB_SHELL_DIR} CONFIGURE_DEPENDS ${WEB_SHELL_DIR}/js/*.js)
list(TRANSFORM WEB_SHELL_JS PREPEND ${WEB_SITE_DIR}/ OUTPUT_VARIABLE WEB_SHELL_JS_IN_SITE)
file(GLOB WEB_SPRITES CONFIGURE_DEPENDS ${WEB_ASSETS}/sprites/*.svg)
file(GLOB WEB_SOUNDS CONFIGURE_DEPENDS ${WEB_ASSETS}/sounds/*.wav)
file(GLOB WEB_FONTS CONFIGURE_DEPENDS ${WEB_ASSETS}/fonts/*.ttf)
file(GLOB WEB_LICENCES CONFIGURE_DEPENDS ${WEB_ASSETS}/fonts/*.txt)

# Each sound twice: Ogg Vorbis, and MP3 for browsers without Vorbis.
set(WEB_OGGS)
foreach(wav ${WEB_SOUNDS})
  get_filename_component(stem ${wav} NAME_WE)
  set(ogg ${WEB_SITE_DIR}/sounds/${stem}.ogg)
  set(mp3 ${WEB_SITE_DIR}/sounds/${stem}.mp3)
  add_custom_command(OUTPUT ${ogg} ${mp3}
    COMMAND ${WEB_SCRIPTS}/web-sound.sh ${wav} ${ogg} ${mp3}
    DEPENDS ${wav} ${WEB_SCRIPTS}/web-sound.sh
    COMMENT "Compressing ${stem} for the web" VERBATIM)
  list(APPEND WEB_OGGS ${ogg} ${mp3})
endforeach()

add_custom_command(OUTPUT ${WEB_SITE_DIR}/fonts/fonts.json
  COMMAND ${WEB_SCRIPTS}/web-fonts.sh ${WEB_ASSETS} ${WEB_SITE_DIR}/fonts
  DEPENDS ${WEB_FONTS} ${WEB_ASSETS}/fonts.json ${WEB_SCRIPTS}/web-fonts.sh
  COMMENT "Subsetting the fonts for the web" VERBATIM)

add_custom_command(OUTPUT ${WEB_SITE_DIR}/art.json
  COMMAND ${WEB_SCRIPTS}/web-art.sh ${WEB_ASSETS} ${WEB_SITE_DIR}/art.json
  DEPENDS ${WEB_SPRITES} ${WEB_ASSETS}/sprites.json ${WEB_SCRIPTS}/web-art.sh
  COMMENT "Bundling the sprites for the web" VERBATIM)

add_custom_command(OUTPUT ${WEB_SITE_DIR}/icons/icon-512.png
  COMMAND ${WEB_SCRIPTS}/web-icons.sh ${WEB_SHELL_DIR}/icon.svg ${WEB_SITE_DIR}/icons
  DEPENDS ${WEB_SHELL_DIR}/icon.svg ${WEB_SCRIPTS}/web-icons.sh
  COMMENT "Rendering the app icons" VERBATIM)

# The scripts' folder afresh: a module no longer in the source would stay
# in the service worker's list, and in every offline copy.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/shell.stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${WEB_SITE_DIR}/js
  COMMAND ${CMAKE_COMMAND} -E make_directory ${WEB_SITE_DIR}/js ${WEB_SITE_DIR}/licences
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${WEB_SHELL_DIR}/js ${WEB_SITE_DIR}/js
  COMMAND ${WEB_SCRIPTS}/web-minify.sh ${WEB_SHELL_JS_IN_SITE}
  COMMAND ${CMAKE_COMMAND} -E copy ${WEB_SHELL_DIR}/index.html ${WEB_SHELL_DIR}/manifest.webmanifest ${WEB_SITE_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${WEB_LICENCES} ${WEB_SITE_DIR}/licences
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/shell.stamp
  DEPENDS ${WEB_SHELL_FILES} ${WEB_LICENCES} ${WEB_SCRIPTS}/web-minify.sh
  COMMENT "Copying the page" VERBATIM)

# Last: the service worker lists every file of the site with a version made
# from their contents, so a new build replaces the offline copy.
add_custom_command(OUTPUT ${WEB_SITE_DIR}/sw.js
  COMMAND ${WEB_SCRIPTS}/web-precache.sh ${WEB_SHELL_DIR}/sw.js ${WEB_SITE_DIR}
  DEPENDS gyrelle_web ${WEB_SHELL_DIR}/sw.js ${WEB_SCRIPTS}/web-precache.sh
    ${WEB_OGGS} ${WEB_SITE_DIR}/fonts/fonts.json ${WEB_SITE_DIR}/art.json ${WEB_SITE_DIR}/icons/icon-512.png
    ${CMAKE_BINARY_DIR}/shell.stamp
  COMMENT "Writing the service worker" VERBATIM)

# Then the compressed copies of everything, the worker included.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/compressed.stamp
  COMMAND ${WEB_SCRIPTS}/web-compress.sh ${WEB_SITE_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/compressed.stamp
  DEPENDS ${WEB_SITE_DIR}/sw.js ${WEB_SCRIPTS}/web-compress.sh
  COMMENT "Compressing the site ahead" VERBATIM)

add_custom_target(gyrelle_site ALL DEPENDS ${CMAKE_BINARY_DIR}/compressed.stamp)

# --- Unit tests of the backend, run under node ------------------------------

option(GYRELLE_WEB_TESTS "Build the browser backend's unit tests" ON)
file(GLOB WEB_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/web/unit/*.cpp)
if(GYRELLE_WEB_TESTS AND WEB_TEST_SOURCES AND EXISTS /usr/src/googletest/googletest/CMakeLists.txt)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  add_executable(gyrelle_web_tests ${WEB_TEST_SOURCES})
  target_link_libraries(gyrelle_web_tests PRIVATE gyrelle_web_core gtest gtest_main)
  # One file, the wasm inlined: node loads it the same way in every version.
  target_link_options(gyrelle_web_tests PRIVATE -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 -sSINGLE_FILE=1)
endif()
