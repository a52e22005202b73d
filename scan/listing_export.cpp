/*
 * Turns the walk's records into an export file of rows, one per file and one per folder, in either
 * NDJSON or CSV. The constructor creates the output at once. RecordsStarting sizes one small
 * Folder slot per catalogued directory and writes the CSV header. Each FolderRecorded call then
 * writes that folder's file rows and stores its own sums and parent links under the mutex.
 * RecordsFinished resolves every folder's parent, adds the subtree totals from the leaves upward,
 * writes the folder rows and closes the file. Rows go through a shared buffer that Put flushes at
 * 1 MiB; the first write failure is kept and stops all later writes.
 */
#include "scan/listing_export.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "core/error.h"
#include "page/date_time.h"
#include "page/string_list.h"

namespace ostrivel {
namespace {

// Buffer size that triggers a write, 1 << 20 = 1048576 bytes; folder rows are batched against the
// same limit.
constexpr size_t kFlushBytes = 1 << 20;

// Single-bit flags combined into Folder::flags.
constexpr uint8_t kRecorded = 1;
constexpr uint8_t kHasTime = 2;
constexpr uint8_t kHasWriteTime = 4;
constexpr uint8_t kUnentered = 8;

constexpr char kCsvHeader[] =
    "id,parent_id,kind,name,path,size,mtime,mtime_text,own_bytes,own_files,total_bytes,"
    "total_files\r\n";

// A "/" separates on every style, and a "\" separates only on Windows, so a POSIX name may hold a
// backslash.
bool IsSeparator(char16_t c, PathStyle style) {
  return c == u'/' || (style == PathStyle::Windows && c == u'\\');
}

// UTF-16 to UTF-8, a surrogate without its pair as U+FFFD.
void AppendUtf8(std::string& out, TextView text) {
  // A code unit below 0x80 is one byte; others are combined with a following low surrogate when
  // they form a pair. For example, é (U+00E9) becomes 0xC3 0xA9, and D83D DE00 becomes U+1F600 and
  // four bytes.
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    if (c >= 0xD800 && c <= 0xDFFF) {
      if (c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        ++i;
      } else {
        c = 0xFFFD;
      }
    }
    if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    }
    // Every branch ends with the low six bits, so the lines above only emit the lead byte and the
    // middle continuation bytes.
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

void AppendDecimal(std::string& out, int64_t value) { out.append(std::to_string(value)); }

void AppendHexId(std::string& out, uint64_t id) {
  static constexpr char kDigits[] = "0123456789abcdef";
  // Always 16 digits, high nibble first, zero-padded: 0x1f gives "000000000000001f".
  for (int shift = 60; shift >= 0; shift -= 4) out.push_back(kDigits[(id >> shift) & 0xF]);
}

// Expects 0 to 99: two digits with a leading zero, so 7 gives "07".
void AppendTwo(std::string& out, int value) {
  out.push_back(static_cast<char>('0' + value / 10));
  out.push_back(static_cast<char>('0' + value % 10));
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar, and back.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // The year is counted from March so that the leap day falls at its end. For example, 1970-01-01
  // gives y 1969, era 4, yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, int& m, int& d) {
  // Inverse of DaysFromCivil: day 0 comes back as 1970-01-01, and negative days reach years before
  // 1970.
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = yoe + era * 400 + (m <= 2);
}

// Days between 1601-01-01, where the file-time count starts, and 1970-01-01.
constexpr int64_t kDays1601To1970 = 134774;

void AppendIso(std::string& out, int64_t y, int m, int d, int h, int n, int s, int64_t offset) {
  // Pads the year to four digits: 987 becomes "10987" and then "0987". Only years 1 to 9999 reach
  // here.
  out.append(std::to_string(y + 10000).substr(1));
  out.push_back('-');
  AppendTwo(out, m);
  out.push_back('-');
  AppendTwo(out, d);
  out.push_back('T');
  AppendTwo(out, h);
  out.push_back(':');
  AppendTwo(out, n);
  out.push_back(':');
  AppendTwo(out, s);
  out.push_back(offset < 0 ? '-' : '+');
  // The offset is in seconds and is written as hours and minutes with its sign: 28800 gives
  // "+08:00", and -16200 gives "-04:30".
  const int64_t minutes = (offset < 0 ? -offset : offset) / 60;
  AppendTwo(out, static_cast<int>(minutes / 60));
  out.push_back(':');
  AppendTwo(out, static_cast<int>(minutes % 60));
}

}  // namespace

void AppendJsonText(std::string& out, TextView text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  size_t start = 0;
  // Runs of characters that need no escape are converted to UTF-8 in one call. Surrogates are
  // never escaped, so a pair always stays inside one run and is joined there.
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0x20 && c != u'"' && c != u'\\') continue;
    AppendUtf8(out, text.substr(start, i - start));
    start = i + 1;
    switch (c) {
      case u'"':
        out.append("\\\"");
        break;
      case u'\\':
        out.append("\\\\");
        break;
      case u'\n':
        out.append("\\n");
        break;
      case u'\r':
        out.append("\\r");
        break;
      case u'\t':
        out.append("\\t");
        break;
      case u'\b':
        out.append("\\b");
        break;
      case u'\f':
        out.append("\\f");
        break;
      default:
        out.append("\\u00");
        out.push_back(kDigits[c >> 4]);
        out.push_back(kDigits[c & 0xF]);
        break;
    }
  }
  AppendUtf8(out, text.substr(start));
}

