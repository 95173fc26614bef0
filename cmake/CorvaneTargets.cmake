# The plug-in target: one shared code library (subsystems processor, rack_ui,
# editor) that the VST3 bundle and the standalone program both link.

# The JUCE switches every JUCE build of this project shares: no web browser,
# no curl, no splash screen, and the system's png, zlib and jpeg libraries.
set(CORVANE_JUCE_BASE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_INCLUDE_PNGLIB_CODE=0
    JUCE_INCLUDE_ZLIB_CODE=0
    JUCE_INCLUDE_JPEGLIB_CODE=0)

juce_add_plugin(Corvane
    COMPANY_NAME "Marrowtone"
    PRODUCT_NAME "Corvane"
    PLUGIN_NAME "Corvane"
    VERSION 1.0.1
    PLUGIN_MANUFACTURER_CODE MRWT
    PLUGIN_CODE CRVN
    FORMATS VST3 Standalone
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES Fx
    COPY_PLUGIN_AFTER_BUILD FALSE)

target_compile_definitions(Corvane
    PUBLIC
        ${CORVANE_JUCE_BASE_DEFINITIONS}
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_INCLUDE_FLAC_CODE=0
        JUCE_INCLUDE_OGGVORBIS_CODE=0)

target_include_directories(Corvane PUBLIC "${PROJECT_SOURCE_DIR}")

# The Debug test stage: JUCE's assertions go to the logger, and the tests'
# logger fails the test that raised one.
if(CORVANE_LOG_ASSERTIONS)
    target_compile_definitions(Corvane PUBLIC JUCE_LOG_ASSERTIONS=1)
endif()

target_link_libraries(Corvane
    PRIVATE
        juce::juce_audio_utils
        juce::juce_dsp
        juce::juce_gui_extra
    PUBLIC
        PkgConfig::CORVANE_SYSTEM_LIBS
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# Binary data and tools code live in PIC static libraries linked into the
# plug-in's module, so keep everything position independent.
set_target_properties(Corvane PROPERTIES POSITION_INDEPENDENT_CODE ON)

# Lets a test, benchmark or tool target compile against the shared code
# without compiling the JUCE modules a second time.
function(corvane_use_shared_code target)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:Corvane,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:Corvane,COMPILE_DEFINITIONS>)
    target_compile_options(${target} PRIVATE $<TARGET_PROPERTY:Corvane,COMPILE_OPTIONS>)
    target_link_libraries(${target} PRIVATE Corvane)
endfunction()

# A test program: built against the shared code; tests index their signals
# with plain ints.
function(corvane_add_test_program name)
    add_executable(${name} ${ARGN})
    corvane_use_shared_code(${name})
    target_compile_options(${name} PRIVATE -Wno-sign-conversion)
endfunction()
