# The resources of the Windows programs: the icon that share/linux/make-pictures.py draws, the
# version information from project(VERSION) and the manifest (common controls 6, per-monitor
# DPI awareness, long paths, asInvoker), compiled by windres into the program.
#
#   cvr30_windows_resources(TARGET "description")
set(CVR30_WINDOWS_SHARE ${PROJECT_SOURCE_DIR}/share/windows)

function(cvr30_windows_resources target description)
    set(CVR30_RC_NAME ${target})
    set(CVR30_RC_DESCRIPTION "${description}")
    set(patch "${PROJECT_VERSION_PATCH}")
    if(patch STREQUAL "")  # a version of two numbers, such as 1.11
        set(patch 0)
    endif()
    set(CVR30_RC_VERSION_COMMAS
        "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${patch},0")
    set(CVR30_RC_VERSION_DOTS "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${patch}.0")
    set(CVR30_RC_ICON ${CVR30_WINDOWS_SHARE}/cvr30conv.ico)
    set(dir ${PROJECT_BINARY_DIR}/generated/resources)
    set(CVR30_RC_MANIFEST ${dir}/${target}.manifest)
    configure_file(${CVR30_WINDOWS_SHARE}/program.manifest.in ${CVR30_RC_MANIFEST} @ONLY)
    configure_file(${CVR30_WINDOWS_SHARE}/program.rc.in ${dir}/${target}.rc @ONLY)
    target_sources(${target} PRIVATE ${dir}/${target}.rc)
    # windres does not see what the .rc names; a new icon or manifest must rebuild it.
    set_source_files_properties(${dir}/${target}.rc PROPERTIES
        OBJECT_DEPENDS "${CVR30_RC_ICON};${CVR30_RC_MANIFEST}")
    # The release programs ship without their symbols (a third of the size).
    target_link_options(${target} PRIVATE $<$<CONFIG:Release,MinSizeRel>:-s>)
endfunction()
