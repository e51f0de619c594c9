// MIDI through the RS-232C port: the i8251 serial controller set to
// asynchronous 8 data bits, no parity, one stop bit, clocked x16 from
// counter 2 of the i8253, whose divisor gives a rate near MIDI's 31,250
// bits/s on the machine's timer input clock.
//
//   port          use
//   0x30          i8251 data (write: byte to send)
//   0x32          i8251 status (read), mode and command (write)
//   0x75          i8253 counter 2 count, low byte then high byte
//   0x77          i8253 control word
//   0000:0501     BIOS work area; bit 7 set: timer clock 1.9968 MHz, clear: 2.4576 MHz
//
//   status bit 0 (TxRDY)    1: a byte may be written
//   status bit 2 (TxEMPTY)  1: the transmitter has nothing left to send
#pragma once

#include <cstdint>

#include "base/ports.hpp"

constexpr uint16_t biosWorkSegment = 0x0000;
constexpr uint16_t biosTimerClockOffset = 0x0501;
constexpr uint8_t biosSlowTimerClock = 0x80;

constexpr uint8_t serialTxReady = 0x01;
constexpr uint8_t serialTxEmpty = 0x04;

// i8251 set-up: three dummy writes, internal reset, the mode, the command.
constexpr uint8_t serialCommandReset = 0x40;
constexpr uint8_t serialModeMidi = 0x4E;     // async, x16, 8 bits, no parity, 1 stop bit
constexpr uint8_t serialCommandMidi = 0x35;  // Tx enable, Rx enable, error reset, RTS
// i8253 control: counter 2, low then high byte, mode 3 (square wave), binary.
constexpr uint8_t timerControlCounter2 = 0xB6;

// The GS reset system-exclusive message, sent before every MIDI playback
// and audition and by the serial detection.
inline constexpr uint8_t GsResetMessage[11] = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40,
                                               0x00, 0x7F, 0x00, 0x41, 0xF7};

// Counter-2 divisor for 300 bits/s at x16 on the machine's timer clock:
// 416 (1.9968 MHz) or 512 (2.4576 MHz).
int16_t serialBaseDivisor();
// Counter 2 to one hundredth of the base divisor: 31,200 or 30,720 bits/s.
void serialSetBaudRate();
void serialInit();
// Writes one byte once TxRDY is seen: 0 when written, -1 after 255
// readings without it (nothing written).
int16_t serialWriteByte(uint8_t byte);
// Sends count bytes in order, each tried up to 256 times: 0 when all went
// out, -1 at the first byte that did not.
int16_t serialSendBytes(const uint8_t* bytes, int count);
// Initialises the port and sends the GS reset; an interface is judged
// present (0) when the transmitter is still busy with it right after.
int16_t serialDetect();
