#include "scan/records.h"

#include <optional>
#include <utility>
#include <vector>

#include "core/error.h"
#include "page/date_time.h"
#include "scan/catalogue.h"
#include "scan/file_queries.h"
#include "scan/listing_ui.h"
#include "scan/record_observer.h"

namespace ostrivel {
namespace {

void AppendEscapedAmp(Text& out, TextView text) {
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&') {
      out.append(text, start, i - start);
      out.append(u"&amp;");
      start = i + 1;
    }
  }
  out.append(text, start, TextView::npos);
}

bool NeedsReference(char16_t c) {
  return (c < 0x20) | (c == 0x7F) | (c == u'&') | (c == u'"') | (c == u'<') | (c == u'>') |
         (c == u'\\');
}

void AppendEscapedPosix(Text& out, TextView text) {
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (!NeedsReference(c)) continue;
    out.append(text, start, i - start);
    switch (c) {
      case u'&':
        out.append(u"&amp;");
        break;
      case u'"':
        out.append(u"&quot;");
        break;
      case u'<':
        out.append(u"&lt;");
        break;
      case u'>':
        out.append(u"&gt;");
        break;
      default:
        out.append(u"&#");
        out.append(Decimal(c));
        out.push_back(u';');
        break;
    }
    start = i + 1;
  }
  out.append(text, start, TextView::npos);
}

void AppendEscaped(Text& out, TextView text, PathStyle style) {
  if (style == PathStyle::Posix) {
    AppendEscapedPosix(out, text);
  } else {
    AppendEscapedAmp(out, text);
  }
}

// Appends a listing to a scratch list that was just cleared, without copying
// the paths.
void Fill(StringList& list, std::vector<Text> paths) {
  if (list.Count() == 0) {
    list.Lines() = std::move(paths);
  } else {
    for (Text& path : paths) list.Add(std::move(path));
  }
}

// What an observed record gathers besides its text: the names and where the
// time texts stand in the files text, so that the text itself is built as
// without an observer. One per thread, its room reused from record to record.
struct Observed {
  struct File {
    size_t nameAt, nameSize, timeAt, timeSize;
    int32_t listed;
    int64_t size;
    uint64_t writeTime;
  };
  Text names;
  std::vector<File> files;
  std::vector<RecordedFile> recorded;
  std::vector<int32_t> subfolders;

  static Observed& ForThisThread() {
    thread_local Observed observed;
    observed.names.clear();
    observed.files.clear();
    observed.recorded.clear();
    observed.subfolders.clear();
    return observed;
  }
};

}  // namespace

