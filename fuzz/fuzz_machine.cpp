#include "fuzz/fuzz_machine.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/session.hpp"
#include "machine/ym2203/ym2203.hpp"

namespace fuzzing {

namespace {

constexpr pc98::Time clickHalf = pc98::milliseconds(10);

// The left button goes down and up in turn every 10 ms of virtual time:
// every wait for a click (a message acknowledged) ends after 20 ms.
class ClickingHost : public pc98::MachineHost {
 public:
  void poll(pc98::Machine& m, pc98::Time now) override {
    while (now >= next_) {
      down_ = !down_;
      m.pressMouse(pc98::MouseLeft, down_);
      next_ += clickHalf;
    }
  }
  pc98::Time nextDeadline() const override { return next_; }

 private:
  bool down_ = false;
  pc98::Time next_ = clickHalf;
};

// A folder in memory when the system has one: each input is written to a
// file there.
std::string makeFolder() {
  const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : nullptr;
  std::string pattern =
      (base ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) /
      "tavri-fuzz-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  return pattern;
}

struct FuzzRig {
  std::string folder = makeFolder();
  ClickingHost host;
  std::unique_ptr<pc98::Machine> machine;
  bool started = false;

  FuzzRig() {
    pc98::MachineConfig config;
    config.dos = pc98::DosConfig{folder, {TAVRI_SOURCE_DATA_DIR}, {"TAVRI.GDT"}};
    config.fmBoard = true;
    machine = std::make_unique<pc98::Machine>(config);
    machine->setHost(&host);
    attachMachine(machine.get());
  }
  // At the process's end: the machine goes with the editor's memory on its
  // heap; the editor's shutdown is not run, as what it would print through
  // may be gone already.
  ~FuzzRig() {
    attachMachine(nullptr);
    machine.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

FuzzRig& rig() {
  static FuzzRig r;
  return r;
}

}  // namespace

pc98::Machine& fuzzMachine(bool editorStarted) {
  FuzzRig& r = rig();
  if (editorStarted && !r.started) {
    check(sessionStart(0) == 0, "the editor starts");
    r.started = true;
  }
  return *r.machine;
}

pc98::Machine& restartEditor() {
  FuzzRig& r = rig();
  if (r.started) sessionClose();
  r.started = false;
  check(sessionStart(0) == 0, "the editor starts");
  r.started = true;
  return *r.machine;
}

void putFile(const char* name, const uint8_t* data, size_t size) {
  std::ofstream out(rig().folder + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  check(bool(out.flush()), "the input is written");
}

std::string fileBytes(const char* name) {
  std::ifstream in(rig().folder + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void removeFile(const char* name) {
  std::error_code ec;
  std::filesystem::remove(rig().folder + "/" + name, ec);
}

void check(bool ok, const char* rule) {
  if (ok) return;
  std::fprintf(stderr, "broken: %s\n", rule);
  std::abort();
}

}  // namespace fuzzing
