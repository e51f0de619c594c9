// The software PC-9801: the device models on one I/O bus, the interrupt
// vectors and flag, the BIOS and mouse services and MS-DOS, all on one
// clock.
//
// Time. With the virtual clock, time moves only at the program's polls
// (the mouse read, the console read, the key-pending test, standard input,
// a read of port 0x60) and while it waits on a device: a poll that finds
// nothing new lets time run on to the next thing due, at most one poll step
// for the mouse and console polls, up to the next retrace edge for port
// 0x60, never past the host's next deadline. A status read that shows a
// device not ready (PortDevice::waiting) costs one ioCycle, a write to the
// delay port 0x5F costs delayPortWrite; any other access takes no time.
// Timer interrupts that fall due on the way run at their due times, in
// order. Inside a handler the time is its due time plus what the handler
// waited; afterwards the machine's time is the later of that and its own.
//
// With the real clock a timer thread sleeps until the next due time and
// runs the handler, with the due time as the handler's time. The machine's
// state belongs to the thread that built it, which runs the program on it:
// that thread holds the machine all along (no lock is taken for a port, a
// plane or any other call of the program's) and lets go of it only at its
// polls (while the host polls, and while it waits) and, when another
// thread asks for the machine, at the start of its next call with
// interrupts on, as an instruction is never interrupted halfway. The timer
// thread asks when an interrupt falls due, and runs the handler once it has
// the machine; with interrupts off (CLI until STI) the machine is not let
// go. A host takes the machine once for a batch of calls (Hold: the input
// of a poll, a frame); any other thread that calls in takes it for the
// call. With the virtual clock there is one thread and nothing is locked.
// Polls that find nothing new let the host idle briefly.
//
// Devices always see time run forward.
#pragma once

#include <atomic>
#include <bitset>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "machine/bus.hpp"
#include "machine/crtc/crtc.hpp"
#include "machine/dos/dos.hpp"
#include "machine/dos/line_input.hpp"
#include "machine/graphics/graphics.hpp"
#include "machine/interface.hpp"
#include "machine/keyboard/keyboard.hpp"
#include "machine/machine_host.hpp"
#include "machine/mouse/mouse.hpp"
#include "machine/mpu401/mpu401.hpp"
#include "machine/serial/i8251.hpp"
#include "machine/textlayer/console.hpp"
#include "machine/textlayer/textlayer.hpp"
#include "machine/time.hpp"
#include "machine/timer/i8253.hpp"
#include "machine/timer/i8259.hpp"
#include "machine/timer/system_port.hpp"
#include "machine/ym2203/sound.hpp"
#include "machine/ym2203/ym2203.hpp"

