# The pages' logic: what the status page shows and which rows a parameter page builds.
add_library(velmo_pages_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/status_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/row_plan.cpp)
target_link_libraries(velmo_pages_core PUBLIC velmo_printerdata)
