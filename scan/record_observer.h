#pragma once
// What the records hold, as structured facts, for a front end that writes
// them somewhere besides the page (the command line's export). The window
// gives no observer, and the records are built exactly as without one.

#include <cstdint>
#include <span>

#include "core/text.h"

namespace ostrivel {

class FileSystem;
class StringList;

// One file entry of a record.
struct RecordedFile {
  TextView name;  // as the lookup reported it, as the record writes it
  TextView path;  // the listed path, as the file system gave it
  int64_t size = 0;
  uint64_t writeTime = 0;  // FILETIME, UTC, as the lookup reported it
  TextView timeText;       // the record's local time text
};

// One record.
struct RecordedFolder {
  int32_t index = 0;  // in the catalogue
  TextView path;      // the catalogue entry
  // A directory link the walk listed without entering: no files, no subfolders.
  bool unentered = false;
  // The record's time: none when it reads "*0*-"; otherwise the value written
  // and, when it came from one, the file time behind it.
  bool hasTime = false;
  double timeValue = 0.0;
  bool hasWriteTime = false;
  uint64_t writeTime = 0;
  int64_t sizeSum = 0;  // the record's sum, as the page counts it
  std::span<const RecordedFile> files;
  std::span<const int32_t> subfolders;  // catalogue indices, as written
  // The file system of the thread that built the record, for time conversions.
  FileSystem& fs;
};

class RecordObserver {
 public:
  virtual ~RecordObserver() = default;
  // The catalogue is complete; no record is built yet.
  virtual void RecordsStarting(const Text& sourceRoot, const StringList& dirList) = 0;
  // After each record, from the thread that built it: with a helper thread,
  // two calls for different folders can run at the same time, in no
  // particular order. A failure thrown here ends the run.
  virtual void FolderRecorded(const RecordedFolder& folder) = 0;
  // After the last record, before the page; on the run's thread.
  virtual void RecordsFinished() = 0;
};

}  // namespace ostrivel
