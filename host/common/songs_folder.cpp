/*
 * Picks the host folder a run works in and, when asked to, creates it and fills it with demo
 * songs. chooseSongsFolder only looks: it turns the options and the result of userFolders into a
 * SongsFolder and changes nothing on the disk. prepareSongsFolder is called after it and acts on
 * that result when `make` is set. Messages for system failures are built from errno, so isFile and
 * makeFolders must return with an errno that fits the failure.
 */
#include "host/common/songs_folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "machine/sjis.hpp"

extern char** environ;

namespace host {

namespace {

constexpr const char* newSongFile = "新規.SDT";
constexpr size_t songNameRoom = 79;  // bytes of a song's name the editor keeps

// Names of four bytes or fewer are out, so a bare ".SDT" is no song and size() - 4 cannot wrap.
bool endsInSdt(const std::string& name) {
  if (name.size() <= 4) return false;
  std::string end = name.substr(name.size() - 4);
  // The cast is needed because bytes of a UTF-8 name are negative where char is signed, and
  // tolower is undefined for those.
  for (char& c : end) c = char(std::tolower(static_cast<unsigned char>(c)));
  return end == ".sdt";
}

bool isFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The standard output of a program run without a shell, its last line
// break taken off; "" when it cannot be run or fails.
std::string outputOf(const std::vector<const char*>& argv) {
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const char* a : argv) args.push_back(const_cast<char*>(a));
  args.push_back(nullptr);
  pid_t child = -1;
  const int spawned = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must go before the read loop, or read would wait for an end of file
  // that never comes.
  close(pipeEnds[1]);
  std::string out;
  if (spawned == 0) {
    char buffer[512];
    ssize_t n;
    while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
      if (n > 0) out.append(buffer, size_t(n));
    }
  }
  close(pipeEnds[0]);
  int status = 0;
  // The output is read to its end before this wait, so a program that fills the pipe is not left
  // blocked. With nothing spawned there is no child, and waitpid is not reached.
  if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return "";
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Copies a file to a name that must not exist yet; false when it exists
// or cannot be written (a half copy is removed).
bool copyNew(const std::string& from, const std::string& to) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  // O_EXCL makes the test for an existing file and the creation one step, so a file that appears
  // meanwhile is not overwritten either.
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (out < 0) {
    close(in);
    return false;
  }
  bool ok = true;
  char buffer[8192];
  for (;;) {
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    if (write(out, buffer, size_t(n)) != n) {
      ok = false;
      break;
    }
  }
  close(in);
  if (close(out) != 0) ok = false;
  // Reached only when this call created the file, so the unlink cannot remove one that was there
  // before.
  if (!ok) unlink(to.c_str());
  return ok;
}

// Works from the top down by recursion: for "a/b/c" it makes "a", then "a/b", then "a/b/c". With
// "x/" the inner call makes "x", the outer mkdir then fails with EEXIST, and the isFolder test
// turns that into success. On false, errno tells the caller why.
bool makeFolders(const std::string& path) {
  if (path.empty() || isFolder(path)) return true;
  const size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !makeFolders(path.substr(0, slash))) return false;
  if (mkdir(path.c_str(), 0777) == 0) return true;
  if (errno != EEXIST) return false;
  if (isFolder(path)) return true;  // made meanwhile
  errno = ENOTDIR;                  // a file stands there
  return false;
}

// The demo songs of a data folder: its songs/*.SDT and its 新規.SDT.
std::vector<std::string> demoSongs(const std::string& data) {
  std::vector<std::string> files;
  if (DIR* dir = opendir((data + "/songs").c_str())) {
    while (dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (endsInSdt(name) && isFile(data + "/songs/" + name))
        files.push_back(data + "/songs/" + name);
    }
    closedir(dir);
  }
  // 新規.SDT lies beside songs/, not in it, and counts even when songs/ is missing.
  if (isFile(data + "/" + newSongFile)) files.push_back(data + "/" + newSongFile);
  return files;
}

