// Resource IDs of DriverLaunch.
#pragma once

#define IDI_DRIVERLAUNCH 102
