# The hardening Debian builds its packages with, for every target of a Linux build without
# sanitizers: fortified C library calls where the optimiser runs, stack protector and stack clash
# protection, control-flow protection on x86, read-only relocations bound at start, PIE.
# The sanitizer builds keep their own instrumentation, which fortified calls would bypass.
if(WIN32 OR PELMORA_SANITIZE OR PELMORA_FUZZ)
  return()
endif()
include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
# Only where the optimiser runs: glibc warns (an error here) when fortifying an unoptimised build.
set(optimised $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
add_compile_options($<${optimised}:-U_FORTIFY_SOURCE> $<${optimised}:-D_FORTIFY_SOURCE=3>
                    -fstack-protector-strong -fstack-clash-protection)
unset(optimised)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i.86)$")
  add_compile_options(-fcf-protection)
endif()
add_link_options(-Wl,-z,relro,-z,now)
