// An output file (an export, a screenshot) is written beside its final name and renamed over it
// only once it is complete, so that a failed or interrupted write leaves
// no half file (and an older file of that name as it was). The file beside
// gets a name of its own (OUT.XXXXXX.part), so that it takes no other
// file's place. A link is followed: the file it names is replaced, the
// link stays.
//
// An output that names something other than a file (a FIFO, a device such
// as /dev/null, standard output's /dev/stdout) is never renamed over: the
// whole output, once complete, is written into it as a stream. Where the
// caller allows it, "-" stands for standard output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

class OutputFile {
 public:
  explicit OutputFile(std::string path, bool dashIsStandardOutput = false);
  ~OutputFile();  // removes the temporary file unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  const std::string& path() const { return path_; }
  // Creates the temporary file, empty: this finds out early whether the
  // output can be written at all. false with a message.
  bool create(std::string& error);
  const std::string& temporary() const { return temporary_; }  // after create
  // True when the output goes into a stream (after create).
  bool isStream() const { return stream_; }
  // The temporary file's whole content. false with a message.
  bool write(const std::vector<uint8_t>& bytes, std::string& error);
  // Renames the finished temporary file to the path, or copies it into the
  // stream. false with a message.
  bool commit(std::string& error);

 private:
  bool copyIntoStream(std::string& error);

  std::string path_;
  bool dashIsStandardOutput_;
  std::string target_;  // what is renamed over: the path, or the file its link names
  std::string temporary_;
  bool stream_ = false;
  bool committed_ = false;
};

// The whole of a small output at once: written beside, then renamed.
bool writeOutputFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error,
                     bool dashIsStandardOutput = false);

// True when both paths name one existing file (by device and inode, links
// followed).
bool sameFile(const std::string& a, const std::string& b);

// True when path names an existing entry that is no regular file (links
// followed): a FIFO, a device, a socket, a folder.
bool namesNonRegularFile(const std::string& path);

}  // namespace host
