# The libraries the desktop build (CMakeLists.txt) and the browser build
# (cmake/web.cmake) share, each folder's sources named here and nowhere else:
#
#   gyrelle_app -> gyrelle_harness -> gyrelle_scenes -> gyrelle_game -> gyrelle_runtime
#            \                 \--> gyrelle_local_services ----------------^
#             \--> gyrelle_replay -------------------------------------------^
#
# Each build adds its backend, its online transport and its programs on top.
# Both must have made the target nlohmann_json::nlohmann_json first.

set(GYRELLE_SRC ${PROJECT_SOURCE_DIR}/src)

# The runtime: no backend, nothing of the game; the phone services'
# interfaces (runtime/phone/services.h) with a recording stand-in each, and
# how far an achievement is, which the online services answer too.
file(GLOB RUNTIME_SOURCES CONFIGURE_DEPENDS ${GYRELLE_SRC}/runtime/*.cpp)
set(PHONE_INTERFACE_SOURCES ${GYRELLE_SRC}/runtime/phone/services.cpp
  ${GYRELLE_SRC}/runtime/phone/achievement_progress.cpp)
add_library(gyrelle_runtime STATIC ${RUNTIME_SOURCES} ${PHONE_INTERFACE_SOURCES})
target_include_directories(gyrelle_runtime PUBLIC ${GYRELLE_SRC})
target_link_libraries(gyrelle_runtime PUBLIC nlohmann_json::nlohmann_json)

# The phone's services kept on this machine, beside their interfaces: game
# services, a banner stand-in and their screens, written in the fonts and
# kept in the file the game gives them.
file(GLOB LOCAL_SERVICES_SOURCES CONFIGURE_DEPENDS ${GYRELLE_SRC}/runtime/phone/*.cpp)
list(REMOVE_ITEM LOCAL_SERVICES_SOURCES ${PHONE_INTERFACE_SOURCES})
add_library(gyrelle_local_services STATIC ${LOCAL_SERVICES_SOURCES})
target_link_libraries(gyrelle_local_services PUBLIC gyrelle_runtime)

# Recorded sessions, written against the runtime only: the replay format and
# the input scripts, the saves' text, cutting a session into parts, the
# state's hash and the rules' digest, what a session posts and the clock an
# online one keeps. The game and the online services both read them.
file(GLOB REPLAY_SOURCES CONFIGURE_DEPENDS ${GYRELLE_SRC}/replay/*.cpp)
add_library(gyrelle_replay STATIC ${REPLAY_SOURCES})
target_link_libraries(gyrelle_replay PUBLIC gyrelle_runtime)
target_compile_definitions(gyrelle_replay PRIVATE GYRELLE_VERSION="${PROJECT_VERSION}")

# The game itself, written against the runtime only.
file(GLOB GAME_SOURCES CONFIGURE_DEPENDS
  ${GYRELLE_SRC}/core/*.cpp ${GYRELLE_SRC}/game/*.cpp ${GYRELLE_SRC}/screens/*.cpp
  ${GYRELLE_SRC}/ui/*.cpp ${GYRELLE_SRC}/fx/*.cpp ${GYRELLE_SRC}/services/*.cpp)
add_library(gyrelle_game STATIC ${GAME_SOURCES})
target_link_libraries(gyrelle_game PUBLIC gyrelle_runtime)

# The table of scenes, the one file that knows what starts each scene.
set(SCENES_SOURCES ${GYRELLE_SRC}/app/game_scenes.cpp)
add_library(gyrelle_scenes STATIC ${SCENES_SOURCES})
target_link_libraries(gyrelle_scenes PUBLIC gyrelle_game)

# The headless harness, the state dump and the autoplayer: what drives and
# reads the game from outside, for the tests and the command line.
file(GLOB HARNESS_SOURCES CONFIGURE_DEPENDS ${GYRELLE_SRC}/harness/*.cpp)
add_library(gyrelle_harness STATIC ${HARNESS_SOURCES})
target_link_libraries(gyrelle_harness PUBLIC gyrelle_scenes gyrelle_replay gyrelle_local_services)

# Each program's own files, which join their executable rather than the app:
# the desktop's main with its window and screenshot canvas (SDL), the page's
# entry points and the headless game under node.
set(DESKTOP_PROGRAM_SOURCES ${GYRELLE_SRC}/app/main.cpp ${GYRELLE_SRC}/app/desktop_frontends.cpp)
set(PAGE_PROGRAM_SOURCES ${GYRELLE_SRC}/app/web_main.cpp)
set(NODE_PROGRAM_SOURCES ${GYRELLE_SRC}/app/node_main.cpp)
# The online client's transports: libcurl on the desktop; the page's fetch()
# is in online/web/.
set(CURL_CLIENT_SOURCES ${GYRELLE_SRC}/app/online/http_client.cpp ${GYRELLE_SRC}/app/online/online_client.cpp)
file(GLOB WEB_CLIENT_SOURCES CONFIGURE_DEPENDS ${GYRELLE_SRC}/app/online/web/*.cpp)

# The app: the command line, the session's wiring and its frame driver, the
# phone services as the game has them, the overlays, and the online
# client's recording, outbox, account and saves handover. No backend.
file(GLOB APP_SOURCES CONFIGURE_DEPENDS ${GYRELLE_SRC}/app/*.cpp ${GYRELLE_SRC}/app/online/*.cpp)
list(REMOVE_ITEM APP_SOURCES ${SCENES_SOURCES} ${DESKTOP_PROGRAM_SOURCES} ${PAGE_PROGRAM_SOURCES}
  ${NODE_PROGRAM_SOURCES} ${CURL_CLIENT_SOURCES})
add_library(gyrelle_app STATIC ${APP_SOURCES})
target_link_libraries(gyrelle_app PUBLIC gyrelle_harness gyrelle_replay gyrelle_scenes gyrelle_local_services)
target_compile_definitions(gyrelle_app PRIVATE GYRELLE_VERSION="${PROJECT_VERSION}"
  GYRELLE_SOURCE_ASSETS="${PROJECT_SOURCE_DIR}/assets")