void AppendCsvText(std::string& out, TextView text) {
  // Leading characters that a spreadsheet could read as a formula force quoting and a "'" prefix.
  // For example, -5 becomes "'-5" inside quotes.
  const bool formula = !text.empty() && (text[0] == u'=' || text[0] == u'+' || text[0] == u'-' ||
                                         text[0] == u'@' || text[0] == u'\t' || text[0] == u'\r');
  const bool quoted = formula || text.find_first_of(u",\"\r\n") != TextView::npos;
  if (quoted) out.push_back('"');
  if (formula) out.push_back('\'');
  size_t start = 0;
  // Each run is copied up to and including a quote, and then one more quote is added, so a"b is
  // written as "a""b". Any quote already forces the cell into quotes.
  for (size_t i = text.find(u'"'); i != TextView::npos; i = text.find(u'"', i + 1)) {
    AppendUtf8(out, text.substr(start, i + 1 - start));
    out.push_back('"');
    start = i + 1;
  }
  AppendUtf8(out, text.substr(start));
  if (quoted) out.push_back('"');
}

std::string IsoDateTime(uint64_t fileTime, FileSystem& fs) {
  // A file time counts 100-ns ticks, so dividing by 10,000,000 gives whole seconds since 1601; the
  // fractions are dropped.
  const int64_t seconds = static_cast<int64_t>(fileTime / 10000000ULL);
  const int64_t days = seconds / 86400 - kDays1601To1970;
  const int64_t utc = days * 86400 + seconds % 86400;  // since 1970
  int64_t y = 0;
  int m = 0, d = 0;
  std::string out;
  CalendarFields local;
  // The local fields are turned back into seconds since 1970 and compared with the UTC value to
  // find the offset. For example, local 17:30 against 09:30 UTC gives 28800 s, which is written as
  // "+08:00".
  if (fs.FileTimeToLocalFields(fileTime, local) && local.year >= 1 && local.year <= 9999) {
    const int64_t offset = DaysFromCivil(local.year, local.month, local.day) * 86400 +
                           local.hour * 3600 + local.minute * 60 + local.second - utc;
    // An offset that is not whole minutes, or is a day or more, cannot be shown as ±hh:mm, so the
    // UTC branch below is used instead.
    if (offset % 60 == 0 && offset > -86400 && offset < 86400) {
      AppendIso(out, local.year, local.month, local.day, local.hour, local.minute, local.second,
                offset);
      return out;
    }
  }
  // Fallback in UTC with offset 0. A date outside years 1 to 9999 gives the empty string, which a
  // row writes as a null or empty mtime.
  CivilFromDays(days, y, m, d);
  if (y < 1 || y > 9999) return out;
  const int64_t rest = seconds % 86400;
  AppendIso(out, y, m, d, static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
            static_cast<int>(rest % 60), 0);
  return out;
}

