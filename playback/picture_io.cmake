# Pictures of the sheets written as PNG files, and made smaller with the
# scaling library's area averaging. Not in the 32-bit Windows cross build,
# which has no libpng.
if(NOT Q455_PLATFORM STREQUAL "win32")
  find_package(PNG REQUIRED)
  add_library(pelo_picture_io STATIC picture_io.cpp)
  target_include_directories(pelo_picture_io PUBLIC ${PROJECT_SOURCE_DIR})
  # The header declares ApplyPngSettings on libpng's own type.
  target_link_libraries(pelo_picture_io PUBLIC PNG::PNG PRIVATE quenpix_core)
  q455_add_test(pelo_picture_io_tests SOURCES tests/picture_io_test.cpp LIBS pelo_picture_io)
endif()
