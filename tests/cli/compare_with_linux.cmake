# Converts the same configuration files with the Linux build's cvr30convert and with
# cvr30convert.exe under the emulator, and expects the three output files of both, and what both
# print with -v, to be the same bytes. The files: the bundled example, and a generated
# phonebook of 500 entries whose values hold commas, quotes, bytes above 127, empty and
# overlong values and entries spread over several lines.
#
#   cmake -DLINUX_CONVERTER=... -DWINDOWS_CONVERTER=... -DEMULATOR=... -DEXAMPLE=...
#         -DWORK=... -P compare_with_linux.cmake
foreach(var LINUX_CONVERTER WINDOWS_CONVERTER EMULATOR EXAMPLE WORK)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# The generated phonebook, CR LF as the device writes it.
set(crlf "\r\n")
set(text "model=\"CV740\" fwversion=\"4.12.07\" nmodems=5${crlf}")
string(APPEND text "cmd=\"network\" nentries=1${crlf}hostname=\"corvfax01\"${crlf}@End=\"network\"${crlf}")
string(APPEND text "cmd=\"phonebook\" nentries=500${crlf}")
string(ASCII 195 169 eAcute)  # é in UTF-8, two bytes above 127
foreach(i RANGE 499)
    math(EXPR extension "1000 + ${i}")
    math(EXPR security "${i} % 2")
    math(EXPR kind "${i} % 9")
    set(name "Name ${i}, Jr.")
    set(email "user.${i}@example.com")
    set(password "pw${i}x")
    if(kind EQUAL 1)
        set(name "Ren${eAcute}e O'Brien ${i}")
    elseif(kind EQUAL 2)
        set(name "")  # an empty value
    elseif(kind EQUAL 3)
        string(REPEAT "Long" 20 name)  # beyond the 50 characters that a value keeps
    elseif(kind EQUAL 4)
        set(password "#$A${i}")
    elseif(kind EQUAL 5)
        set(email "a,b;${i}@example.com")
    endif()
    string(APPEND text "name=\"${name}\" phonenumber=\"555${i}\"")
    if(kind EQUAL 6)
        string(APPEND text "${crlf}")  # the entry goes on on the next line
    else()
        string(APPEND text " ")
    endif()
    string(APPEND text "emailaddress=\"${email}\" userid=\"u${i}\" password=\"${password}\" "
                       "security=${security} phoneextension=\"${extension}\"${crlf}")
endforeach()
string(APPEND text "@End=\"phonebook\"${crlf}cmd=\"logging\" nentries=1${crlf}level=2${crlf}")
string(APPEND text "@End=\"logging\"${crlf}")
file(WRITE ${WORK}/generated.txt "${text}")
file(COPY_FILE ${EXAMPLE} ${WORK}/example.txt)

set(failures 0)
foreach(input example generated)
    file(MAKE_DIRECTORY ${WORK}/linux-${input} ${WORK}/windows-${input})
    execute_process(COMMAND ${LINUX_CONVERTER} -v -o ${WORK}/linux-${input} ${WORK}/${input}.txt
                    RESULT_VARIABLE linuxResult OUTPUT_VARIABLE linuxLog ERROR_VARIABLE linuxErr)
    # Under wine the Linux file system is the drive Z:.
    execute_process(COMMAND ${EMULATOR} ${WINDOWS_CONVERTER} -v -o Z:${WORK}/windows-${input}
                            Z:${WORK}/${input}.txt
                    RESULT_VARIABLE windowsResult OUTPUT_VARIABLE windowsLog
                    ERROR_VARIABLE windowsErr)
    if(NOT linuxResult EQUAL 0 OR NOT windowsResult EQUAL 0)
        message(SEND_ERROR "${input}: exit ${linuxResult} on Linux (${linuxErr}), "
                           "${windowsResult} on Windows (${windowsErr})")
        math(EXPR failures "${failures} + 1")
        continue()
    endif()
    # The logs differ only in the folder that the summary line names.
    string(REPLACE "files written to ${WORK}/linux-${input}" "" linuxLog "${linuxLog}")
    string(REPLACE "files written to Z:${WORK}/windows-${input}" "" windowsLog "${windowsLog}")
    if(NOT linuxLog STREQUAL windowsLog)
        file(WRITE ${WORK}/linux-${input}.log "${linuxLog}")
        file(WRITE ${WORK}/windows-${input}.log "${windowsLog}")
        message(SEND_ERROR "${input}: the -v output differs (see ${WORK}/*-${input}.log)")
        math(EXPR failures "${failures} + 1")
    endif()
    foreach(name cvr50users.csv cvr50inboundroutes.csv cvr50Administrators.txt)
        execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
                                ${WORK}/linux-${input}/${name} ${WORK}/windows-${input}/${name}
                        RESULT_VARIABLE differs)
        file(SIZE ${WORK}/linux-${input}/${name} size)
        if(differs OR size EQUAL 0)
            message(SEND_ERROR "${input}: ${name} differs between Linux and Windows")
            math(EXPR failures "${failures} + 1")
        else()
            message(STATUS "${input}: ${name} the same, ${size} bytes")
        endif()
    endforeach()
endforeach()
if(failures)
    message(FATAL_ERROR "${failures} differences")
endif()
file(REMOVE_RECURSE ${WORK})
