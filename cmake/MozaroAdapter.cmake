# An adapter library over one outside library found with pkg-config:
#   mozaro_optional_adapter(TARGET SOURCES files... DEPENDS targets...
#     OPTION MOZARO_LIBX NAME "libx" PKG modules... WHAT "what it gives" DEBIAN package
#     [CHECK_SOURCE_VAR variable holding a program that must compile against the headers])
# The target is built in every case; OPTION (default ON) says whether to look for the
# library. Where it is found (and the CHECK_SOURCE_VAR program compiles), the target links it and is
# compiled with MOZARO_HAVE_X=1, and MOZARO_HAVE_X is ON in the caller's parent folder
# (for the tests, the fuzz targets and the benchmarks); where not, a STATUS message
# says what is missing and what is then not available in this build.
function(_mozaro_optional_adapter)
  cmake_parse_arguments(PARSE_ARGV 0 A "" "TARGET;OPTION;NAME;WHAT;DEBIAN;CHECK_SOURCE_VAR"
                        "SOURCES;DEPENDS;PKG")
  string(REGEX REPLACE "^MOZARO_" "MOZARO_HAVE_" have "${A_OPTION}")
  string(REGEX REPLACE "^the " "" what_found "${A_WHAT}")
  # "PNG files are", "Butteraugli and the jxl codec are", "the avif codec is".
  if(A_WHAT MATCHES " and |s$")
    set(what_missing "${A_WHAT} are")
  else()
    set(what_missing "${A_WHAT} is")
  endif()
  set(prefix ${A_OPTION}_PKG)
  option(${A_OPTION} "Use ${A_NAME} for ${A_WHAT} when pkg-config finds it" ON)

  add_library(${A_TARGET} STATIC ${A_SOURCES})
  target_include_directories(${A_TARGET} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${A_TARGET} PUBLIC ${A_DEPENDS})
  mozaro_target_defaults(${A_TARGET})

  set(found OFF)
  if(${A_OPTION})
    find_package(PkgConfig QUIET)
    if(PkgConfig_FOUND)
      pkg_check_modules(${prefix} QUIET IMPORTED_TARGET ${A_PKG})
    endif()
    if(${prefix}_FOUND)
      set(found ON)
      if(DEFINED A_CHECK_SOURCE_VAR)
        include(CheckCXXSourceCompiles)
        set(CMAKE_REQUIRED_INCLUDES ${${prefix}_INCLUDE_DIRS})
        check_cxx_source_compiles("${${A_CHECK_SOURCE_VAR}}" ${prefix}_CHECKED)
        unset(CMAKE_REQUIRED_INCLUDES)
        set(found ${${prefix}_CHECKED})
      endif()
    endif()
    if(NOT found)
      list(JOIN A_PKG ", " modules)
      message(STATUS "${A_NAME} not found (pkg-config ${modules}; Debian: ${A_DEBIAN}): "
                     "${what_missing} not available in this build")
    endif()
  else()
    message(STATUS "${A_OPTION}=OFF: ${what_missing} not available in this build")
  endif()

  if(found)
    # pkg-config names the version by the prefix alone for one module, by the prefix
    # and the module for several; the first module's is the one to show.
    list(LENGTH A_PKG count)
    list(GET A_PKG 0 first)
    if(count EQUAL 1)
      set(version ${${prefix}_VERSION})
    else()
      set(version ${${prefix}_${first}_VERSION})
    endif()
    message(STATUS "${what_found}: ${A_NAME} ${version}")
    target_link_libraries(${A_TARGET} PRIVATE PkgConfig::${prefix})
    target_compile_definitions(${A_TARGET} PRIVATE ${have}=1)
  endif()
  set(${have} ${found} PARENT_SCOPE)
  set(_mozaro_adapter_have ${have} PARENT_SCOPE)
endfunction()

# A macro, so that MOZARO_HAVE_X reaches the folder that added the adapter's folder
# (a program passed through it would lose its semicolons, hence CHECK_SOURCE_VAR).
macro(mozaro_optional_adapter)
  _mozaro_optional_adapter(${ARGN})
  set(${_mozaro_adapter_have} ${${_mozaro_adapter_have}} PARENT_SCOPE)
endmacro()
