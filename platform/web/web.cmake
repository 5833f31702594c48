# The browser build (emscripten; scripts/web.sh sets it up): the game as a page of its own,
# index.html with pipkings.js, .wasm and .data beside it, the manifest and the service worker.

set(PIPKINGS_TESTS OFF CACHE BOOL "" FORCE)
set(PIPKINGS_BENCHMARKS OFF CACHE BOOL "" FORCE)
set(PIPKINGS_WEB_DIR "${CMAKE_BINARY_DIR}/page" CACHE PATH "Where the page is put together")

# The game catches exceptions (a corrupt save, a failed shader): emscripten must keep them.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(PK_FC_MATCH fc-match REQUIRED)
find_program(PK_RSVG_CONVERT rsvg-convert REQUIRED)

# The font file fontconfig gives the desktop game for a pattern, so both show the same faces.
function(pk_font_file var pattern)
  execute_process(COMMAND ${PK_FC_MATCH} -f "%{file}" "${pattern}" OUTPUT_VARIABLE file
                  RESULT_VARIABLE rc)
  if(rc OR NOT EXISTS "${file}")
    message(FATAL_ERROR "no font for ${pattern}; install fonts-dejavu-core and fonts-ipafont-gothic")
  endif()
  file(REAL_PATH "${file}" file)
  set(${var} "${file}" PARENT_SCOPE)
endfunction()

# pk_web_page(target): links `target` as the page's script and puts the page together.
function(pk_web_page target)
  set(web ${PROJECT_SOURCE_DIR}/platform/web)
  set(page ${PIPKINGS_WEB_DIR})
  set(fonts ${CMAKE_BINARY_DIR}/web-fonts)

  # The game's texts are the string literals of its scene folders (tests and tools aside).
  file(GLOB_RECURSE texts CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/title/*.[ch]pp ${PROJECT_SOURCE_DIR}/match/*.[ch]pp
       ${PROJECT_SOURCE_DIR}/tutorial/*.[ch]pp ${PROJECT_SOURCE_DIR}/shell/*.[ch]pp
       ${PROJECT_SOURCE_DIR}/piece/*.[ch]pp)
  list(FILTER texts EXCLUDE REGEX "/(tests|screens)/")
  pk_font_file(latin_bold "DejaVu Sans:style=Bold")
  pk_font_file(latin "DejaVu Sans:style=Book")
  pk_font_file(japanese "IPAGothic:lang=ja")
  # The names page_host.cpp opens under /fonts.
  set(font_files ${fonts}/DejaVuSans-Bold.ttf ${fonts}/DejaVuSans.ttf ${fonts}/ipag.ttf)
  add_custom_command(
    OUTPUT ${font_files}
    COMMAND ${Python3_EXECUTABLE} ${web}/font_subset.py ${fonts}
            --font DejaVuSans-Bold.ttf=${latin_bold} --font DejaVuSans.ttf=${latin}
            --font ipag.ttf=${japanese} --sources ${texts}
    DEPENDS ${web}/font_subset.py ${texts}
    COMMENT "Fonts reduced to the characters of the game's texts"
    VERBATIM)
  add_custom_target(${target}-fonts DEPENDS ${font_files})
  add_dependencies(${target} ${target}-fonts)

  set_target_properties(${target} PROPERTIES
    SUFFIX ".js"
    RUNTIME_OUTPUT_DIRECTORY ${page}
    LINK_DEPENDS "${font_files}")
  target_link_options(${target} PRIVATE
    "SHELL:-s MIN_WEBGL_VERSION=2" "SHELL:-s MAX_WEBGL_VERSION=2"
    "SHELL:-s ALLOW_MEMORY_GROWTH=1"
    "SHELL:-s ENVIRONMENT=web"
    # SDL's audio and its event callbacks reach these from their JavaScript.
    "SHELL:-s DEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${web}/library_functions.txt"
    # The page's glue (web_page.cpp) passes strings in.
    "SHELL:-s EXPORTED_FUNCTIONS=['_main','_malloc','_free']"
    -lidbfs.js
    "SHELL:--preload-file ${fonts}/DejaVuSans-Bold.ttf@/fonts/DejaVuSans-Bold.ttf"
    "SHELL:--preload-file ${fonts}/DejaVuSans.ttf@/fonts/DejaVuSans.ttf"
    "SHELL:--preload-file ${fonts}/ipag.ttf@/fonts/ipag.ttf")

  # The page around the script: its HTML, manifest, icons and the service worker that keeps
  # all of it for offline play (named after every file's contents, so a new build replaces it).
  set(page_sources ${web}/index.html ${web}/manifest.webmanifest ${web}/sw.js
      ${PROJECT_SOURCE_DIR}/app/desktop/pipkings.svg)
  add_custom_command(
    OUTPUT ${page}/sw.js
    COMMAND ${Python3_EXECUTABLE} ${web}/make_page.py ${page} --source ${web}
            --icon ${PROJECT_SOURCE_DIR}/app/desktop/pipkings.svg --rsvg-convert ${PK_RSVG_CONVERT}
    DEPENDS ${target} ${web}/make_page.py ${page_sources}
    COMMENT "The page: index.html, manifest, icons, service worker"
    VERBATIM)
  add_custom_target(${target}-page ALL DEPENDS ${page}/sw.js)
endfunction()
