# Libraries of the web build, as the targets the native build gets from its packages. They were
# built for emscripten by scripts/web-build and installed into CUPFUL_WEB_PREFIX; the header-only
# libraries (GLM, nlohmann-json, stb) are the machine's own, seen through a folder of links so that
# no other system header reaches the web compiler.

if(NOT CUPFUL_WEB_PREFIX)
  message(FATAL_ERROR "CUPFUL_WEB_PREFIX must name the folder scripts/web-build installed the libraries into")
endif()
set(_p ${CUPFUL_WEB_PREFIX})
set(_hdr ${CMAKE_BINARY_DIR}/header-only)
file(MAKE_DIRECTORY ${_hdr})
foreach(h glm nlohmann stb)
  if(NOT EXISTS ${_hdr}/${h})
    file(CREATE_LINK /usr/include/${h} ${_hdr}/${h} SYMBOLIC)
  endif()
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${_hdr})

add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_include_directories(PkgConfig::SDL2 INTERFACE ${_p}/include/SDL2 ${_p}/include)
target_link_libraries(PkgConfig::SDL2 INTERFACE
  ${_p}/lib/libSDL2_ttf.a ${_p}/lib/libfreetype.a ${_p}/lib/libSDL2_mixer.a ${_p}/lib/libSDL2.a)

add_library(box2d::box2d INTERFACE IMPORTED)
target_include_directories(box2d::box2d INTERFACE ${_p}/include)
target_link_libraries(box2d::box2d INTERFACE ${_p}/lib/libbox2d.a)

add_library(SQLite::SQLite3 INTERFACE IMPORTED)
target_include_directories(SQLite::SQLite3 INTERFACE ${_p}/include)
target_link_libraries(SQLite::SQLite3 INTERFACE ${_p}/lib/libsqlite3.a)

# Every source is compiled with exceptions on (the game reports bad files by catching them) and
# with the standard library's experimental coroutines.
add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine)
include_directories(SYSTEM ${_hdr})
