# What Save and Restore defaults decide and send.
add_library(velmo_save_core STATIC ${CMAKE_CURRENT_LIST_DIR}/save_plan.cpp)
target_link_libraries(velmo_save_core PUBLIC velmo_printerdata)
