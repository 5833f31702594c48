# Run by CPack once the package's files are staged: moves the programs to /usr/games, where
# Debian keeps games whatever the tree's bin folder, strips them as Debian's dh_strip does
# (symbols, and the compiler's .comment and .note sections), and takes the store pictures from
# the title and match screen tools just built (offscreen, Mesa's software renderer), packed small.
include(${CPACK_PIPKINGS_TOOLS})
find_program(OPTIPNG optipng REQUIRED)
set(staged ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})

file(GLOB programs ${staged}/${CPACK_PIPKINGS_BINDIR}/*)
file(MAKE_DIRECTORY ${staged}/games)
foreach(program IN LISTS programs)
  get_filename_component(name ${program} NAME)
  file(RENAME ${program} ${staged}/games/${name})
  execute_process(COMMAND ${CPACK_PIPKINGS_STRIP} --remove-section=.comment --remove-section=.note
                          ${staged}/games/${name}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "could not strip ${name}")
  endif()
endforeach()
file(GLOB left ${staged}/${CPACK_PIPKINGS_BINDIR}/*)
if(NOT left)
  file(REMOVE_RECURSE ${staged}/${CPACK_PIPKINGS_BINDIR})
endif()

set(shots ${CPACK_TOPLEVEL_DIRECTORY}/screenshots)
file(REMOVE_RECURSE ${shots})
foreach(tool ${PK_TITLE_SCREENS} ${PK_MATCH_SCREENS})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
            ${tool} ${shots} --size ${CPACK_PIPKINGS_SCREENSHOT_SIZE}
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE log)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${tool} failed (${status}):\n${log}")
  endif()
endforeach()

set(dest ${staged}/${CPACK_PIPKINGS_SCREENSHOT_DIR})
file(MAKE_DIRECTORY ${dest})
foreach(file IN LISTS CPACK_PIPKINGS_SCREENSHOTS)
  if(NOT EXISTS ${shots}/${file})
    message(FATAL_ERROR "the screen tools made no ${file}")
  endif()
  execute_process(COMMAND ${OPTIPNG} -quiet -clobber -strip all -o2 -out ${dest}/${file} ${shots}/${file}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "optipng could not pack ${file}")
  endif()
endforeach()
