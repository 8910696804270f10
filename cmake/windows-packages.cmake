# What Windows users get, made by cpack in the build folder (scripts/package-windows does that):
#
# - build-win/cvr30conv-VERSION-windows-x64.zip: the programs, README-windows.txt (the README's
#   Windows section), LICENSE.txt and the example configuration, in one folder;
# - build-win/cvr30conv-VERSION-win64-setup.exe: a 64-bit installer (NSIS) of the same files
#   into Program Files, with a Start-menu shortcut to the window that starts it in the user's
#   Documents folder, and an uninstaller that removes all of it.

# Carriage return and line feed, so that every editor of Windows shows the lines.
function(cvr30_windows_text file text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${file} "${text}")
endfunction()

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
cvr30_windows_text(${CVR30_WINDOWS_README} "${section}\n")
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
set(CVR30_WINDOWS_LICENSE ${PROJECT_BINARY_DIR}/LICENSE.txt)
cvr30_windows_text(${CVR30_WINDOWS_LICENSE} "${license}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md
                                                              ${PROJECT_SOURCE_DIR}/LICENSE)

install(FILES ${CVR30_WINDOWS_README} ${CVR30_WINDOWS_LICENSE}
              ${PROJECT_SOURCE_DIR}/examples/cfgtxtfile DESTINATION .)

set(CPACK_GENERATOR "ZIP;NSIS")
set(CPACK_PACKAGE_NAME cvr30conv)
set(CPACK_PACKAGE_VENDOR Corvindex)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "CVR30 to CVR50 configuration converter")
set(CPACK_PACKAGE_INSTALL_DIRECTORY cvr30conv)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY cvr30conv)
set(CPACK_MONOLITHIC_INSTALL ON)  # one set of files, no choice of components
# The file names differ by generator (cmake/windows-cpack-options.cmake.in).
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows-cpack-options.cmake.in
               ${PROJECT_BINARY_DIR}/CPackWindowsOptions.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackWindowsOptions.cmake)

# NSIS: the 64-bit stub (CPack's default is the 32-bit one, which would install into the 32-bit
# Program Files), Unicode, DPI-aware pages.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_PACKAGE_NAME cvr30conv)  # also the Start-menu folder
set(CPACK_NSIS_DISPLAY_NAME "cvr30conv ${PROJECT_VERSION}")
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/share/windows/cvr30conv.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/share/windows/cvr30conv.ico)
set(CPACK_RESOURCE_FILE_LICENSE ${CVR30_WINDOWS_LICENSE})
set(CPACK_NSIS_MODIFY_PATH OFF)
# NSIS commands for the variables below: cpack writes them into its configuration as they are,
# inside quotes, so their quotes and backslashes are escaped once for that.
function(cvr30_nsis_commands variable commands)
    string(REPLACE "\\" "\\\\" commands "${commands}")
    string(REPLACE "\"" "\\\"" commands "${commands}")
    set(${variable} "${commands}" PARENT_SCOPE)
endfunction()
if(TARGET cvr30conv)
    set(CPACK_NSIS_INSTALLED_ICON_NAME cvr30conv.exe)
    # The window writes its files into the folder it starts in: the user's own Documents
    # folder, never Program Files. The shortcut names it by the variable that the shell
    # expands when it starts the program, so that it is each user's own folder.
    cvr30_nsis_commands(CPACK_NSIS_CREATE_ICONS_EXTRA [=[
  StrCpy $OUTDIR "%USERPROFILE%\Documents"
  CreateShortCut "$SMPROGRAMS\$STARTMENU_FOLDER\cvr30conv.lnk" "$INSTDIR\cvr30conv.exe"
  SetOutPath "$INSTDIR"
]=])
    # The uninstaller runs these after it has removed the program's key, so the maker's key,
    # then empty, goes too.
    cvr30_nsis_commands(CPACK_NSIS_DELETE_ICONS_EXTRA [=[
  Delete "$SMPROGRAMS\$MUI_TEMP\cvr30conv.lnk"
  DeleteRegKey /ifempty SHCTX "Software\Corvindex"
]=])
endif()

include(CPack)
