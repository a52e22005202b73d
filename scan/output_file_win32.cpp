// Files the export writes, on Windows: CreateFileW and WriteFile, failures
// with FormatMessageW's text.

#include "core/windows.h"
#include "scan/listing_export.h"

namespace ostrivel {
namespace {

// Text holds char16_t, which has the same size and encoding as wchar_t on Windows, so the buffer
// is passed as it is.
const wchar_t* Wide(const Text& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

Text Reason(DWORD code) {
  wchar_t* buffer = nullptr;
  // The system allocates the buffer, which LocalFree releases below.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  Text text;
  if (length != 0 && buffer) text.assign(reinterpret_cast<const char16_t*>(buffer), length);
  if (buffer) LocalFree(buffer);
  // Without its line break and full stop, like the other messages.
  while (!text.empty() && (text.back() <= u' ' || text.back() == u'.')) text.pop_back();
  // When the system has no text for the code, the number stands in its place.
  if (text.empty()) text = u"System error " + Decimal(code);
  return text;
}

class Win32OutputFile : public OutputFile {
 public:
  explicit Win32OutputFile(HANDLE handle) : handle_(handle) {}
  ~Win32OutputFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }

  bool Write(std::string_view bytes, Text& reason) override {
    while (!bytes.empty()) {
      // WriteFile takes a DWORD length, so at most 2^30 bytes go per call; the loop resumes after
      // a short write.
      const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
      DWORD written = 0;
      if (!WriteFile(handle_, bytes.data(), chunk, &written, nullptr) || written == 0) {
        const DWORD error = GetLastError();
        // A write that took nothing without setting an error is reported as a full disk.
        reason = Reason(error != 0 ? error : ERROR_DISK_FULL);
        return false;
      }
      bytes.remove_prefix(written);
    }
    return true;
  }

  bool Close(Text& reason) override {
    HANDLE handle = handle_;
    // Invalidated first, so that the destructor never closes the handle a second time, even when
    // closing fails.
    handle_ = INVALID_HANDLE_VALUE;
    if (!CloseHandle(handle)) {
      reason = Reason(GetLastError());
      return false;
    }
    return true;
  }

 private:
  HANDLE handle_;
};

class Win32OutputFiles : public OutputFiles {
 public:
  std::unique_ptr<OutputFile> Create(const Text& path, Text& reason) override {
    // CREATE_ALWAYS replaces an existing file; others may read it while it is written.
    HANDLE handle = CreateFileW(Wide(path), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      reason = Reason(GetLastError());
      return nullptr;
    }
    return std::make_unique<Win32OutputFile>(handle);
  }

  void Remove(const Text& path) override { DeleteFileW(Wide(path)); }
};

}  // namespace

OutputFiles& SystemOutputFiles() {
  static Win32OutputFiles files;
  return files;
}

}  // namespace ostrivel
