#pragma once
// Loading a string list from a file and saving it to one: the byte-order marks,
// the encodings and the failures with their messages. The logic is written
// once on top of the primitives of TextFiles, which answer the way Windows
// answers; each back end (Win32, POSIX, a test fake) implements them.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"
#include "page/string_list.h"

namespace ostrivel {

inline constexpr uint32_t kCodePageUtf8 = 65001;

// The messages of the failures, exactly as raised.
inline constexpr char16_t kOpenFailureFormat[] = u"Cannot open file \"%s\". %s";
inline constexpr char16_t kCreateFailureFormat[] = u"Cannot create file \"%s\". %s";
inline constexpr char16_t kDecodingFailureMessage[] =
    u"No mapping for the Unicode character exists in the target multi-byte code page";
inline constexpr char16_t kWriteFailureMessage[] = u"Stream write error";
inline constexpr char16_t kReadFailureMessage[] = u"Stream read error";

// ERROR_FILE_EXISTS, also what EEXIST maps to: a new file's name is taken.
inline constexpr uint32_t kNameTakenError = 80;
// What a save's temporary file is called after its page, for whoever finds
// one left behind by a process that was killed.
inline constexpr char16_t kTemporarySuffix[] = u".ostrivel-tmp";

// An open file; destroying it closes it (CloseHandle, close).
class OpenTextFile {
 public:
  virtual ~OpenTextFile() = default;
  // The whole file from its start to its end. False when reading fails, with
  // the error code (0 when there is none).
  virtual bool ReadAll(std::string& bytes, uint32_t& error) = 0;
  // One WriteFile / write call: the number of bytes written; 0 when the call
  // fails, with the error code, or writes nothing, with the code 0.
  virtual size_t Write(std::string_view bytes, uint32_t& error) = 0;
  // Puts what was written on the disk and closes the file (FlushFileBuffers,
  // fsync, then close). False with the error code when either fails: a disk
  // that fills up, or a network share that refuses, may say so only here.
  virtual bool Finish(uint32_t& error) = 0;
};

class TextFiles {
 public:
  virtual ~TextFiles() = default;

  // CreateFileW(GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
  // FILE_ATTRIBUTE_NORMAL): null with the Windows error code when it fails.
  virtual std::unique_ptr<OpenTextFile> OpenForRead(const Text& path, uint32_t& error) = 0;
  // A file made new for writing, never one that exists and never through a
  // link: CreateFileW(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE,
  // CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT), open(O_CREAT | O_EXCL |
  // O_NOFOLLOW, 0666). Null with the error code when it fails,
  // kNameTakenError when anything at all (a link too) has the name. Others
  // may only delete it while it is open: an interruption removes it.
  virtual std::unique_ptr<OpenTextFile> CreateNew(const Text& path, uint32_t& error) = 0;
  // Gives the file `from` the name `to` in the same folder, replacing whatever
  // has that name; a link there is replaced, not followed (MoveFileExW with
  // MOVEFILE_REPLACE_EXISTING, rename). False with the error code.
  virtual bool Replace(const Text& from, const Text& to, uint32_t& error) = 0;
  // DeleteFileW / unlink of a regular file.
  virtual bool Remove(const Text& path) = 0;
  // The file a save is writing under its temporary name, empty when none: an
  // interruption of the process removes it (RemovePendingTemporaryFile).
  virtual void SetPendingTemporary(const Text& path) = 0;
  // GetFullPathNameW; the path as given when that fails.
  virtual Text FullPath(const Text& path) = 0;
  // The system's message text for an error code, as the system gives it
  // (FormatMessageW, strerror); the caller trims it.
  virtual Text ErrorText(uint32_t code) = 0;
  // GetACP: the code page of text files without a mark.
  virtual uint32_t SystemCodePage() = 0;
  // MultiByteToWideChar(codePage, strict ? MB_ERR_INVALID_CHARS : 0): empty
  // when strict decoding meets an ill-formed sequence.
  virtual Text Decode(uint32_t codePage, bool strict, std::string_view bytes) = 0;
  // WideCharToMultiByte(codePage, 0, no default character): what the code
  // page cannot represent becomes its substitution character.
  virtual std::string Encode(uint32_t codePage, TextView text) = 0;
};

// The platform's text files (back end chosen by the build).
TextFiles& SystemTextFiles();

// Removes the file a save of SystemTextFiles() is writing, if any. Safe in a
// signal handler (POSIX) and in a console control handler (Windows).
void RemovePendingTemporaryFile() noexcept;

// Replaces the lines of `list` by the decoded content of the file and sets its
// file encoding. Raises Error with the open, read or decoding failure; the
// list is left as it was on failure.
void LoadFromFile(StringList& list, const Text& path, TextFiles& files);

// Writes the list text in the list's file encoding (the system code page when
// the list was never loaded), after the encoding's mark. The bytes go to a new
// temporary file in the same folder, which takes the name `path` only once it
// is complete: no one ever sees a file cut short under that name, two saves
// to one name leave one whole file, and a link at the name is replaced, not
// followed. Raises Error with the create or write failure, naming `path`; the
// temporary file is removed then, and what had the name keeps it.
void SaveToFile(const StringList& list, const Text& path, TextFiles& files);

// Saves as SaveToFile would a list with this file encoding whose text is the
// pieces one after another. The text is encoded and written a part at a time,
// so that a large page is never held whole, in either form.
void SavePiecesToFile(const std::vector<TextView>& pieces, std::optional<TextEncoding> encoding,
                      const Text& path, TextFiles& files);

// The temporary file a save to `path` writes first: in the same folder, named
// "." + the file's name + "." + `token` + kTemporarySuffix.
Text TemporaryPathFor(const Text& path, TextView token);

// A system error text without its trailing characters up to U+0020 and its
// trailing full stops.
Text TrimErrorText(Text text);

}  // namespace ostrivel
