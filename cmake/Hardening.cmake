# The hardening a Debian package is built with, as dpkg-buildflags gives it: fortified C library
# calls, the strong stack protector, format checks, and a read-only relocation table bound at
# start (relro, bindnow); position-independent code is the compiler's own default. Only the
# hardening is taken, not the optimisation or the paths dpkg-buildflags would add, so the build
# type keeps its flags and the compiler cache serves a clone at any path.
#
# The sanitizers leave it out: the fortified calls hide from AddressSanitizer what it checks.
option(VELMORA_HARDENING "Build with the hardening flags of dpkg-buildflags" ON)
if(NOT VELMORA_HARDENING OR VELMORA_SANITIZE OR VELMORA_FUZZ)
    return()
endif()

find_program(VELMORA_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
set(hardening_environment "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-all"
    "DEB_CXXFLAGS_MAINT_STRIP=-g -O2")
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -E env ${hardening_environment}
                "${VELMORA_DPKG_BUILDFLAGS}" --get ${kind}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(hardening_${kind} UNIX_COMMAND "${flags}")
endforeach()
add_compile_options(${hardening_CPPFLAGS} ${hardening_CXXFLAGS})
add_link_options(${hardening_LDFLAGS})
message(STATUS "Hardening: ${hardening_CPPFLAGS} ${hardening_CXXFLAGS} ${hardening_LDFLAGS}")