int64_t WrappingAdd(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

Text EscapeAmp(TextView text, PathStyle style) {
  Text out;
  out.reserve(text.size());
  AppendEscaped(out, text, style);
  return out;
}

Text DirectoryRecord(int32_t index, const StringList& dirList, RecordWork work,
                     const RecordServices& services) {
  FileQueries& queries = services.queries;
  const PathStyle style = queries.Fs().Style();
  work.fileList.Clear();
  // A copy: handlers that run inside ProcessPendingMessages cannot pull it away.
  const Text path = dirList[index];
  RecordObserver* const observer = services.observer;
  Observed* observed = observer != nullptr ? &Observed::ForThisThread() : nullptr;
  RecordedFolder facts{.index = index, .path = path, .fs = queries.Fs()};

  // [A] The directory's own entry.
  Text entry;
  entry.reserve(path.size() + 32);
  entry.push_back(u'"');
  AppendEscaped(entry, path, style);
  try {
    std::optional<uint64_t> fileTime;
    const double value = queries.DirectoryWriteTime(path, fileTime);
    entry.append(u"*0*");
    AppendNumericDateTime(entry, services.regional.Format(), value);
    facts.hasTime = true;
    facts.timeValue = value;
    facts.hasWriteTime = fileTime.has_value();
    facts.writeTime = fileTime.value_or(0);
  } catch (const Error&) {
    entry.append(u"*0*-");
  }
  entry.push_back(u'"');

  // A link the walk did not enter: its contents are listed elsewhere, and
  // listing them here too would count them twice.
  if (services.unentered != nullptr && !services.unentered->empty() &&
      services.unentered->count(path) != 0) {
    Text record = u"D.p([";
    record.append(entry);
    record.append(u",0,\"\"])");
    if (observer != nullptr) {
      facts.unentered = true;
      observer->FolderRecorded(facts);
    }
    return record;
  }

  // [B] The file entries, in name order of the full paths.
  Text files;
  int64_t sizeSum = 0;
  try {
    Fill(work.fileList, queries.ListFiles(path));
    SortByName(work.fileList, services.collation);
    FileEntry file;  // one for every file: its name's room is reused
    for (int32_t i = 0; i < work.fileList.Count(); ++i) {
      // [C] One file. A time that cannot be converted leaves the size counted
      // but the file without an entry.
      try {
        if (queries.LookUpFile(work.fileList[i], file)) {
          sizeSum = WrappingAdd(sizeSum, file.Size);
          const double value = queries.FileTimeToLocalDateTime(file.WriteTime);
          files.append(u",\"");
          AppendEscaped(files, file.Name, style);
          files.push_back(u'*');
          files.append(Decimal(file.Size));
          files.push_back(u'*');
          const size_t timeAt = files.size();
          AppendNumericDateTime(files, services.regional.Format(), value);
          if (observed != nullptr) {
            observed->files.push_back({observed->names.size(), file.Name.size(), timeAt,
                                       files.size() - timeAt, i, file.Size, file.WriteTime});
            observed->names.append(file.Name);
          }
          files.push_back(u'"');
          ++work.fileCount;
        }
      } catch (const Error&) {
      }
      services.ui.ProcessPendingMessages();
    }
  } catch (const Error&) {
    files.clear();
    if (observed != nullptr) observed->files.clear();
  }

  work.totalSize = WrappingAdd(work.totalSize, sizeSum);

  // [D] The catalogue indices of the subdirectories, in their name order.
  work.subDirList.Clear();
  Text indices;
  try {
    Fill(work.subDirList, queries.ListSubdirectories(path));
    SortByName(work.subDirList, services.collation);
    for (int32_t i = 0; i < work.subDirList.Count(); ++i) {
      int32_t found = 0;
      if (work.dirIndex.Find(dirList, work.subDirList[i], services.collation, found)) {
        indices.push_back(u'*');
        indices.append(Decimal(found));
        if (observed != nullptr) observed->subfolders.push_back(found);
      }
      services.ui.ProcessPendingMessages();
    }
  } catch (const Error&) {
    indices.clear();
    if (observed != nullptr) observed->subfolders.clear();
  }
  if (!indices.empty() && indices.front() == u'*') indices.erase(0, 1);

  const Text sum = files.empty() ? Text() : Decimal(sizeSum);
  Text record;
  record.reserve(5 + entry.size() + files.size() + 1 + sum.size() + 2 + indices.size() + 3);
  record.append(u"D.p([");
  record.append(entry);
  if (files.empty()) {
    record.append(u",0");
  } else {
    record.append(files);
    record.push_back(u',');
    record.append(sum);
  }
  record.append(u",\"");
  record.append(indices);
  record.append(u"\"])");

  if (observer != nullptr) {
    const TextView names = observed->names;
    const TextView filesText = files;
    for (const Observed::File& f : observed->files) {
      observed->recorded.push_back({names.substr(f.nameAt, f.nameSize), work.fileList[f.listed],
                                    f.size, f.writeTime, filesText.substr(f.timeAt, f.timeSize)});
    }
    // The page reads the sum only after file entries.
    facts.sizeSum = files.empty() ? 0 : sizeSum;
    facts.files = observed->recorded;
    facts.subfolders = observed->subfolders;
    observer->FolderRecorded(facts);
  }
  return record;
}

void AppendDirectoryRecord(int32_t index, ListingState& state, const RecordServices& services) {
  RecordWork work{state.FileList, state.SubDirList, state.DirIndex, state.FileCount,
                  state.TotalSize};
  state.RecordLines.Add(DirectoryRecord(index, state.DirList, work, services));
}

void ConvertRecordBlock(StringList& recordLines) {
  // Turning "\" into "/" line by line gives the same text as doing it on the
  // joined block. Only a line holding a line break (a source root typed with
  // one) needs the block split again, as setting the list text would.
  // Written without branches, so that the compiler can take many characters
  // at a time: the block is the whole page.
  bool split = false;
  for (Text& line : recordLines.Lines()) {
    bool breaks = false;
    for (char16_t& c : line) {
      breaks |= (c == u'\r') | (c == u'\n') | (c == u'\0');
      c = c == u'\\' ? u'/' : c;
    }
    split |= breaks;
  }
  if (split) recordLines.SetText(recordLines.GetText());
}

}  // namespace ostrivel
