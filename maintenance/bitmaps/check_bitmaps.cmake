# cmake -DGENERATOR=... -DOUT_DIR=... -DKEPT_DIR=... -P check_bitmaps.cmake
# Draws the pictures into OUT_DIR and fails unless they equal the kept ones.
file(REMOVE_RECURSE "${OUT_DIR}")
file(MAKE_DIRECTORY "${OUT_DIR}")
execute_process(COMMAND "${GENERATOR}" "${OUT_DIR}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make-maintenance-bitmaps failed: ${status}")
endif()
foreach(name IN ITEMS sample_254.bmp holders_265.bmp)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUT_DIR}/${name}" "${KEPT_DIR}/${name}"
                  RESULT_VARIABLE different)
  if(NOT different EQUAL 0)
    message(FATAL_ERROR "${KEPT_DIR}/${name} is not what make-maintenance-bitmaps draws now "
                        "(${OUT_DIR}/${name}); run it into ${KEPT_DIR} and keep both changes")
  endif()
endforeach()
