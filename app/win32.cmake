# The program VelmoPrinterStatusMonitor (Windows builds only): its resources as an object
# library that test executables link too, so a test can make any dialog from its
# template; the application and main window as a static library; and the program.
set(velmo_app_dir ${CMAKE_CURRENT_LIST_DIR})

add_library(velmo_monitor_resources OBJECT ${velmo_app_dir}/VelmoPrinterStatusMonitor.rc)
target_include_directories(velmo_monitor_resources PRIVATE ${PROJECT_SOURCE_DIR})
# The templates hold Chinese texts in UTF-8 (windres takes no target compile options).
set_source_files_properties(${velmo_app_dir}/VelmoPrinterStatusMonitor.rc PROPERTIES
  COMPILE_FLAGS "-c 65001"
  OBJECT_DEPENDS
  "${velmo_app_dir}/resource.h;${PROJECT_SOURCE_DIR}/pages/pages.rc;${PROJECT_SOURCE_DIR}/pages/resource.h;${velmo_app_dir}/VelmoPrinterStatusMonitor.manifest;${velmo_app_dir}/res/VelmoPrinterStatusMonitor.ico")

add_library(velmo_app STATIC
  ${velmo_app_dir}/CQuorvinPrinterStatusMonitorApp.cpp
  ${velmo_app_dir}/CQuorvinPrinterStatusMonitorDlg.cpp
  ${velmo_app_dir}/CAboutDlg.cpp)
target_include_directories(velmo_app PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(velmo_app PUBLIC velmo_pages velmo_ui velmo_printerdata velmo_save_core)

add_executable(VelmoPrinterStatusMonitor WIN32 ${velmo_app_dir}/main.cpp)
target_link_libraries(VelmoPrinterStatusMonitor PRIVATE velmo_app velmo_monitor_resources)
