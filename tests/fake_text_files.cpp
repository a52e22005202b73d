/*
 * Keeps text files as byte strings keyed by full path, with FakeOpenFile handles that read and
 * append straight into the owner's map. Each handle counts itself in the owner's open_ map while
 * it lives, so Replace and Remove can refuse a path that is still open. Every entry point first
 * turns its path into a full one with FullPath, so relative and full spellings reach the same
 * file.
 */
#include "tests/fake_text_files.h"

namespace ostrivel::testing {

class FakeOpenFile : public OpenTextFile {
 public:
  FakeOpenFile(FakeTextFiles& owner, Text path, bool writable)
      : owner_(owner), path_(std::move(path)), writable_(writable) {
    ++owner_.openCount;
    ++owner_.open_[path_];
  }
  ~FakeOpenFile() override {
    --owner_.openCount;
    // The entry is erased at zero, so open_.contains means at least one handle is still open.
    if (--owner_.open_[path_] == 0) owner_.open_.erase(path_);
  }

  bool ReadAll(std::string& bytes, uint32_t&) override {
    if (owner_.failRead) return false;
    bytes = owner_.files[path_];
    return true;
  }

  size_t Write(std::string_view bytes, uint32_t& error) override {
    ++owner_.writeCalls;
    // A handle from OpenForRead takes no bytes and leaves error as it was.
    if (!writable_) return 0;
    size_t take = std::min(bytes.size(), owner_.writeChunk);
    // The inner min keeps the subtraction from wrapping when written_ is past the limit. With
    // limit 10, 8 written and 5 offered, take is 2; the next call takes 0 and reports writeError.
    if (owner_.writeLimit)
      take = std::min(take, *owner_.writeLimit - std::min(*owner_.writeLimit, written_));
    if (take == 0) error = owner_.writeError;
    owner_.files[path_].append(bytes.substr(0, take));
    written_ += take;
    return take;
  }

  bool Finish(uint32_t& error) override {
    if (!owner_.finishError) return true;
    error = *owner_.finishError;
    return false;
  }

 private:
  FakeTextFiles& owner_;
  Text path_;
  bool writable_;
  size_t written_ = 0;
};

std::unique_ptr<OpenTextFile> FakeTextFiles::OpenForRead(const Text& path, uint32_t& error) {
  const Text full = FullPath(path);
  if (auto it = openErrors.find(full); it != openErrors.end()) {
    error = it->second;
    return nullptr;
  }
  if (!files.contains(full)) {
    error = 2;  // ERROR_FILE_NOT_FOUND
    return nullptr;
  }
  return std::make_unique<FakeOpenFile>(*this, full, false);
}

std::unique_ptr<OpenTextFile> FakeTextFiles::CreateNew(const Text& path, uint32_t& error) {
  const Text full = FullPath(path);
  if (auto it = createErrors.find(full); it != createErrors.end()) {
    error = it->second;
    return nullptr;
  }
  // Each refusal uses up one takenNames while it is positive, even when the file already exists.
  if (files.contains(full) || takenNames > 0) {
    if (takenNames > 0) --takenNames;
    error = kNameTakenError;
    return nullptr;
  }
  // An empty entry is made at once, so the name is taken and a read before any write sees no
  // bytes.
  files[full];
  created.push_back(full);
  return std::make_unique<FakeOpenFile>(*this, full, true);
}

bool FakeTextFiles::Replace(const Text& from, const Text& to, uint32_t& error) {
  const Text source = FullPath(from), target = FullPath(to);
  if (auto it = createErrors.find(target); it != createErrors.end()) {
    error = it->second;
    return false;
  }
  // The sharing check comes before the existence check, so an open but missing source reports
  // sharing, not not-found.
  if (open_.contains(source) || open_.contains(target)) {
    error = 32;  // ERROR_SHARING_VIOLATION
    return false;
  }
  auto it = files.find(source);
  if (it == files.end()) {
    error = 2;  // ERROR_FILE_NOT_FOUND
    return false;
  }
  std::string bytes = std::move(it->second);
  files.erase(it);
  // A target that already exists is overwritten.
  files[target] = std::move(bytes);
  return true;
}

bool FakeTextFiles::Remove(const Text& path) {
  const Text full = FullPath(path);
  if (open_.contains(full) || files.erase(full) == 0) return false;
  removed.push_back(full);
  return true;
}

Text FakeTextFiles::FullPath(const Text& path) {
  // Only a drive letter and colon count as full; "x.txt" becomes "C:\work\x.txt" under the default
  // folder.
  if (path.size() >= 2 && path[1] == u':') return path;
  return currentFolder + u"\\" + path;
}

Text FakeTextFiles::ErrorText(uint32_t code) {
  if (auto it = errorTexts.find(code); it != errorTexts.end()) return it->second;
  return u"Error " + Decimal(code) + u".\r\n";
}

Text FakeTextFiles::Decode(uint32_t page, bool strict, std::string_view bytes) {
  if (page != kFakeLatin1) return SystemTextFiles().Decode(page, strict, bytes);
  Text text;
  for (unsigned char byte : bytes) text.push_back(byte);
  return text;
}

std::string FakeTextFiles::Encode(uint32_t page, TextView text) {
  if (page != kFakeLatin1) return SystemTextFiles().Encode(page, text);
  std::string bytes;
  // Each unit above 0xFF, each surrogate half included, becomes one '?'.
  for (char16_t c : text) bytes.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
  return bytes;
}

}  // namespace ostrivel::testing
