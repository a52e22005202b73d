#include "page/text_file.h"

#include <atomic>
#include <chrono>
#include <random>

#include "core/error.h"

namespace ostrivel {
namespace {

struct Mark {
  std::string_view bytes;
  TextEncoding encoding;
};

// Compared in this order; the first that matches wins.
constexpr Mark kMarks[] = {
    {"\xEF\xBB\xBF", TextEncoding::Utf8},
    {"\xFF\xFE", TextEncoding::Utf16LE},
    {"\xFE\xFF", TextEncoding::Utf16BE},
};

std::string_view MarkOf(TextEncoding encoding, TextFiles& files) {
  switch (encoding) {
    case TextEncoding::Utf8:
      return kMarks[0].bytes;
    case TextEncoding::Utf16LE:
      return kMarks[1].bytes;
    case TextEncoding::Utf16BE:
      return kMarks[2].bytes;
    case TextEncoding::SystemCodePage:
      return files.SystemCodePage() == kCodePageUtf8 ? kMarks[0].bytes : std::string_view();
  }
  return {};
}

// No validation: an odd final byte is ignored.
Text DecodeUtf16(std::string_view bytes, bool bigEndian) {
  Text text(bytes.size() / 2, u'\0');
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned lo = b[2 * i + (bigEndian ? 1 : 0)];
    const unsigned hi = b[2 * i + (bigEndian ? 0 : 1)];
    text[i] = static_cast<char16_t>(lo | (hi << 8));
  }
  return text;
}

std::string EncodeUtf16(TextView text, bool bigEndian) {
  std::string bytes(text.size() * 2, '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    const char lo = static_cast<char>(text[i] & 0xFF);
    const char hi = static_cast<char>(text[i] >> 8);
    bytes[2 * i] = bigEndian ? hi : lo;
    bytes[2 * i + 1] = bigEndian ? lo : hi;
  }
  return bytes;
}

Text Decode(TextEncoding encoding, std::string_view bytes, TextFiles& files) {
  switch (encoding) {
    case TextEncoding::Utf8:
      return files.Decode(kCodePageUtf8, true, bytes);
    case TextEncoding::Utf16LE:
      return DecodeUtf16(bytes, false);
    case TextEncoding::Utf16BE:
      return DecodeUtf16(bytes, true);
    case TextEncoding::SystemCodePage:
      break;
  }
  return files.Decode(files.SystemCodePage(), false, bytes);
}

std::string Encode(TextEncoding encoding, TextView text, TextFiles& files) {
  switch (encoding) {
    case TextEncoding::Utf8:
      return files.Encode(kCodePageUtf8, text);
    case TextEncoding::Utf16LE:
      return EncodeUtf16(text, false);
    case TextEncoding::Utf16BE:
      return EncodeUtf16(text, true);
    case TextEncoding::SystemCodePage:
      break;
  }
  return files.Encode(files.SystemCodePage(), text);
}

// The format with its two "%s" replaced, in order, by the full path and the
// system's text for the error.
Text FailureMessage(TextView format, const Text& path, uint32_t error, TextFiles& files) {
  const Text arguments[] = {files.FullPath(path), TrimErrorText(files.ErrorText(error))};
  Text message;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u's' && next < 2) {
      message += arguments[next++];
      ++i;
    } else {
      message += format[i];
    }
  }
  return message;
}

