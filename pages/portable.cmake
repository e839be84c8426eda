# The pages' logic: what the status page shows, which rows a parameter page builds and
# where they stand on the display.
add_library(velmo_pages_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/status_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/row_plan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/row_layout.cpp)
target_link_libraries(velmo_pages_core PUBLIC velmo_printerdata)
