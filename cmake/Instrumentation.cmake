# The instrumented flavours, one at a time: AddressSanitizer with UBSan on our own code (asan),
# libFuzzer's coverage with both sanitizers on the whole test bed, JUCE included (fuzzing), or
# ThreadSanitizer on the whole test bed (tsan). Each sanitizer's flags are written here only.
#
# Sets, for the including file:
#   TARNGLOAM_OWN_INSTRUMENTATION      compile flags for the project's own sources
#   TARNGLOAM_TESTBED_INSTRUMENTATION  compile flags for all of the test bed, JUCE's modules too
#   TARNGLOAM_INSTRUMENTATION_RUNTIME  link flags for everything that links instrumented code
option(TARNGLOAM_SANITIZE "Build the project's own code and tests with AddressSanitizer and UBSan" OFF)
option(TARNGLOAM_FUZZING "Build the libFuzzer targets (clang): the test bed, JUCE included, instrumented" OFF)
option(TARNGLOAM_TSAN "Build the test bed, JUCE included, and the tests with ThreadSanitizer" OFF)

set(TARNGLOAM_OWN_INSTRUMENTATION "")
set(TARNGLOAM_TESTBED_INSTRUMENTATION "")
set(TARNGLOAM_INSTRUMENTATION_RUNTIME "")

set(chosen_instrumentation "")
foreach(option TARNGLOAM_SANITIZE TARNGLOAM_FUZZING TARNGLOAM_TSAN)
    if(${option})
        list(APPEND chosen_instrumentation ${option})
    endif()
endforeach()
list(LENGTH chosen_instrumentation instrumentation_count)
if(instrumentation_count GREATER 1)
    # AddressSanitizer and ThreadSanitizer cannot share a process, and a build that quietly kept
    # only one of them would test less than it claims.
    list(JOIN chosen_instrumentation " and " chosen_names)
    message(FATAL_ERROR "${chosen_names} cannot be combined: turn on one of them "
                        "(the asan, fuzzing and tsan presets each set one)")
endif()
if(instrumentation_count EQUAL 0)
    return()
endif()
if(MSVC)
    message(FATAL_ERROR "${chosen_instrumentation} is for GCC and Clang")
endif()
if(TARNGLOAM_FUZZING AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TARNGLOAM_FUZZING needs clang (libFuzzer): configure with the fuzzing preset")
endif()

set(address_and_undefined address,undefined)
# A sanitizer report stops the test that caused it, with a whole stack.
set(stop_at_first_report -fno-sanitize-recover=all -fno-omit-frame-pointer)

if(TARNGLOAM_SANITIZE)
    set(TARNGLOAM_OWN_INSTRUMENTATION -fsanitize=${address_and_undefined} ${stop_at_first_report})
    set(TARNGLOAM_INSTRUMENTATION_RUNTIME -fsanitize=${address_and_undefined})
elseif(TARNGLOAM_FUZZING)
    # Coverage guides the fuzzer through JUCE's parsers too; line tables keep reports readable.
    set(TARNGLOAM_TESTBED_INSTRUMENTATION -fsanitize=fuzzer-no-link,${address_and_undefined} ${stop_at_first_report}
        -gline-tables-only)
    set(TARNGLOAM_INSTRUMENTATION_RUNTIME -fsanitize=${address_and_undefined})
elseif(TARNGLOAM_TSAN)
    set(TARNGLOAM_TESTBED_INSTRUMENTATION -fsanitize=thread -fno-omit-frame-pointer -g)
    set(TARNGLOAM_INSTRUMENTATION_RUNTIME -fsanitize=thread)
endif()