namespace pc98 {

class Font;
struct Frame;
struct IndexedFrame;
class SteadyClock;

constexpr uint16_t PortDelay = 0x5F;
constexpr uint8_t timerInterrupt = 0x08;  // INT 08h: request 0 of the master i8259
// A poll that finds nothing new lets at most this much virtual time pass.
constexpr Time pollStep = 1'000'000;  // ns
// With the real clock, a poll for input (the mouse read, the console read,
// the key-pending test) that finds nothing new may let the host wait this
// long, for an event, while the program holds no button and has not read
// the retrace bit for a while, and a timer interrupt can run (a song
// plays): the playing editor then wakes a hundred times a second instead
// of a thousand, often enough to show the step being played before the
// next frame and to stop at a click at once. A program that paces itself
// by the retrace, or repeats while a button is held, keeps the poll step.
constexpr Time quietPollStep = 10'000'000;       // ns
constexpr Time retracePacingGone = 100'000'000;  // ns without a retrace read
// ... and this long while besides no timer interrupt can run (counter 0
// not periodic, its request masked, or no handler of the program's): then
// nothing but input can change what the program does, and the host may
// sleep until input comes, waking a few times a second at most.
constexpr Time sleepPollStep = 500'000'000;  // ns

// A copy of the editor's song as the program hands it over
// (MachineInterface::songCopyBegin .. songCopyEnd).
struct SongCopy {
  std::string bytes;     // the song file as a save writes it
  std::string name;      // the song's name, Shift-JIS; "" for a new song
  bool unsaved = false;  // differs from the song last loaded or saved
};

struct MachineConfig {
  MouseConvention mouse = MousePc98;
  bool slowTimerClock = false;  // a 1.9968 MHz timer clock instead of 2.4576 MHz
  bool realTime = false;        // the steady clock and a timer thread
  DosConfig dos;
  size_t heapBytes = 480 * 1024;
  // The boards the machine builds and puts on its bus. A bare machine has
  // none, and their ports read 0xFF as on a PC-9801 without them.
  bool mpu401 = false;      // the MPU-401 board (0xE0D0, 0xE0D2)
  bool serialPort = false;  // the i8251 of the RS-232C port (0x30, 0x32), clocked by counter 2
  bool serialMidi = false;  // a MIDI interface on that line: its CTS is active
  bool fmBoard = false;     // the sound board: the YM2203 (0x188, 0x18A) and its sound
  // A second MPU-401 compatible board (0xE4D0, 0xE4D2) whose input a MIDI
  // keyboard is on. No device choice probes it: it is there only for the
  // keyboard, and only when one may be attached.
  bool midiInput = false;
};

// The machine's own INT 08h handler, in the vector table until a program
// installs its own: it ends the interrupt and does nothing else.
void systemTimerHandler();

class Machine : public MachineInterface {
 public:
  // With the real clock, the thread that builds the machine is the one that
  // runs the program on it, and the one that destroys it.
  explicit Machine(MachineConfig config = {});
  ~Machine() override;
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // The host whose poll runs at each of the program's polls (none: nothing
  // arrives, time just runs on).
  void setHost(MachineHost* host) { host_ = host; }
  // The host set now; a test host may stand in front of it and pass the
  // polls on.
  MachineHost* host() const { return host_; }

  // Puts a device on the bus at the given ports. A port another device
  // already has is taken over (a test may stand a device of its own in
  // front of a board).
  void attachPorts(PortDevice& device, std::initializer_list<uint16_t> ports);

  // The boards the configuration asked for; nullptr for one it did not.
  // Their MIDI bytes go to the board's `out` (none: they are dropped);
  // the sound board's sound is fmSound(), an AudioSource.
  Mpu401* mpu401() { return mpu_.get(); }
  Mpu401* midiInput() { return midiIn_.get(); }
  I8251* serialPort() { return serial_.get(); }
  Ym2203* fmChip() { return fm_.get(); }
  FmSound* fmSound() { return fmSound_.get(); }

  // MachineInterface.
  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;
  uint8_t* plane(int index) override;
  uint8_t readMemory(uint16_t segment, uint16_t offset) override;
  void int18h(Registers& r) override;
  void int33h(Registers& r) override;
  InterruptHandler getVector(uint8_t number) override;
  void setVector(uint8_t number, InterruptHandler handler) override;
  void disableInterrupts() override;
  void enableInterrupts() override;
  int dosCreate(const char* name) override;
  int dosCreateUnique(char* name) override;
  int dosOpen(const char* name, DosOpenMode mode) override;
  int dosClose(int handle) override;
  int dosRead(int handle, void* buffer, int count) override;
  int dosWrite(int handle, const void* buffer, int count) override;
  int dosDelete(const char* name) override;
  int dosRename(const char* from, const char* to) override;
  int dosCommit(int handle) override;
  void dosSetTransferArea(uint8_t* area) override;
  bool dosFindFirst(const char* pattern, uint8_t attributes) override;
  bool dosFindNext() override;
  void dosWriteConsole(const char* bytes, size_t count) override;
  int dosDirectConsoleInput() override;
  bool dosKeyPending() override;
  int dosReadStandardInput() override;
  int dosReadLine(char* buffer, int size) override;
  void* heapAllocate(size_t bytes) override;
  void heapRelease(void* block) override;
  void songCopyBegin() override;
  void songCopyWrite(const char* bytes, int count) override;
  void songCopyEnd(const char* name, bool unsaved) override;

