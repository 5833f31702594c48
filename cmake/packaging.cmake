# What a desktop install carries besides the programs (man pages, changelog, copyright, store
# metadata), and the Debian package around it: `cpack -G DEB` in a Release tree, or
# scripts/package.sh, which also sets Debian's build flags.
include(GNUInstallDirs)

# The game's own pages (support, privacy): installed here, copied into the browser build, and
# opened from the source tree by a program run from its build tree.
set(PIPKINGS_PAGES_SOURCE ${PROJECT_SOURCE_DIR}/app/pages)
set(PIPKINGS_PAGES_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/pipkings/pages)

set(PIPKINGS_DEVELOPERS "Pipkings developers")
set(PIPKINGS_MAINTAINER "${PIPKINGS_DEVELOPERS} <maintainers@pipkings.example>")
# The store's name for the game: the maker's domain reversed, then the game.
set(PIPKINGS_APP_ID example.pipkings.pipkings)
# The store pictures: made from the game itself at package time, in the default window's shape.
# Each entry is "file|caption"; the files come from the title and match screen tools.
set(PIPKINGS_SCREENSHOT_SIZE 720x1280)
set(PIPKINGS_SCREENSHOTS
  "title.png|The title: play the computer or a friend, learn the rules, change the settings"
  "selection.png|A match: the chosen die lifts and the tiles it can reach light up"
  "vscpu.png|Ten computer levels, each opened by beating the one before"
  "tutorial_7_en.png|The tutorial plays every rule out on the board")
# Where each release's store pictures are published: the same names as in the package.
set(PIPKINGS_SCREENSHOT_URL "${PROJECT_HOMEPAGE_URL}screenshots/${PROJECT_VERSION}")

