#pragma once
// The listing run: the output folder, the catalogue, one record per catalogued
// directory, the page, and the completion message with the elapsed seconds.
// The window and the command line drive it through a ListingUi.

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "core/text.h"
#include "page/page_generation.h"
#include "scan/file_queries.h"
#include "scan/records.h"

namespace ostrivel {

class Clock;
class Collation;
class FileSystem;
class ListingUi;
struct ListingProgress;
class RecordObserver;
class RegionalSettings;
class TextFiles;

// What a second thread builds records with, alongside the run's own thread: a
// file system and a collation of its own, which nothing else uses during a
// run. The records come out the same; they are ready sooner on two cores.
struct RecordHelper {
  FileSystem& fs;
  Collation& collation;
};

struct ListingServices {
  FileSystem& fs;
  Collation& collation;
  TextFiles& textFiles;
  Clock& clock;
  RegionalSettings& regional;
  // Without one, every record is built on the run's thread. Only for a user
  // interface whose handlers leave the run's state alone while it runs: the
  // helper reads the catalogue meanwhile.
  const RecordHelper* helper = nullptr;
  // Told what every record holds (the command line's export); none for the
  // window. It sees every record of a run, from either thread.
  RecordObserver* observer = nullptr;
};

// How the last run that was not refused ended. A missing template, or a
// failure of the page itself, leaves BuildListing as Error, with the outcome
// TemplateMissing or PageFailed. NoPage: the records were built and no page
// was asked for.
enum class ListingOutcome { NotRun, Cancelled, TemplateMissing, PageFailed, PageWritten, NoPage };

inline constexpr char16_t kOutputPrompt[] = u"请选择快照文件保存的路径";
inline constexpr char16_t kCompletionCaption[] = u"操作完成";

// The shared state (DirList, SubDirList, FileList, RecordLines, FileCount,
// TotalSize, SourceRoot, AppDir) lives as long as the run object and keeps a
// run's results until the next run clears them.
class ListingRun : public ListingState {
 public:
  ListingRun(ListingServices services, Text appDir);

  // One whole run. A call made while a run is in progress (from a handler
  // inside ProcessPendingMessages) returns at once and changes nothing: the
  // run in progress owns the shared lists and counters.
  void BuildListing(ListingUi& ui);
  bool InProgress() const { return inProgress_; }

  // The template: AppDir followed by template.html unless set otherwise.
  void SetTemplatePath(Text path) { templatePath_ = std::move(path); }
  // How the catalogue walk treats directory links; they are entered by default.
  void SetWalkOptions(const WalkOptions& options) { walkOptions_ = options; }
  // Names in the page link to the files; without, they are plain names.
  void SetFileLinks(std::optional<FileLinks> links) { fileLinks_ = std::move(links); }
  // Without the page, a run builds the records for its observer alone.
  void SetWritePage(bool write) { writePage_ = write; }
  Text TemplatePath() const;

  ListingOutcome LastOutcome() const { return outcome_; }
  // The page the last run wrote; empty when it wrote none.
  const Text& PagePath() const { return pagePath_; }

 private:
  // The records of the whole catalogue, built on this thread and the helper's.
  void BuildRecordsWithHelper(ListingUi& ui, const RecordServices& own, ListingProgress& progress,
                              const std::function<uint32_t()>& elapsed);

  ListingServices services_;
  Text templatePath_;
  WalkOptions walkOptions_;
  std::optional<FileLinks> fileLinks_;
  bool writePage_ = true;
  bool inProgress_ = false;
  ListingOutcome outcome_ = ListingOutcome::NotRun;
  Text pagePath_;
};

}  // namespace ostrivel