  // The host's side.
  Time now() const;  // inside a timer handler, the handler's time
  // The clock alone, without the machine's lock: for a host thread that
  // must never wait on the program (the audio callback).
  Time clockNow() const { return clock_->now(); }
  // Counts the calls that may have changed what the screen shows (drawing
  // on the planes, the machine's own ports, the text layer, the pointer):
  // while it stands still, the screen is as it was. Any thread.
  uint64_t shownChanges() const { return shownChanges_.load(std::memory_order_relaxed); }
  bool realTime() const { return !virtual_; }
  // Only input can change what the program does next: it holds no button,
  // has not paced itself by the retrace lately and no timer interrupt of
  // its own can run (the state in which the real clock's polls sleep). A
  // host that keeps the virtual clock with a real one may then wait for
  // input as long as it likes. From a poll.
  bool waitsForInputOnly() const;
  void moveMouse(int x, int y);
  void pressMouse(MouseButton button, bool down);
  void typeKeys(std::string_view bytes);
  // MIDI bytes come in on the input board (none without it).
  void receiveMidi(std::string_view bytes);
  // Virtual time only: lets time run on to t without the program polling
  // (after it has ended), serving the interrupts due on the way.
  void runUntil(Time t);
  // The screen as shown now (machine/screen).
  void renderScreen(const Font& font, Frame& frame, bool pointer) const;
  void renderScreen(const Font& font, IndexedFrame& frame, bool pointer) const;
  // The text layer's 25 rows as UTF-8 lines.
  std::string textRows() const;

  // The device models, for hosts and tests. With the real clock, read them
  // only while the program cannot run (or from a poll).
  const Graphics& graphics() const { return graphics_; }
  const TextLayer& textLayer() const { return text_; }
  const MouseDriver& mouse() const { return mouse_; }
  const Keyboard& keyboard() const { return keyboard_; }
  const I8253& timer() const { return pit_; }  // counter 2 clocks the serial port
  const I8259& interruptController() const { return pic_; }
  bool interruptsEnabled() const { return interruptsEnabled_; }
  Dos& dos() { return dos_; }
  Heap& heap() { return heap_; }

  // Gets every whole copy of the song the program hands over (on the
  // program's thread, during its run); none: the copies are dropped.
  void setSongKeeper(std::function<void(const SongCopy&)> keeper) {
    songKeeper_ = std::move(keeper);
  }

  // The machine held by the calling thread for as long as it lives: a
  // host's batch of calls (the input of a poll) takes it once. Nothing when
  // the thread holds it already, or with the virtual clock. Every call of
  // the machine holds it so for its length.
  class Hold {
   public:
    explicit Hold(const Machine& m) : machine_(m) {
      if (m.steady_) enter();
    }
    ~Hold() {
      if (state_ != Free) leave();
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    void enter();
    void leave();

    const Machine& machine_;
    enum State : uint8_t {
      Free,     // nothing done (the virtual clock, or held here by another thread's hold)
      Taken,    // taken for this hold
      Counted,  // a call of the program's thread, which held it already
    } state_ = Free;
  };

 private:
  void buildBoards();
  // The machine's lock, as the thread calling takes and gives it: the
  // program's thread its standing hold, any other a hold of its own.
  bool heldHere() const;
  void take() const;
  void give() const;
  // The program's thread lets another that asks have the machine.
  void handOver() const;
  // Lets go of the machine while it lives (a host's poll or wait), taking
  // it back at its end.
  class LetGo;
  void setNextRise(int64_t n);
  // The moment of an access: the handler's time inside a handler, else the
  // clock's, never before the last one shown.
  Time accessTime() {
    Time t = inHandler_ ? handlerTime_ : virtual_ ? virtual_->now() : clock_->now();
    if (t < lastTime_) t = lastTime_;
    lastTime_ = t;
    return t;
  }
  void passTime(Time duration) {
    if (inHandler_) {
      handlerTime_ += duration;
    } else {
      passTimeOutside(duration);
    }
  }
  void passTimeOutside(Time duration);
  void runTo(Time t);
  void pollHost();
  void idleUntil(Time until);
  Time inputPollStep();
  bool timerInterruptCanRun() const;
  void noteShownChange() {
    shownChanges_.store(shownChanges_.load(std::memory_order_relaxed) + 1,
                        std::memory_order_relaxed);
  }
  uint8_t readRetrace();
  uint8_t readPort(uint16_t port, Time t);
  void writePort(uint16_t port, uint8_t value, Time t);
  PortDevice* attached(uint16_t port) const;
  void reportUnclaimed(const char* what, unsigned number);
  std::string readKeyboardLine(size_t room, const char* end);

