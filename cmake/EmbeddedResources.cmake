# Compiles the sprite sheets and the manifest under a folder into a static
# library whose generated table lives in the namespace EmbeddedResources.
#
# JUCE's juceaide writes the table; we call it ourselves rather than through
# juce_add_binary_data for two reasons: its custom command depends only on the
# list of files, not on their contents (an edited sheet would not be picked
# up), and it keeps the order it is given, while our table must be sorted by
# identifier.

function(corvane_add_embedded_resources target)
    cmake_parse_arguments(ARG "" "DIRECTORY" "" ${ARGN})

    file(GLOB sheets CONFIGURE_DEPENDS "${ARG_DIRECTORY}/*.png")
    set(files ${sheets})
    if(EXISTS "${ARG_DIRECTORY}/manifest.json")
        list(APPEND files "${ARG_DIRECTORY}/manifest.json")
    endif()

    if(NOT files)
        message(FATAL_ERROR "No sprite sheets or manifest found in ${ARG_DIRECTORY}")
    endif()

    # Identifier: the file name without "@", with "." turned into "_". Sort by
    # it; a space sorts below every identifier character, so a shorter
    # identifier comes before a longer one that starts with it.
    set(keyed)
    foreach(path IN LISTS files)
        get_filename_component(name "${path}" NAME)
        string(REPLACE "@" "" id "${name}")
        string(REPLACE "." "_" id "${id}")
        if(NOT id MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
            message(FATAL_ERROR "Resource file name gives no plain identifier: ${name}")
        endif()
        list(APPEND keyed "${id} ${path}")
    endforeach()
    list(SORT keyed)

    set(ordered)
    set(file_list "")
    foreach(entry IN LISTS keyed)
        string(FIND "${entry}" " " split)
        math(EXPR start "${split} + 1")
        string(SUBSTRING "${entry}" ${start} -1 path)
        list(APPEND ordered "${path}")
        string(APPEND file_list "${path}\n")
    endforeach()

    list(LENGTH ordered count)
    set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_generated")
    set(header "EmbeddedResourceTable.h")

    set(outputs "${out_dir}/${header}")
    foreach(index RANGE 1 ${count})
        list(APPEND outputs "${out_dir}/BinaryData${index}.cpp")
    endforeach()

    file(MAKE_DIRECTORY "${out_dir}")
    set(list_file "${out_dir}/input_file_list")
    # Rewritten only when the set of files changes, so reconfiguring alone
    # does not regenerate the table.
    set(previous "")
    if(EXISTS "${list_file}")
        file(READ "${list_file}" previous)
    endif()
    if(NOT previous STREQUAL file_list)
        file(WRITE "${list_file}" "${file_list}")
    endif()

    add_custom_command(OUTPUT ${outputs}
        COMMAND juce::juceaide binarydata EmbeddedResources "${header}" "${out_dir}" "${list_file}"
        DEPENDS "${list_file}" ${ordered}
        COMMENT "Embedding ${count} resources from ${ARG_DIRECTORY}"
        VERBATIM)

    add_library(${target} STATIC ${outputs})
    target_include_directories(${target} INTERFACE "${out_dir}")
    target_compile_features(${target} PRIVATE cxx_std_17)
    # Linked into the VST3 module, a shared object.
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()
