# The page dialogs (Windows builds only). Their templates are in pages.rc, compiled into
# the program's resources (app/win32.cmake).
add_library(velmo_pages STATIC
  ${CMAKE_CURRENT_LIST_DIR}/CQuorvinePrinterStatus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ParamPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CQuorvinePrinterSystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QuorvinePrinterSimultion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QuorvinePrinterColAdj.cpp)
target_include_directories(velmo_pages PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(velmo_pages PUBLIC velmo_ui velmo_printerdata velmo_pages_core)
