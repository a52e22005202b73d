#pragma once
// The export for engines: one row per folder and file of a run, as
// newline-delimited JSON (or CSV with the same columns), written while the
// records are built.
//
// Columns, in this order: id, parent_id, kind ("folder", "file", or "link"
// for a directory link listed without being entered), name, path (the full
// path as the file system gives it, with the platform's separators), size
// (bytes; a folder's is its subtree total), mtime (ISO 8601 local time with
// its UTC offset, from the file time), mtime_text (the page's local text),
// own_bytes and own_files (the files directly inside: 0 for a file),
// total_bytes and total_files (the whole subtree: a file's is itself). Every
// row has every column, and the numbers are never null: an engine that
// guesses the schema from the first rows (DuckDB reads 20480), which are all
// files, still sees every column with its type.
//
// An id is the 64-bit FNV-1a hash of the path relative to the source root,
// in UTF-8 with "/" between its parts, as 16 hexadecimal digits: the same
// entry keeps its id from run to run, whatever else changes in the tree and
// wherever the tree is mounted. The root's relative path is empty.
//
// File rows are written as each folder's record is built; with a helper
// thread the folders come in no fixed order. Folder rows follow at the end,
// in catalogue order, once the subtree totals are known: only a few numbers
// per folder are held meanwhile, never the rows.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"
#include "scan/file_system.h"
#include "scan/record_observer.h"

namespace ostrivel {

class RegionalSettings;

enum class ExportFormat { Ndjson, Csv };

// A file being written; closed when destroyed.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // All of the bytes, or false with the system's reason.
  virtual bool Write(std::string_view bytes, Text& reason) = 0;
  // False with the system's reason when what was written may not be kept.
  virtual bool Close(Text& reason) = 0;
};

class OutputFiles {
 public:
  virtual ~OutputFiles() = default;
  // A new file, replacing one of that name; null with the system's reason.
  virtual std::unique_ptr<OutputFile> Create(const Text& path, Text& reason) = 0;
  virtual void Remove(const Text& path) = 0;
};

// The platform's files (back end chosen by the build).
OutputFiles& SystemOutputFiles();

// JSON string contents (without the quotes) in UTF-8: '"', "\" and U+0000 to
// U+001F escaped, a surrogate without its pair (a POSIX name that is not
// UTF-8, a broken Windows name) written as U+FFFD.
void AppendJsonText(std::string& out, TextView text);
// One CSV cell for a text: a text beginning with "=", "+", "-", "@", a tab
// or a CR gets a "'" before it, so that a spreadsheet takes no formula from
// it; quoted (quotes doubled) when it holds a comma, a quote, CR or LF.
void AppendCsvText(std::string& out, TextView text);
// The local time of a file time as "2018-12-08T17:30:00+08:00" (seconds
// truncated); in UTC ("+00:00") when the local time cannot be had or its
// offset is not in whole minutes; empty outside the years 1 to 9999.
std::string IsoDateTime(uint64_t fileTime, FileSystem& fs);
// The id of a path relative to the source root (see above).
uint64_t PathId(TextView relative, PathStyle style);

class ListingExport : public RecordObserver {
 public:
  // Creates the file at once, so that a path that cannot be written fails
  // before the walk: Error "Cannot create file "…". reason". `path` is
  // named in messages as given.
  ListingExport(ExportFormat format, const Text& path, OutputFiles& files,
                const RegionalSettings& regional, FileSystem& fs);
  // An export whose run did not reach its end is removed, not left half written.
  ~ListingExport() override;
  ListingExport(const ListingExport&) = delete;
  ListingExport& operator=(const ListingExport&) = delete;

  void RecordsStarting(const Text& sourceRoot, const StringList& dirList) override;
  void FolderRecorded(const RecordedFolder& folder) override;
  // The folder rows; closes the file. Error "Cannot write file "…". reason"
  // when any write failed (the partial file is removed).
  void RecordsFinished() override;

  bool Complete() const { return complete_; }
  int64_t Rows() const { return rows_; }

 private:
  struct Folder {
    int64_t ownBytes = 0;
    int64_t ownFiles = 0;
    int64_t totalBytes = 0;
    int64_t totalFiles = 0;
    uint64_t writeTime = 0;
    double timeValue = 0.0;
    int32_t parent = -1;
    uint8_t flags = 0;
  };
  // One row; texts that do not apply are null.
  struct Row {
    uint64_t id = 0;
    bool hasParent = false;
    uint64_t parentId = 0;
    std::string_view kind;
    TextView name;
    TextView path;
    int64_t size = 0;
    std::string_view mtime;  // empty: null
    bool hasTimeText = false;
    TextView timeText;
    int64_t ownBytes = 0;
    int64_t ownFiles = 0;
    int64_t totalBytes = 0;
    int64_t totalFiles = 0;
  };

  void AppendRow(std::string& out, const Row& row) const;
  // Under the lock: into the buffer, written out when it is full.
  void Put(std::string_view rows);
  void Flush();
  void Fail(const Text& reason);
  TextView Relative(TextView path) const;
  void ResolveParents();
  TextView FolderName(int32_t index) const;

  ExportFormat format_;
  Text path_;
  OutputFiles& files_;
  const RegionalSettings& regional_;
  FileSystem& fs_;
  PathStyle style_;
  std::unique_ptr<OutputFile> file_;

  std::mutex mutex_;
  std::string buffer_;
  Text failure_;  // the first write failure's reason
  bool failed_ = false;
  bool complete_ = false;
  int64_t rows_ = 0;

  Text root_;
  const StringList* dirList_ = nullptr;
  std::vector<Folder> folders_;
};

}  // namespace ostrivel