# The release date as a changelog writes it: 2026-12-23 -> "Wed, 23 Dec 2026 00:00:00 +0000".
function(pk_rfc2822_date iso out)
  if(NOT iso MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "release date '${iso}' is not YYYY-MM-DD")
  endif()
  set(year ${CMAKE_MATCH_1})
  set(month2 ${CMAKE_MATCH_2})
  set(day2 ${CMAKE_MATCH_3})
  string(REGEX REPLACE "^0" "" month "${month2}")
  string(REGEX REPLACE "^0" "" day "${day2}")
  math(EXPR m "${month} - 1")
  # Sakamoto's weekday rule (0 = Sunday).
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  list(GET offsets ${m} offset)
  set(y ${year})
  if(month LESS 3)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR w "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET weekdays ${w} weekday)
  list(GET months ${m} monthName)
  set(${out} "${weekday}, ${day2} ${monthName} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()
pk_rfc2822_date(${PIPKINGS_RELEASE_DATE} PIPKINGS_RELEASE_DATE_RFC2822)

find_program(PIPKINGS_GZIP gzip REQUIRED)

# pk_install_gzipped(TEMPLATE DESTINATION dir): the template with the version and the release
# date filled in, compressed as Debian wants it (best compression, no name or time stamp).
function(pk_install_gzipped template)
  cmake_parse_arguments(A "" "DESTINATION" "" ${ARGN})
  get_filename_component(name ${template} NAME)
  string(REGEX REPLACE "\\.in$" "" name ${name})
  set(text ${CMAKE_CURRENT_BINARY_DIR}/${name})
  configure_file(${template} ${text} @ONLY)
  add_custom_command(OUTPUT ${text}.gz
    COMMAND ${PIPKINGS_GZIP} -9nkf ${text}
    DEPENDS ${text}
    VERBATIM)
  add_custom_target(pk_gzip_${name} ALL DEPENDS ${text}.gz)
  install(FILES ${text}.gz DESTINATION ${A_DESTINATION})
endfunction()

# The store text: the Debian description and the metainfo's paragraphs from one file.
file(READ ${PROJECT_SOURCE_DIR}/app/desktop/description.txt PIPKINGS_LONG_DESCRIPTION)
string(STRIP "${PIPKINGS_LONG_DESCRIPTION}" PIPKINGS_LONG_DESCRIPTION)

# The metainfo's paragraphs (PIPKINGS_DESCRIPTION_XML) and screenshot entries
# (PIPKINGS_SCREENSHOTS_XML), and the screenshot files (PIPKINGS_SCREENSHOT_FILES).
function(pk_metainfo_parts)
  string(REPLACE "&" "&amp;" xml "${PIPKINGS_LONG_DESCRIPTION}")
  string(REPLACE "<" "&lt;" xml "${xml}")
  string(REPLACE ">" "&gt;" xml "${xml}")
  string(REPLACE "\n\n" "</p>\n    <p>" xml "${xml}")
  set(PIPKINGS_DESCRIPTION_XML "<p>${xml}</p>" PARENT_SCOPE)

  # The screenshot entries, the first one the default.
  string(REGEX MATCH "^([0-9]+)x([0-9]+)$" _ ${PIPKINGS_SCREENSHOT_SIZE})
  set(width ${CMAKE_MATCH_1})
  set(height ${CMAKE_MATCH_2})
  set(PIPKINGS_SCREENSHOTS_XML "")
  set(PIPKINGS_SCREENSHOT_FILES "")
  set(kind " type=\"default\"")
  foreach(entry IN LISTS PIPKINGS_SCREENSHOTS)
    string(REGEX MATCH "^([^|]+)\\|(.*)$" _ "${entry}")
    list(APPEND PIPKINGS_SCREENSHOT_FILES ${CMAKE_MATCH_1})
    string(APPEND PIPKINGS_SCREENSHOTS_XML
      "    <screenshot${kind}>\n"
      "      <caption>${CMAKE_MATCH_2}</caption>\n"
      "      <image type=\"source\" width=\"${width}\" height=\"${height}\">${PIPKINGS_SCREENSHOT_URL}/${CMAKE_MATCH_1}</image>\n"
      "    </screenshot>\n")
    set(kind "")
  endforeach()
  set(PIPKINGS_SCREENSHOTS_XML "${PIPKINGS_SCREENSHOTS_XML}" PARENT_SCOPE)
  set(PIPKINGS_SCREENSHOT_FILES "${PIPKINGS_SCREENSHOT_FILES}" PARENT_SCOPE)
endfunction()
pk_metainfo_parts()

# ---- The Debian package ----------------------------------------------------------------------

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "${PIPKINGS_DEVELOPERS}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "${PIPKINGS_LONG_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # pipkings_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PIPKINGS_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries as dpkg-shlibdeps reads them off the programs; what the game opens by name at run
# time it cannot see: the fonts fontconfig finds and the GL library libepoxy loads.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-ipafont-gothic, libgl1")

# Once staged, the programs move to /usr/games and are stripped, and the store pictures are
# taken from the programs just built (cmake/package_staged.cmake).
set(CPACK_PIPKINGS_STRIP ${CMAKE_STRIP})
set(CPACK_PIPKINGS_BINDIR ${CMAKE_INSTALL_BINDIR})
set(CPACK_PIPKINGS_SCREENSHOT_SIZE ${PIPKINGS_SCREENSHOT_SIZE})
set(CPACK_PIPKINGS_SCREENSHOT_DIR ${CMAKE_INSTALL_DOCDIR}/screenshots)
set(CPACK_PIPKINGS_SCREENSHOTS "")
set(CPACK_PIPKINGS_TOOLS ${PROJECT_BINARY_DIR}/package_tools.cmake)
if(PIPKINGS_SDL)
  set(CPACK_PIPKINGS_SCREENSHOTS ${PIPKINGS_SCREENSHOT_FILES})
  file(GENERATE OUTPUT ${CPACK_PIPKINGS_TOOLS} CONTENT
    "set(PK_TITLE_SCREENS \"$<TARGET_FILE:pipkings-title-screens>\")\nset(PK_MATCH_SCREENS \"$<TARGET_FILE:pipkings-match-screens>\")\n")
else()
  file(GENERATE OUTPUT ${CPACK_PIPKINGS_TOOLS} CONTENT "")
endif()
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_staged.cmake)

include(CPack)
