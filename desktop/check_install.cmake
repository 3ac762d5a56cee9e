# Installs a build into a scratch prefix and checks that the desktop finds the program, its entry, its
# icons, its MIME type and its metainfo there: cmake -DBUILD_DIR=... -DPREFIX=... -P check_install.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} OUTPUT_QUIET
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "install failed")
endif()
foreach(installed
        bin/tunedeck share/applications/tunedeck.desktop share/icons/hicolor/32x32/apps/tunedeck.png
        share/icons/hicolor/scalable/apps/tunedeck.svg share/mime/packages/tunedeck.xml
        share/metainfo/invalid.tunedeck.tunedeck.metainfo.xml)
  if(NOT EXISTS ${PREFIX}/${installed})
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
endforeach()
# The PNG header: signature, then the IHDR chunk with width and height.
file(READ ${PREFIX}/share/icons/hicolor/32x32/apps/tunedeck.png header HEX LIMIT 24)
if(NOT header MATCHES "^89504e470d0a1a0a0000000d494844520000002000000020$")
  message(FATAL_ERROR "the icon is not a 32 x 32 PNG: ${header}")
endif()
file(REMOVE_RECURSE ${PREFIX})
