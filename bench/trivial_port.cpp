// A port component that answers at once: the printer is there, every query gets an empty
// reply, every command is taken. The benchmark times a transaction with it beside one with
// the simulated printer, so that the simulator's own cost per transaction shows.
#include <windows.h>

#include "link/port_api.h"

extern "C" {

__declspec(dllexport) int VELMO_PORT_CALL OpenUSBPort(void) { return 1; }

__declspec(dllexport) int VELMO_PORT_CALL UsbPrinterGetCmd(const unsigned char*, int, unsigned char*, int,
                                                           unsigned int* replyLength) {
  if (replyLength) *replyLength = 0;
  return 1;
}

__declspec(dllexport) int VELMO_PORT_CALL UsbPrinterSetCmd(const unsigned char*, int) { return 1; }

__declspec(dllexport) int VELMO_PORT_CALL PrinterWriteUsb(const unsigned char*, int) { return 1; }

}  // extern "C"
