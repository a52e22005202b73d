// Files the export writes, on POSIX: paths are UTF-8 (names that are not
// UTF-8 kept byte for byte), failures carry the system's text.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "scan/listing_export.h"

namespace ostrivel {
namespace {

Text Reason(int error) { return U(std::generic_category().message(error)); }

class PosixOutputFile : public OutputFile {
 public:
  explicit PosixOutputFile(int fd) : fd_(fd) {}
  ~PosixOutputFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  bool Write(std::string_view bytes, Text& reason) override {
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // A write that takes nothing and sets nothing: the device is full.
        reason = Reason(n < 0 ? errno : ENOSPC);
        return false;
      }
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

  bool Close(Text& reason) override {
    const int fd = fd_;
    fd_ = -1;
    // A failed close can be the first word of a delayed write failing (NFS).
    if (::close(fd) != 0 && errno != EINTR) {
      reason = Reason(errno);
      return false;
    }
    return true;
  }

 private:
  int fd_;
};

class PosixOutputFiles : public OutputFiles {
 public:
  std::unique_ptr<OutputFile> Create(const Text& path, Text& reason) override {
    const std::string name = ToUtf8Lossless(path);
    int fd = -1;
    do {
      fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      reason = Reason(errno);
      return nullptr;
    }
    return std::make_unique<PosixOutputFile>(fd);
  }

  void Remove(const Text& path) override { ::unlink(ToUtf8Lossless(path).c_str()); }
};

}  // namespace

OutputFiles& SystemOutputFiles() {
  static PosixOutputFiles files;
  return files;
}

}  // namespace ostrivel
