# Run by cpack on its staging folder, after the install and before the package is made: lays the
# tree out as Debian's policy asks of a game. The programs move to /usr/games; the man pages and
# the changelog are compressed with gzip -9n (no name or time stamp, so that the package is
# reproducible).
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
file(GLOB staged_usr LIST_DIRECTORIES true ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr
     ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/usr)
foreach(usr IN LISTS staged_usr)
  if(IS_DIRECTORY ${usr}/bin)
    file(RENAME ${usr}/bin ${usr}/games)
  endif()
  # The score board's service starts the program where it now lies.
  file(GLOB units ${usr}/lib/systemd/system/*.service)
  foreach(unit IN LISTS units)
    file(READ ${unit} text)
    string(REPLACE "/usr/bin/" "/usr/games/" text "${text}")
    file(WRITE ${unit} "${text}")
  endforeach()
  file(GLOB_RECURSE documents ${usr}/share/man/*.6 ${usr}/share/doc/*/changelog)
  foreach(document IN LISTS documents)
    execute_process(COMMAND gzip -9nf ${document} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "gzip failed on ${document}")
    endif()
  endforeach()
endforeach()