// Each write is repeated for the bytes that remain; false when one fails or
// writes nothing.
bool WriteAll(OpenTextFile& file, std::string_view bytes, uint32_t& error) {
  while (!bytes.empty()) {
    const size_t written = file.Write(bytes, error);
    if (written == 0 || written > bytes.size()) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

// Twelve hex digits that no other save is likely to pick at the same moment.
Text RandomToken() {
  static std::atomic<uint64_t> calls{0};
  uint64_t bits = 0;
  try {
    std::random_device device;
    bits = (static_cast<uint64_t>(device()) << 32) ^ device();
  } catch (...) {
    // No random device: the clock and the call count still differ between
    // saves, and a taken name only costs another try.
  }
  bits ^= static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  bits ^= calls.fetch_add(1) * 0x9E3779B97F4A7C15u;
  Text token;
  for (int i = 0; i < 12; ++i, bits >>= 4) token.push_back(u"0123456789abcdef"[bits & 15]);
  return token;
}

// The temporary file of a save, removed unless it was given its name: on a
// failure, and on any error raised while it was written.
class TemporaryFile {
 public:
  explicit TemporaryFile(TextFiles& files) : files_(files) {}
  ~TemporaryFile() {
    if (file_ || !path_.empty()) Discard();
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Makes a new file beside `path`; false with the error code when it cannot.
  bool Create(const Text& path, uint32_t& error) {
    // A name can be taken by chance or by someone who guessed it: try others.
    constexpr int kAttempts = 16;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      const Text temporary = TemporaryPathFor(path, RandomToken());
      // Known before it exists, so that an interruption right after the
      // creation still finds it.
      files_.SetPendingTemporary(temporary);
      error = 0;
      file_ = files_.CreateNew(temporary, error);
      if (file_) {
        path_ = temporary;
        return true;
      }
      files_.SetPendingTemporary(Text());
      if (error != kNameTakenError) return false;
    }
    return false;
  }
  OpenTextFile& File() { return *file_; }
  // Closes the file without a word more (the save reports its own failure).
  void Close() { file_.reset(); }
  bool GiveName(const Text& path, uint32_t& error) {
    if (!files_.Replace(path_, path, error)) return false;
    path_.clear();
    files_.SetPendingTemporary(Text());
    return true;
  }
  void Discard() {
    file_.reset();  // closed first: Windows removes no open file
    files_.Remove(path_);
    path_.clear();
    files_.SetPendingTemporary(Text());
  }

 private:
  TextFiles& files_;
  std::unique_ptr<OpenTextFile> file_;
  Text path_;
};

// A save: the bytes go to a new file under a temporary name beside `path`,
// which takes the name `path` once the last byte is on the disk. `writeBody`
// writes the bytes and reports a failure with its error code.
template <typename WriteBody>
void SaveThroughTemporary(const Text& path, TextFiles& files, WriteBody writeBody) {
  TemporaryFile temporary(files);
  uint32_t error = 0;
  if (!temporary.Create(path, error)) {
    throw Error(FailureMessage(kCreateFailureFormat, path, error, files));
  }
  const bool written = writeBody(temporary.File(), error) && temporary.File().Finish(error);
  temporary.Close();
  if (!written) {
    temporary.Discard();
    throw Error(kWriteFailureMessage, files.FullPath(path),
                error == 0 ? Text() : TrimErrorText(files.ErrorText(error)));
  }
  if (!temporary.GiveName(path, error)) {
    temporary.Discard();
    throw Error(FailureMessage(kCreateFailureFormat, path, error, files));
  }
}

}  // namespace

Text TrimErrorText(Text text) {
  size_t n = text.size();
  while (n > 0 && (text[n - 1] <= u' ' || text[n - 1] == u'.')) --n;
  text.resize(n);
  return text;
}

Text TemporaryPathFor(const Text& path, TextView token) {
  // After the last separator of any platform's kind, a drive's colon among
  // them: on POSIX "\" and ":" belong to the name, and the temporary file is
  // then still in the same folder.
  const size_t nameStart = path.find_last_of(u"/\\:") + 1;  // 0 when there is none
  Text temporary = path.substr(0, nameStart);
  temporary += u'.';
  temporary.append(path, nameStart);
  temporary += u'.';
  temporary += token;
  temporary += kTemporarySuffix;
  return temporary;
}

void LoadFromFile(StringList& list, const Text& path, TextFiles& files) {
  uint32_t error = 0;
  std::string bytes;
  {
    std::unique_ptr<OpenTextFile> file = files.OpenForRead(path, error);
    if (!file) throw Error(FailureMessage(kOpenFailureFormat, path, error, files));
    if (!file->ReadAll(bytes, error)) {
      throw Error(kReadFailureMessage, files.FullPath(path),
                  error == 0 ? Text() : TrimErrorText(files.ErrorText(error)));
    }
  }  // closed before decoding: nothing below needs the file

  TextEncoding encoding = TextEncoding::SystemCodePage;
  std::string_view content = bytes;
  for (const Mark& mark : kMarks) {
    if (content.starts_with(mark.bytes)) {
      encoding = mark.encoding;
      content.remove_prefix(mark.bytes.size());
      break;
    }
  }
  // The encoding found is kept even when decoding then fails; only the lines
  // stay as they were.
  list.fileEncoding = encoding;
  const Text text = Decode(encoding, content, files);
  if (!content.empty() && text.empty()) {
    throw Error(kDecodingFailureMessage, files.FullPath(path), Text());
  }
  std::string().swap(bytes);  // not needed any more: keep the peak to the text and its lines

  StringList loaded;
  loaded.SetText(text);
  list.Lines().swap(loaded.Lines());
}

void SaveToFile(const StringList& list, const Text& path, TextFiles& files) {
  const TextEncoding encoding = list.fileEncoding.value_or(TextEncoding::SystemCodePage);
  const std::string_view mark = MarkOf(encoding, files);
  const std::string bytes = Encode(encoding, list.GetText(), files);
  SaveThroughTemporary(path, files, [&](OpenTextFile& file, uint32_t& error) {
    return WriteAll(file, mark, error) && WriteAll(file, bytes, error);
  });
}

void SavePiecesToFile(const std::vector<TextView>& pieces, std::optional<TextEncoding> fileEncoding,
                      const Text& path, TextFiles& files) {
  const TextEncoding encoding = fileEncoding.value_or(TextEncoding::SystemCodePage);
  const std::string_view mark = MarkOf(encoding, files);
  SaveThroughTemporary(path, files, [&](OpenTextFile& file, uint32_t& error) {
    // The parts end between pieces and never inside a surrogate pair, so they
    // encode to the bytes of the whole text.
    constexpr size_t kPartSize = 1 << 18;
    bool ok = WriteAll(file, mark, error);
    Text part;
    part.reserve(kPartSize);
    auto flush = [&] {
      ok = ok && WriteAll(file, Encode(encoding, part, files), error);
      part.clear();
    };
    for (size_t i = 0; ok && i < pieces.size(); ++i) {
      const TextView piece = pieces[i];
      if (part.size() + piece.size() > kPartSize && !part.empty() &&
          !(part.back() >= 0xD800 && part.back() <= 0xDBFF)) {
        flush();
      }
      part.append(piece);
    }
    if (ok && !part.empty()) flush();
    return ok;
  });
}

}  // namespace ostrivel
