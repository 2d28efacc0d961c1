# Raster operations and brushes of the renderer.
add_library(pelo_raster_ops STATIC raster_ops.cpp)
target_include_directories(pelo_raster_ops PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(pelo_raster_ops PUBLIC pelo_formats)

q455_add_test(pelo_raster_ops_tests SOURCES tests/raster_ops_test.cpp LIBS pelo_raster_ops)
