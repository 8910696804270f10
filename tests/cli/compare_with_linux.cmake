# Converts the same configuration files with the Linux build's cvr30convert and with
# cvr30convert.exe under the emulator, and expects the three output files of both, and what both
# print with -v into a pipe and into a file, to be the same bytes. The files: the bundled
# example, and a generated phonebook of 2,000 entries (a log of several blocks of 64 KiB) whose
# values hold commas, quotes, bytes above 127, empty and overlong values and entries spread over
# several lines. The same phonebook cut short stops the run: with standard output and standard
# error into one file, the log comes first, then the error and the findings, as on Linux.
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
string(APPEND text "cmd=\"phonebook\" nentries=2000${crlf}")
string(ASCII 195 169 eAcute)  # é in UTF-8, two bytes above 127
foreach(i RANGE 1999)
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
# Cut short: the file ends before the phonebook's end line.
file(WRITE ${WORK}/stopped.txt "${text}")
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
    # And into a file.
    execute_process(COMMAND ${EMULATOR} ${WINDOWS_CONVERTER} -v -o Z:${WORK}/windows-${input}
                            Z:${WORK}/${input}.txt
                    RESULT_VARIABLE windowsResult OUTPUT_FILE ${WORK}/windows-${input}.file
                    ERROR_VARIABLE windowsErr)
    file(READ ${WORK}/windows-${input}.file windowsFileLog)
    string(REPLACE "files written to Z:${WORK}/windows-${input}" "" windowsFileLog
                   "${windowsFileLog}")
    if(NOT windowsResult EQUAL 0 OR NOT linuxLog STREQUAL windowsFileLog)
        file(WRITE ${WORK}/linux-${input}.log "${linuxLog}")
        message(SEND_ERROR "${input}: exit ${windowsResult}, or the -v output into a file differs "
                           "(see ${WORK}/linux-${input}.log and ${WORK}/windows-${input}.file)")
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
# The run cut short, both streams into one file: the same bytes in the same order, but for the
# folder that the error names.
file(MAKE_DIRECTORY ${WORK}/linux-stopped ${WORK}/windows-stopped)
execute_process(COMMAND ${LINUX_CONVERTER} -v -o ${WORK}/linux-stopped ${WORK}/stopped.txt
                RESULT_VARIABLE linuxResult OUTPUT_FILE ${WORK}/linux-stopped.both
                ERROR_FILE ${WORK}/linux-stopped.both)
execute_process(COMMAND ${EMULATOR} ${WINDOWS_CONVERTER} -v -o Z:${WORK}/windows-stopped
                        Z:${WORK}/stopped.txt
                RESULT_VARIABLE windowsResult OUTPUT_FILE ${WORK}/windows-stopped.both
                ERROR_FILE ${WORK}/windows-stopped.both)
file(READ ${WORK}/linux-stopped.both linuxBoth)
file(READ ${WORK}/windows-stopped.both windowsBoth)
string(REPLACE "${WORK}/linux-stopped" "" linuxBoth "${linuxBoth}")
string(REPLACE "Z:${WORK}/windows-stopped" "" windowsBoth "${windowsBoth}")
string(FIND "${linuxBoth}" "cvr30convert: error: " errorAt)
string(FIND "${linuxBoth}" "At this line" lastLineAt)  # the last log line of a finished run
if(NOT linuxResult EQUAL 1 OR NOT windowsResult EQUAL 1 OR errorAt LESS 100000
   OR NOT lastLineAt EQUAL -1 OR NOT linuxBoth STREQUAL windowsBoth)
    message(SEND_ERROR "stopped: exit ${linuxResult} on Linux, ${windowsResult} on Windows, "
                       "the error at ${errorAt}, or the output differs (see "
                       "${WORK}/*-stopped.both)")
    math(EXPR failures "${failures} + 1")
endif()

if(failures)
    message(FATAL_ERROR "${failures} differences")
endif()
file(REMOVE_RECURSE ${WORK})