uint64_t PathId(TextView relative, PathStyle style) {
  // The buffer is reused per thread to avoid an allocation on every call, since several threads
  // may hash at once.
  thread_local std::string bytes;
  bytes.clear();
  ToUtf8Lossless(relative, bytes);
  // The 64-bit FNV-1a offset basis and prime. An empty path, which is the root, hashes to the
  // basis itself.
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (char b : bytes) {
    // In UTF-8 every byte of a multi-byte character is at least 0x80, so a 0x5C byte is always a
    // real backslash. Turning it into "/" gives a path the same id whichever separator wrote it.
    if (style == PathStyle::Windows && b == '\\') b = '/';
    hash ^= static_cast<unsigned char>(b);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

ListingExport::ListingExport(ExportFormat format, const Text& path, OutputFiles& files,
                             const RegionalSettings& regional, FileSystem& fs)
    : format_(format),
      path_(path),
      files_(files),
      regional_(regional),
      fs_(fs),
      style_(fs.Style()) {
  // Opening before the walk means an unwritable path fails at once, not after the scan.
  Text reason;
  file_ = files_.Create(path_, reason);
  if (!file_) throw Error(u"Cannot create file \"" + path_ + u"\". " + reason);
}

ListingExport::~ListingExport() {
  // A finished export, or one whose file was never made, is left in place. Otherwise the file is
  // closed before it is removed.
  if (complete_ || !file_) return;
  file_.reset();
  files_.Remove(path_);
}

void ListingExport::RecordsStarting(const Text& sourceRoot, const StringList& dirList) {
  root_ = sourceRoot;
  dirList_ = &dirList;
  // One slot per catalogued directory, indexed as in dirList. Each slot starts with parent -1 and
  // no flags.
  folders_.assign(static_cast<size_t>(dirList.Count()), Folder{});
  if (format_ == ExportFormat::Csv) Put(kCsvHeader);
}

TextView ListingExport::Relative(TextView path) const {
  // A path outside the root is returned unchanged. For example, root "C:\src" and path
  // "C:\src\a\b" give "a\b", and root "C:\" with "C:\a" gives "a" because the root already ends in
  // a separator. The root itself gives an empty text.
  if (!path.starts_with(root_)) return path;
  path.remove_prefix(root_.size());
  if (!path.empty() && IsSeparator(path[0], style_) &&
      (root_.empty() || !IsSeparator(root_.back(), style_))) {
    path.remove_prefix(1);
  }
  return path;
}

void ListingExport::AppendRow(std::string& out, const Row& row) const {
  // NDJSON always writes every key, with null for a missing parent, mtime or time text, so each
  // line has the same fields.
  if (format_ == ExportFormat::Ndjson) {
    out.append("{\"id\":\"");
    AppendHexId(out, row.id);
    out.append("\",\"parent_id\":");
    if (row.hasParent) {
      out.push_back('"');
      AppendHexId(out, row.parentId);
      out.push_back('"');
    } else {
      out.append("null");
    }
    out.append(",\"kind\":\"");
    out.append(row.kind);
    out.append("\",\"name\":\"");
    AppendJsonText(out, row.name);
    out.append("\",\"path\":\"");
    AppendJsonText(out, row.path);
    out.append("\",\"size\":");
    AppendDecimal(out, row.size);
    out.append(",\"mtime\":");
    if (row.mtime.empty()) {
      out.append("null");
    } else {
      out.push_back('"');
      out.append(row.mtime);
      out.push_back('"');
    }
    out.append(",\"mtime_text\":");
    if (row.hasTimeText) {
      out.push_back('"');
      AppendJsonText(out, row.timeText);
      out.push_back('"');
    } else {
      out.append("null");
    }
    out.append(",\"own_bytes\":");
    AppendDecimal(out, row.ownBytes);
    out.append(",\"own_files\":");
    AppendDecimal(out, row.ownFiles);
    out.append(",\"total_bytes\":");
    AppendDecimal(out, row.totalBytes);
    out.append(",\"total_files\":");
    AppendDecimal(out, row.totalFiles);
    out.append("}\n");
    return;
  }
  AppendHexId(out, row.id);
  out.push_back(',');
  // In CSV a missing value is an empty cell. The mtime is written raw because ISO text holds no
  // comma or quote.
  if (row.hasParent) AppendHexId(out, row.parentId);
  out.push_back(',');
  out.append(row.kind);
  out.push_back(',');
  AppendCsvText(out, row.name);
  out.push_back(',');
  AppendCsvText(out, row.path);
  out.push_back(',');
  AppendDecimal(out, row.size);
  out.push_back(',');
  out.append(row.mtime);
  out.push_back(',');
  if (row.hasTimeText) AppendCsvText(out, row.timeText);
  for (const int64_t n : {row.ownBytes, row.ownFiles, row.totalBytes, row.totalFiles}) {
    out.push_back(',');
    AppendDecimal(out, n);
  }
  out.append("\r\n");
}

void ListingExport::FolderRecorded(const RecordedFolder& folder) {
  // The rows are made outside the lock, with the calling thread's file system.
  thread_local std::string rows;
  // File rows are formatted before the lock is taken, so threads only contend for storing the sums
  // and appending to the buffer.
  rows.clear();
  const uint64_t folderId = PathId(Relative(folder.path), style_);
  for (const RecordedFile& file : folder.files) {
    const std::string mtime = IsoDateTime(file.writeTime, folder.fs);
    Row row;
    row.id = PathId(Relative(file.path), style_);
    // Every file row has its folder as parent, with zero own bytes and files and totals equal to
    // itself.
    row.hasParent = true;
    row.parentId = folderId;
    row.kind = "file";
    row.name = file.name;
    row.path = file.path;
    row.size = file.size;
    row.mtime = mtime;
    row.hasTimeText = true;
    row.timeText = file.timeText;
    // A file's subtree is the file: the sums over a folder's children are
    // the folder's totals.
    row.totalBytes = file.size;
    row.totalFiles = 1;
    AppendRow(rows, row);
  }

  std::lock_guard<std::mutex> lock(mutex_);
  // Out-of-range indexes are skipped for the folder sums, but their file rows are still written
  // below.
  if (folder.index >= 0 && static_cast<size_t>(folder.index) < folders_.size()) {
    Folder& f = folders_[static_cast<size_t>(folder.index)];
    f.ownBytes = folder.sizeSum;
    f.ownFiles = static_cast<int64_t>(folder.files.size());
    f.writeTime = folder.writeTime;
    f.timeValue = folder.timeValue;
    f.flags = kRecorded | (folder.hasTime ? kHasTime : 0) |
              (folder.hasWriteTime ? kHasWriteTime : 0) | (folder.unentered ? kUnentered : 0);
    // As the page links them: a folder belongs to the first record that
    // names it.
    for (const int32_t child : folder.subfolders) {
      // Index 0 is the root and can never be a child, and a folder cannot be its own child.
      if (child <= 0 || static_cast<size_t>(child) >= folders_.size() || child == folder.index) {
        continue;
      }
      int32_t& parent = folders_[static_cast<size_t>(child)].parent;
      // The lowest recording index wins whatever order the threads arrive in. For example, child 7
      // named by folders 5 and 3 always ends with parent 3.
      if (parent < 0 || folder.index < parent) parent = folder.index;
    }
  }
  rows_ += static_cast<int64_t>(folder.files.size());
  Put(rows);
  // Put has skipped the write, so the first failure reason is raised to the walk while the lock is
  // still held.
  if (failed_) throw Error(u"Cannot write file \"" + path_ + u"\". " + failure_);
}

void ListingExport::Put(std::string_view rows) {
  if (failed_) return;
  buffer_.append(rows);
  // Put is called under the lock from FolderRecorded, so buffer_ is only filled by one thread at a
  // time.
  if (buffer_.size() >= kFlushBytes) Flush();
}

void ListingExport::Flush() {
  if (failed_ || buffer_.empty()) return;
  Text reason;
  // The buffer is cleared even on failure. After that, failed_ makes every later Put and Flush do
  // nothing.
  if (!file_->Write(buffer_, reason)) Fail(reason);
  buffer_.clear();
}

void ListingExport::Fail(const Text& reason) {
  // Only the first reason is kept; later failures never overwrite it.
  if (failed_) return;
  failed_ = true;
  failure_ = reason;
}

// The parents as the page finds them: the first record that names a folder
// as its subfolder; a folder that no record names (its parent's listing
// failed) goes under its nearest catalogued ancestor by path, or the root.
void ListingExport::ResolveParents() {
  const auto n = static_cast<int32_t>(folders_.size());
  std::vector<int32_t> start, children, order;
  std::vector<uint8_t> seen;
  // The lambda builds a child list in compact form: start[p]..start[p+1] indexes p's children in
  // `children`. It then walks breadth-first from the root, so `order` lists every reachable folder
  // with its parent before it, and `seen` marks them.
  const auto link = [&] {
    start.assign(static_cast<size_t>(n) + 1, 0);
    for (int32_t d = 1; d < n; ++d) {
      if (folders_[d].parent >= 0) ++start[folders_[d].parent + 1];
    }
    for (int32_t d = 0; d < n; ++d) start[d + 1] += start[d];
    // Only folders 1..n-1 can have a parent, and each has at most one, so n - 1 slots are enough.
    children.assign(static_cast<size_t>(std::max(n - 1, 0)), 0);
    std::vector<int32_t> fill(start.begin(), start.end() - 1);
    for (int32_t d = 1; d < n; ++d) {
      if (folders_[d].parent >= 0) children[fill[folders_[d].parent]++] = d;
    }
    order.clear();
    seen.assign(static_cast<size_t>(n), 0);
    if (n > 0) {
      order.push_back(0);
      seen[0] = 1;
    }
    for (size_t h = 0; h < order.size(); ++h) {
      const int32_t x = order[h];
      for (int32_t k = start[x]; k < start[x + 1]; ++k) {
        if (!seen[children[k]]) {
          seen[children[k]] = 1;
          order.push_back(children[k]);
        }
      }
    }
  };
  // The root is forced to have no parent, even if some record named folder 0 as a subfolder.
  if (n > 0) folders_[0].parent = -1;
  link();
  // Folders left unreached either had no recorded parent or sit in a chain that never reaches the
  // root.
  if (static_cast<int32_t>(order.size()) < n) {
    const StringList& dirs = *dirList_;
    std::unordered_map<TextView, int32_t> byPath;
    for (int32_t d = 0; d < n; ++d) {
      if (seen[d]) byPath.emplace(TextView(dirs[d]), d);
    }
    for (int32_t d = 1; d < n; ++d) {
      const int32_t p = folders_[d].parent;
      // A folder whose recorded parent is already reached, or was placed earlier in this pass,
      // keeps that parent.
      if (seen[d] || (p >= 0 && seen[p])) {
        seen[d] = 1;
        continue;
      }
      const TextView path = dirs[d];
      int32_t found = 0;
      // Cuts are tried at each separator from the end, so the deepest placed ancestor wins. A cut
      // at 0 would give an empty prefix and is skipped. With none found, the folder goes under the
      // root.
      for (size_t cut = path.size(); cut > 0;) {
        --cut;
        if (!IsSeparator(path[cut], style_) || cut == 0) continue;
        const auto up = byPath.find(path.substr(0, cut));
        if (up != byPath.end() && up->second != d) {
          found = up->second;
          break;
        }
      }
      folders_[d].parent = found;
      seen[d] = 1;
      // Adding the folder's own path lets later, deeper folders find it as their ancestor.
      byPath.emplace(path, d);
    }
    link();
  }
  // Reverse breadth-first order adds children before parents. For example, root own 10, A own 5,
  // and B own 2 under A: B totals 2, A totals 7, and the root totals 17.
  for (size_t i = order.size(); i-- > 0;) {
    Folder& f = folders_[order[i]];
    f.totalBytes += f.ownBytes;
    f.totalFiles += f.ownFiles;
    if (f.parent >= 0) {
      folders_[f.parent].totalBytes += f.totalBytes;
      folders_[f.parent].totalFiles += f.totalFiles;
    }
  }
}

TextView ListingExport::FolderName(int32_t index) const {
  const TextView mine = (*dirList_)[index];
  const int32_t parent = folders_[index].parent;
  // The root has no parent and is named by its full path.
  if (parent < 0) return mine;
  const TextView up = (*dirList_)[parent];
  TextView name;
  if (!up.empty() && mine.size() > up.size() && mine.starts_with(up)) {
    name = mine.substr(up.size());
    // For example, parent "C:\src" and "C:\src\docs" give "docs", and parent "C:\" with "C:\docs"
    // also gives "docs".
    if (IsSeparator(name[0], style_) && !IsSeparator(up.back(), style_)) name.remove_prefix(1);
  } else {
    size_t cut = mine.size();
    while (cut > 0 && !IsSeparator(mine[cut - 1], style_)) --cut;
    name = mine.substr(cut);
  }
  // A path whose last part is empty, such as "D:\", is named in full.
  return name.empty() ? mine : name;
}

void ListingExport::RecordsFinished() {
  // Without RecordsStarting nothing was catalogued. complete_ stays false, so the destructor
  // removes the file.
  if (dirList_ == nullptr) return;
  if (!failed_) {
    ResolveParents();
    const StringList& dirs = *dirList_;
    // Ids are computed once per folder so that each row can look up its parent's id by index.
    std::vector<uint64_t> ids(folders_.size());
    for (size_t d = 0; d < folders_.size(); ++d) {
      ids[d] = PathId(Relative(dirs[static_cast<int32_t>(d)]), style_);
    }
    std::string rows;
    Text timeText;
    // The loop stops at the first write failure, so no further rows are formatted for nothing.
    for (size_t d = 0; d < folders_.size() && !failed_; ++d) {
      const Folder& f = folders_[d];
      const std::string mtime =
          (f.flags & kHasWriteTime) != 0 ? IsoDateTime(f.writeTime, fs_) : std::string();
      timeText.clear();
      if ((f.flags & kHasTime) != 0) {
        AppendNumericDateTime(timeText, regional_.Format(), f.timeValue);
        // As the page shows it: its record block holds no "\".
        std::replace(timeText.begin(), timeText.end(), u'\\', u'/');
      }
      Row row;
      row.id = ids[d];
      row.hasParent = f.parent >= 0;
      row.parentId = f.parent >= 0 ? ids[f.parent] : 0;
      row.kind = (f.flags & kUnentered) != 0 ? "link" : "folder";
      row.name = FolderName(static_cast<int32_t>(d));
      row.path = dirs[static_cast<int32_t>(d)];
      row.size = f.totalBytes;
      row.mtime = mtime;
      row.hasTimeText = (f.flags & kHasTime) != 0;
      row.timeText = timeText;
      row.ownBytes = f.ownBytes;
      row.ownFiles = f.ownFiles;
      row.totalBytes = f.totalBytes;
      row.totalFiles = f.totalFiles;
      AppendRow(rows, row);
      ++rows_;
      // Folder rows are handed to Put in batches of about 1 MiB, so the whole folder listing is
      // never held at once.
      if (rows.size() >= kFlushBytes) {
        Put(rows);
        rows.clear();
      }
    }
    Put(rows);
    Flush();
  }
  Text reason;
  // A close that fails counts as a write failure, so the file is removed and the error is raised.
  if (!failed_ && !file_->Close(reason)) Fail(reason);
  if (failed_) {
    file_.reset();
    files_.Remove(path_);
    throw Error(u"Cannot write file \"" + path_ + u"\". " + failure_);
  }
  // Set only after a successful close. This is what lets the destructor keep the file.
  complete_ = true;
}

}  // namespace ostrivel
