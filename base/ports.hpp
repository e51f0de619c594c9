// Every I/O port the program uses, once, by what is behind it. What the
// bits written to and read from each port mean is with the code that uses
// it (display/graphics.cpp, input/mouse.cpp, playback/scheduler.hpp,
// drivers/mpu401.hpp, drivers/rs232c.hpp, drivers/ym2203.hpp).
#pragma once

#include <cstdint>

// Master i8259 interrupt controller.
constexpr uint16_t PortInterruptCommand = 0x00;  // write: end of interrupt
constexpr uint16_t PortInterruptMask = 0x02;     // interrupt mask; bit 0 the timer

// i8251 serial controller of the RS-232C port.
constexpr uint16_t PortSerialData = 0x30;     // write: byte to send
constexpr uint16_t PortSerialControl = 0x32;  // read: status, write: mode and command

// System port: bit 5 the timer input clock.
constexpr uint16_t PortSystemClock = 0x42;

// Delay port: a write takes a fixed time, spacing the FM chip's accesses.
constexpr uint16_t PortDelay = 0x5F;

// Text display controller status: bit 5 set during the vertical retrace.
constexpr uint16_t PortCrtcStatus = 0x60;

// Graphics.
constexpr uint16_t PortModeRegister = 0x68;
constexpr uint16_t PortPaletteMode = 0x6A;  // 0 digital 8 colours, 1 analog 16 colours
constexpr uint16_t PortGdcCommand = 0xA2;   // graphics display controller (uPD7220)
constexpr uint16_t PortDisplayPage = 0xA4;
constexpr uint16_t PortDrawingPage = 0xA6;
constexpr uint16_t PortPalette37 = 0xA8;  // digital: indices 3 and 7; analog: entry index
constexpr uint16_t PortPalette15 = 0xAA;  // digital: indices 1 and 5; analog: green level
constexpr uint16_t PortPalette26 = 0xAC;  // digital: indices 2 and 6; analog: red level
constexpr uint16_t PortPalette04 = 0xAE;  // digital: indices 0 and 4; analog: blue level

// i8253 interval timer.
constexpr uint16_t PortTimerCounter0 = 0x71;  // system timer: divisor, low byte then high
constexpr uint16_t PortTimerCounter2 = 0x75;  // RS-232C clock: count, low byte then high
constexpr uint16_t PortTimerControl = 0x77;   // control word

// YM2203 FM chip of the sound board.
constexpr uint16_t PortFmStatus = 0x188;  // read: status, write: register address
constexpr uint16_t PortFmData = 0x18A;    // write: register data

// MPU-401 MIDI interface.
constexpr uint16_t PortMpuData = 0xE0D0;
constexpr uint16_t PortMpuStatus = 0xE0D2;  // read: status, write: command

// A second MPU-401 compatible interface, the MIDI keyboard's input: the
// same two ports at a base of its own, which no device choice probes.
constexpr uint16_t PortMidiInData = 0xE4D0;
constexpr uint16_t PortMidiInStatus = 0xE4D2;  // read: status, write: command
