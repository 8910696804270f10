# Installs the build into a fresh folder and checks that both programs, their manual pages, the
# converter's bash completion and examples, the desktop entry, the software-centre entry and the icons land in
# the usual places.
#   cmake -DBUILD_DIR=... -DPREFIX=... -P install_check.cmake
cmake_minimum_required(VERSION 3.24)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(paths bin/cvr30conv bin/cvr30convert share/applications/cvr30conv.desktop
          share/man/man1/cvr30convert.1.gz share/man/man1/cvr30conv.1.gz
          share/bash-completion/completions/cvr30convert
          share/doc/cvr30convert/examples/cfgtxtfile
          share/doc/cvr30convert/examples/cfgtxtfile-with-findings
          share/metainfo/org.example.cvr30conv.metainfo.xml
          share/icons/hicolor/scalable/apps/cvr30conv.svg)
foreach(size 16 32 48 64 128 256)
    list(APPEND paths share/icons/hicolor/${size}x${size}/apps/cvr30conv.png)
endforeach()
foreach(path ${paths})
    if(NOT EXISTS ${PREFIX}/${path})
        message(FATAL_ERROR "not installed: ${path}")
    endif()
endforeach()
file(STRINGS ${PREFIX}/share/applications/cvr30conv.desktop entry)
foreach(line "Type=Application" "Exec=cvr30conv" "Icon=cvr30conv" "Terminal=false")
    if(NOT line IN_LIST entry)
        message(FATAL_ERROR "the desktop entry lacks ${line}")
    endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
