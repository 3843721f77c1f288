# Installs the build into PREFIX and checks what a desktop needs: the programs, the menu entry (as
# desktop-file-validate reads it), the icons, the manual pages (as man reads them).
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}" RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
foreach(file bin/brenvolada bin/tomidxml bin/brenvolada-steps bin/brenvolada-perform
             share/applications/brenvolada.desktop share/icons/hicolor/scalable/apps/brenvolada.svg
             share/icons/hicolor/16x16/apps/brenvolada.png share/icons/hicolor/256x256/apps/brenvolada.png
             share/man/man1/brenvolada.1.gz share/man/man1/tomidxml.1.gz share/man/man1/brenvolada-steps.1.gz
             share/man/man1/brenvolada-perform.1.gz share/metainfo/io.github.brenvolada.Brenvolada.metainfo.xml
             share/doc/brenvolada/copyright share/brenvolada/examples/ode-to-joy.mid
             share/doc/brenvolada/changelog.gz)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
find_program(VALIDATE desktop-file-validate)
if(VALIDATE)
  execute_process(COMMAND "${VALIDATE}" "${PREFIX}/share/applications/brenvolada.desktop" RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0 OR out MATCHES "error")
    message(FATAL_ERROR "desktop-file-validate: ${out}")
  endif()
else()
  message(STATUS "desktop-file-validate is not installed: the menu entry is not validated")
endif()
find_program(APPSTREAM appstreamcli)
if(APPSTREAM)
  execute_process(COMMAND "${APPSTREAM}" validate --no-net
                          "${PREFIX}/share/metainfo/io.github.brenvolada.Brenvolada.metainfo.xml"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "appstreamcli validate: ${out}")
  endif()
else()
  message(STATUS "appstreamcli is not installed: the AppStream metadata is not validated")
endif()
find_program(MAN man)
if(MAN)
  foreach(page brenvolada tomidxml brenvolada-steps brenvolada-perform)
    execute_process(COMMAND "${MAN}" -l "${PREFIX}/share/man/man1/${page}.1.gz" RESULT_VARIABLE status
                    OUTPUT_QUIET ERROR_VARIABLE out)
    if(NOT status EQUAL 0 OR NOT out STREQUAL "")
      message(FATAL_ERROR "man ${page}: ${out}")
    endif()
  endforeach()
endif()
execute_process(COMMAND "${PREFIX}/bin/brenvolada" --version OUTPUT_VARIABLE version RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT version MATCHES "^brenvolada ")
  message(FATAL_ERROR "the installed brenvolada --version said: ${version}")
endif()
message(STATUS "installed tree checked in ${PREFIX}")
