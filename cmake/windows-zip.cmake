# The zip for Windows users: cvr30convert.exe, the README's Windows section as README-windows.txt
# and the example configuration, in one folder. Made by `cpack -G ZIP` in the build folder
# (scripts/package-windows does that).
file(READ ${PROJECT_SOURCE_DIR}/README.md readme)
string(FIND "${readme}" "\n## Windows\n" start)
if(start LESS 0)
    message(FATAL_ERROR "README.md has no section \"## Windows\"")
endif()
math(EXPR start "${start} + 1")
string(SUBSTRING "${readme}" ${start} -1 section)
string(FIND "${section}" "\n## " end)  # the next section of the same level
if(end GREATER 0)
    string(SUBSTRING "${section}" 0 ${end} section)
endif()
string(STRIP "${section}" section)
set(CVR30_WINDOWS_README ${PROJECT_BINARY_DIR}/README-windows.txt)
# Carriage return and line feed, so that every editor of Windows shows the lines.
string(REPLACE "\n" "\r\n" section "${section}\n")
file(WRITE ${CVR30_WINDOWS_README} "${section}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)

install(FILES ${CVR30_WINDOWS_README} ${PROJECT_SOURCE_DIR}/examples/cfgtxtfile DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME cvr30convert)
set(CPACK_PACKAGE_FILE_NAME cvr30convert-${PROJECT_VERSION}-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
