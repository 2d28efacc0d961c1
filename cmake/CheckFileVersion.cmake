# Checks that a library carries the FileVersion it was built with: in the
# version resource of a Windows DLL (UTF-16 strings "FileVersion", then the
# value), or in the ".q455_version" section of a host library.
# Usage: cmake -DLIBRARY=<file> -DVERSION=<a.b.c.d> [-DREADELF=<readelf>] -P CheckFileVersion.cmake
function(utf16_hex text out)
  string(HEX "${text}" hex)
  string(REGEX REPLACE "(..)" "\\100" hex "${hex}")
  set(${out} "${hex}" PARENT_SCOPE)
endfunction()

if(LIBRARY MATCHES "\\.dll$")
  file(READ "${LIBRARY}" bytes HEX)
  utf16_hex("FileVersion" key)
  utf16_hex("${VERSION}" value)
  # The key, its terminator and padding to 4 bytes, then the value and its
  # terminator.
  string(REGEX MATCH "${key}0000(0000)?${value}0000" found "${bytes}")
  if(NOT found)
    message(FATAL_ERROR "${LIBRARY}: no FileVersion ${VERSION} in its version resource")
  endif()
else()
  execute_process(COMMAND ${READELF} --string-dump=.q455_version "${LIBRARY}" OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT dump MATCHES "FileVersion=${VERSION}")
    message(FATAL_ERROR "${LIBRARY}: no FileVersion=${VERSION} in its .q455_version section:\n${dump}")
  endif()
endif()
message(STATUS "${LIBRARY}: FileVersion ${VERSION}")