  Time nextTimerRequest() const;
  void collectTimerRequests(Time upTo);
  void timerRise(Time due);
  void serveInterrupts(Time t);
  Time runTimerHandler(Time start);
  void timerThread();
  void wakeTimerThread();

  MachineConfig config_;
  std::unique_ptr<Clock> clock_;
  VirtualClock* virtual_ = nullptr;  // the clock, when it is virtual
  SteadyClock* steady_ = nullptr;    // the clock, when it is real
  MachineHost* host_ = nullptr;

  Graphics graphics_;
  TextLayer text_;
  Console console_{text_};
  MouseDriver mouse_;
  Keyboard keyboard_;
  I8253 pit_;
  I8259 pic_;
  SystemPort systemPort_;
  Dos dos_;
  Heap heap_;
  std::unique_ptr<Mpu401> mpu_;
  std::unique_ptr<Mpu401> midiIn_;
  std::unique_ptr<I8251> serial_;
  std::unique_ptr<FmSound> fmSound_;
  std::unique_ptr<Ym2203> fm_;
  std::function<void(const SongCopy&)> songKeeper_;
  SongCopy songCopy_;  // the copy being handed over
  // The attached device of every port (nullptr: none), memory calloc hands
  // out cleared: only the pages of the ports in use are ever touched.
  struct FreeTable {
    void operator()(PortDevice** table) const { std::free(table); }
  };
  std::unique_ptr<PortDevice* [], FreeTable> attached_ {
    static_cast<PortDevice**>(std::calloc(65536, sizeof(PortDevice*)))
  };

  InterruptHandler vectors_[256] = {};
  bool interruptsEnabled_ = true;  // the processor's interrupt flag
  bool inHandler_ = false;         // a timer handler runs
  Time handlerTime_ = 0;           // ns: the running handler's time
  Time lastTime_ = 0;              // ns: the latest moment a device was shown
  int64_t nextRise_ = 1;           // counter 0's next output rise not yet taken
  Time nextRequest_ = never;       // ns: when that rise comes (never: counter 0 not periodic)

  struct MouseReading {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    bool operator==(const MouseReading&) const = default;
  };
  MouseReading lastMouseReading_{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};  // never a real reading
  Time lastRetraceRead_ = -retracePacingGone;                      // ns
  uint64_t keyPendingSeen_ = UINT64_MAX;  // Keyboard::changes at the last key-pending test
  std::string standardInput_;             // the rest of a line typed for standard input
  std::bitset<65536> reportedPorts_;

  // Real clock only. Whoever holds lock_ may touch the machine's state.
  mutable std::mutex lock_;
  const std::thread::id owner_;          // the program's thread
  mutable bool ownerHolds_ = false;      // owner_ holds lock_ (owner_ alone reads and writes it)
  mutable int ownerDepth_ = 0;           // owner_'s calls in progress (owner_ alone)
  mutable std::atomic<int> waiting_{0};  // other threads asking for lock_
  mutable std::atomic<std::thread::id> guest_{};  // the other thread holding lock_, if one does
  bool cliHeld_ = false;  // interrupts off in the foreground: the machine is not let go
  std::thread thread_;
  std::mutex wakeMutex_;
  std::condition_variable wake_;
  uint64_t wakeups_ = 0;  // guarded by wakeMutex_
  std::atomic<bool> stopping_{false};
  // nextRequest_ for the timer thread, which reads it without the machine.
  std::atomic<Time> timerDue_{never};
  // Calls that may change what the screen shows; written by the holder.
  std::atomic<uint64_t> shownChanges_{0};
};

}  // namespace pc98
