/*
 * Talks to MPU-401 boards by polling their status port, with a limit on each wait so that a silent
 * board cannot hang the program. Detection resets a board and switches it to UART mode, after
 * which bytes go to the output board one by one.
 */
#include "drivers/mpu401.hpp"

#include "base/hardware.hpp"

namespace {

int16_t waitStatusClear(MpuBoard board, uint8_t bit) {
  for (int i = 0; i < deviceWaitReadings; ++i) {
    if (!(inp(board.status) & bit)) return 0;
  }
  return -1;
}

int16_t commandBoard(MpuBoard board, uint8_t command) {
  waitStatusClear(board,
                  mpuStatusNotWritable);  // the command goes out whether or not the board is ready
  outp(board.status, command);
  for (int i = 0; i < deviceWaitReadings; ++i) {
    waitStatusClear(board, mpuStatusNotReadable);
    // Any other byte is read and dropped, so data already queued does not hide the acknowledge.
    if (inp(board.data) == mpuAcknowledge) return command;
  }
  return -1;
}

}  // namespace

int16_t mpuWaitWritable() { return waitStatusClear(MpuOutputBoard, mpuStatusNotWritable); }

int16_t mpuWaitReadable() { return waitStatusClear(MpuOutputBoard, mpuStatusNotReadable); }

int16_t mpuWriteData(uint8_t byte) {
  if (mpuWaitWritable() != 0) return -1;
  outp(PortMpuData, byte);
  return 0;
}

int16_t mpuCommand(uint8_t command) { return commandBoard(MpuOutputBoard, command); }

int16_t mpuSendBytes(const uint8_t* bytes, int count) {
  for (int i = 0; i < count; ++i) {
    int attempt = 0;
    // A board that stays busy costs 256 * 255 = 65,280 status reads before -1; the remaining bytes
    // are not sent.
    while (mpuWriteData(bytes[i]) != 0) {
      if (++attempt == byteSendAttempts) return -1;
    }
  }
  return 0;
}

int16_t mpuDetect() { return mpuDetectBoard(MpuOutputBoard); }

int16_t mpuDetectBoard(MpuBoard board) {
  if (inp(board.status) == mpuStatusAbsent) return -1;
  // Presence is decided by the status alone; a board that does not
  // acknowledge is still used.
  commandBoard(board, mpuCommandReset);
  commandBoard(board, mpuCommandUartMode);
  return 0;
}

int16_t mpuReceiveByte(MpuBoard board) {
  if (inp(board.status) & mpuStatusNotReadable) return -1;
  return inp(board.data);
}