// A song file named on the command line: its folder and its name as the
// editor's load takes it (the name up to its only '.', then .SDT).
bool placeSong(const std::string& path, SongsFolder& out, std::string& error) {
  // stat succeeds on a folder or a device and leaves errno alone, so it is cleared first; the
  // message then gets no unrelated reason.
  errno = 0;
  if (!isFile(path)) {
    error =
        "cannot open the song " + path + (errno ? std::string(": ") + std::strerror(errno) : "");
    return false;
  }
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // "/A.SDT" gives "/" rather than an empty folder, "a/B.SDT" gives "a", and a bare name gives
  // ".".
  out.folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  const auto dos = pc98::utf8ToSjis(name);
  // Length is counted in Shift-JIS bytes, where 曲 takes two instead of its three in UTF-8. For a
  // three-byte name without a '.', size() - 4 wraps to npos and equals what find returns; the
  // length test, wrapped as well, then refuses it.
  if (!dos || name.find('.') != name.size() - 4 || name.find('\\') != std::string::npos ||
      dos->size() - 4 > songNameRoom) {
    error = "the editor cannot take the song name " + name +
            " (one '.' before SDT, at most 79 bytes before it, characters of Shift-JIS)";
    return false;
  }
  out.startSong = *dos;
  out.make = false;
  return true;
}

}  // namespace

UserFolders userFolders() {
  UserFolders user;
  if (const char* home = std::getenv("HOME")) user.home = home;
  user.music = outputOf({"xdg-user-dir", "MUSIC"});
  return user;
}

bool holdsSongs(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  bool found = false;
  while (dirent* e = readdir(dir)) {
    if (endsInSdt(e->d_name) && isFile(folder + "/" + e->d_name)) {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

bool chooseSongsFolder(const HostOptions& options, const UserFolders& user, SongsFolder& out,
                       std::string& error) {
  // Order of precedence: a song file, then --songs, then the current folder, then TAVRI. The reset
  // matters because the current-folder case returns with these defaults, "." and no `make`.
  out = {};
  if (!options.songFile.empty()) return placeSong(options.songFile, out, error);
  if (!options.songs.empty()) {
    out.folder = options.songs;
    out.make = true;
    return true;
  }
  // A disk image is the songs folder itself.
  if (options.headless || !options.disk.empty() || holdsSongs(".") || user.home.empty())
    return true;
  out.make = true;
  // `make` stays true here too, which changes nothing, as prepareSongsFolder leaves an existing
  // folder alone.
  if (isFolder(user.home + "/TAVRI")) {
    out.folder = user.home + "/TAVRI";
  } else {
    const std::string music = user.music.empty() ? user.home : user.music;
    out.folder = music + "/TAVRI";
  }
  return true;
}

bool prepareSongsFolder(const SongsFolder& songs, const std::vector<std::string>& dataFolders,
                        std::string& error) {
  // Demo songs are copied only into a folder made by this call, so one the user deleted later does
  // not come back.
  if (!songs.make || isFolder(songs.folder)) return true;
  if (!makeFolders(songs.folder)) {
    error = "cannot make the songs folder " + songs.folder + ": " + std::strerror(errno);
    return false;
  }
  for (const std::string& data : dataFolders) {
    const std::vector<std::string> files = demoSongs(data);
    if (files.empty()) continue;
    for (const std::string& file : files) {
      // The result is dropped on purpose of the flow: a demo song that cannot be copied does not
      // stop the run. The paths from demoSongs contain a '/', so rfind finds one.
      copyNew(file, songs.folder + "/" + file.substr(file.rfind('/') + 1));
    }
    break;
  }
  return true;
}

std::string folderForTitle(const std::string& folder, const std::string& home) {
  char resolved[PATH_MAX];
  std::string path = realpath(folder.c_str(), resolved) ? std::string(resolved) : folder;
  // Both paths go through realpath, so links and a trailing slash do not hide a match. A home of
  // "/" is left out, or the root itself would be shown as "~".
  if (!home.empty() && home != "/") {
    char homeResolved[PATH_MAX];
    const std::string h = realpath(home.c_str(), homeResolved) ? std::string(homeResolved) : home;
    if (path == h) return "~";
    // The added '/' keeps "/homely" from counting as inside "/home".
    if (path.rfind(h + "/", 0) == 0) return "~" + path.substr(h.size());
  }
  return path;
}

}  // namespace host
