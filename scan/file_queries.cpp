#include "scan/file_queries.h"

#include <algorithm>
#include <unordered_set>

#include "page/date_value.h"

namespace ostrivel {
namespace {

const Text kTooLong = u"The specified path is too long";
const Text kFormatNotSupported = u"The path format is not supported";
const Text kInvalidCharacters = u"Invalid characters in path";
const Text kNotFound = u"The specified path was not found";
const Text kDateEncode = u"Invalid argument to date encode";

constexpr TextView kLongPrefix = u"\\\\?\\";
constexpr TextView kLongUncPrefix = u"\\\\?\\UNC\\";
// MAX_PATH: a search path this long is refused unless it has the long prefix.
constexpr size_t kWindowsMaxPath = 260;

bool StartsWith(TextView text, TextView prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

bool IsBlank(TextView path) {
  for (char16_t c : path) {
    if (c > u' ') return false;
  }
  return true;
}

bool HasInvalidPathChar(TextView text, PathStyle style) {
  if (style == PathStyle::Posix) return text.find(u'\0') != TextView::npos;
  // No early exit, so that the loop takes many characters at a time: paths
  // and names almost never hold one.
  bool found = false;
  for (const char16_t c : text) found |= IsInvalidPathChar(c, PathStyle::Windows);
  return found;
}

bool IsDotName(TextView name) { return name == u"." || name == u".."; }

// The errors of GetFileAttributesW that mean nothing is there.
bool MeansNotFound(uint32_t error) {
  switch (error) {
    case kErrorFileNotFound:
    case kErrorPathNotFound:
    case kErrorNotReady:
    case kErrorBadNetPath:
    case kErrorBadNetName:
    case kErrorInvalidName:
    case kErrorBadPathname:
      return true;
    default:
      return false;
  }
}

// The length of ToUtf8Lossless(text), counted without building it.
size_t Utf8Length(TextView text) {
  size_t length = 0;
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = text[i];
    if (c < 0x80) {
      length += 1;
    } else if (c < 0x800) {
      length += 2;
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 &&
               text[i + 1] <= 0xDFFF) {
      length += 4;
      ++i;
    } else if (c >= 0xDC80 && c <= 0xDCFF) {
      length += 1;  // a byte that was not UTF-8, given back as it was
    } else {
      length += 3;  // the rest of the plane, and U+FFFD for a lone surrogate
    }
  }
  return length;
}

// The textual parent of an absolute path, or nothing at a root.
std::optional<Text> ParentPath(TextView path, PathStyle style) {
  auto isSeparator = [style](char16_t c) {
    return c == u'/' || (style == PathStyle::Windows && c == u'\\');
  };
  size_t end = path.size();
  while (end > 0 && isSeparator(path[end - 1])) --end;
  // The part that no parent strips: "/", "C:\", "\\?\C:\", "\\server\share".
  size_t rootEnd = 0;
  if (style == PathStyle::Posix) {
    rootEnd = 1;
  } else {
    size_t skip = 0;
    if (StartsWith(path, kLongUncPrefix)) {
      skip = kLongUncPrefix.size();
    } else if (StartsWith(path, kLongPrefix)) {
      skip = kLongPrefix.size();
    } else if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
      skip = 2;
    }
    const TextView rest = path.substr(skip);
    if (rest.size() >= 2 && rest[1] == u':') {
      rootEnd = skip + 3;
    } else if (skip > 0) {
      // server\share
      size_t s = rest.find_first_of(u"\\/");
      if (s == TextView::npos) return std::nullopt;
      size_t s2 = rest.find_first_of(u"\\/", s + 1);
      rootEnd = skip + (s2 == TextView::npos ? rest.size() : s2 + 1);
    } else {
      rootEnd = 1;
    }
  }
  if (end <= rootEnd) return std::nullopt;
  size_t cut = end;
  while (cut > 0 && !isSeparator(path[cut - 1])) --cut;
  if (cut == 0) return std::nullopt;
  size_t parentEnd = cut;
  while (parentEnd > rootEnd && isSeparator(path[parentEnd - 1])) --parentEnd;
  if (parentEnd < rootEnd) parentEnd = rootEnd;
  return Text(path.substr(0, std::min(parentEnd, path.size())));
}

}  // namespace

int64_t MakeInt64(uint32_t high, uint32_t low) {
  return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}

bool IsInvalidPathChar(char16_t c, PathStyle style) {
  if (style == PathStyle::Posix) return c == 0;
  // Without branches, for the loops over whole paths.
  return (c < 0x20) | (c == u'"') | (c == u'<') | (c == u'>') | (c == u'|');
}

Text FileQueries::JoinPath(TextView folder, TextView name) const {
  if (folder.empty()) return Text(name);
  if (name.empty()) return Text(folder);
  if (HasInvalidPathChar(name, fs_.Style()))
    throw FsError(FsErrorKind::InvalidPath, kInvalidCharacters);
  // Room for the whole path at once: the catalogue keeps these texts, and one
  // that grew by doubling would keep twice its size.
  Text result;
  result.reserve(folder.size() + 1 + name.size());
  result.append(folder);
  if (fs_.Style() == PathStyle::Posix) {
    if (name[0] == u'/') return Text(name);
    if (folder.back() != u'/') result += u'/';
  } else {
    // A rooted name: drive-qualified, or beginning with a separator (which
    // covers "\\?\").
    if ((name.size() >= 2 && name[1] == u':') || name[0] == u'\\' || name[0] == u'/') {
      return Text(name);
    }
    const char16_t last = folder.back();
    if (last != u'\\' && last != u'/' && last != u':') result += u'\\';
  }
  result += name;
  return result;
}

Text FileQueries::ExpandPath(const Text& path, uint32_t& error) {
  error = 0;
  return fs_.FullPath(path, error);
}

void FileQueries::CheckDirectoryPath(const Text& path) {
  const bool windows = fs_.Style() == PathStyle::Windows;
  const bool prefixed = windows && StartsWith(path, kLongPrefix);
  if (windows ? (path.size() >= kWindowsPathLimit && !prefixed)
              : Utf8Length(path) >= kPosixPathLimit) {
    throw FsError(FsErrorKind::PathTooLong, kTooLong);
  }
  size_t start = 0;
  if (windows) {
    if (StartsWith(path, kLongUncPrefix)) {
      start = kLongUncPrefix.size();
    } else if (prefixed) {
      start = kLongPrefix.size();
    }
    if (!IsBlank(path)) {
      size_t from = start;
      if (from + 1 < path.size() && IsAsciiLetter(path[from]) && path[from + 1] == u':') from += 2;
      if (path.find(u':', from) != Text::npos) {
        throw FsError(FsErrorKind::PathFormatNotSupported, kFormatNotSupported);
      }
    }
  }
  if (IsBlank(path)) throw FsError(FsErrorKind::InvalidPath, kInvalidCharacters);
  if (HasInvalidPathChar(TextView(path).substr(std::min(start, path.size())), fs_.Style())) {
    throw FsError(FsErrorKind::InvalidPath, kInvalidCharacters);
  }

  uint32_t attributes = 0;
  uint32_t error = 0;
  if (!fs_.GetAttributes(path, attributes, error)) {
    // Anything but "nothing there" (access denied, say) counts as existing.
    if (MeansNotFound(error)) throw FsError(FsErrorKind::PathNotFound, kNotFound);
    return;
  }
  if ((attributes & kAttrReparsePoint) != 0 && !fs_.OpenFollowingLinks(path, error)) {
    throw FsError(FsErrorKind::PathNotFound, kNotFound);
  }
  if ((attributes & kAttrDirectory) == 0) throw FsError(FsErrorKind::PathNotFound, kNotFound);
}

namespace {

bool IsSeparatorOf(char16_t c, PathStyle style) {
  return c == u'/' || (style == PathStyle::Windows && c == u'\\');
}

// A final path as a key that compares by text: one separator, none at the
// end but at a root; on Windows "\" throughout and ASCII letters in upper
// case (the platform's final paths are normalised; drive letters and the
// case of a typed root may still differ).
Text KeyOf(TextView path, PathStyle style) {
  Text key(path);
  if (style == PathStyle::Windows) {
    for (char16_t& c : key) {
      if (c == u'/') c = u'\\';
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - (u'a' - u'A'));
    }
  }
  const char16_t separator = style == PathStyle::Windows ? u'\\' : u'/';
  while (key.size() > 1 && key.back() == separator &&
         !(style == PathStyle::Windows && key.size() >= 2 && key[key.size() - 2] == u':')) {
    key.pop_back();
  }
  return key;
}

// Whether `key` lies strictly below `base` (both keys).
bool IsBelow(TextView key, TextView base, PathStyle style) {
  if (base.empty() || key.size() <= base.size() || key.compare(0, base.size(), base) != 0) {
    return false;
  }
  return IsSeparatorOf(base.back(), style) || IsSeparatorOf(key[base.size()], style);
}

bool IsAtOrBelow(TextView key, TextView base, PathStyle style) {
  return key == base || IsBelow(key, base, style);
}

// WalkDirectory: the search loop behind the three listings.
//
// The recursive walk lists each physical folder's contents once. It walks
// real folders only; the directory links it meets are listed and decided
// after the walk, all together, by where they lead (their final paths):
//   - back to a folder the link lies in, or above one (on the way from the
//     start, or above the final path of the start or of any link entered on
//     the way): listed, not entered;
//   - into the tree, or into a folder already entered through a link:
//     listed, not entered, since its contents are listed there;
//   - elsewhere: entered, once. Among links to one folder the one whose path
//     comes first (ordinal order) enters it; a link to a folder below
//     another's target leaves it to that one. What the entered folders hold
//     is decided the same way, round after round, and a folder already
//     entered through a link is not entered again when a later one holds it.
// So the result depends on the tree alone, not on the order of the
// searches, and a folder that is not a link costs nothing more. A reparse
// point whose final path is its own (not a link) is entered like a folder.
class DirectoryWalk {
 public:
  DirectoryWalk(FileQueries& queries, bool recursive, bool wantDirectories,
                const WalkOptions& options, WalkReport* report)
      : queries_(queries),
        fs_(queries.Fs()),
        style_(fs_.Style()),
        recursive_(recursive),
        wantDirectories_(wantDirectories),
        options_(options),
        report_(report) {}

  std::vector<Text> Run(const Text& folder) {
    regions_.push_back(Region{folder});
    WalkDirectory(folder, 0);
    while (!pending_.empty()) DecideLinks();
    std::vector<Text> result;
    if (regions_.size() == 1) return std::move(regions_[0].out);
    Emit(0, result);
    return result;
  }

 private:
  // A part of the tree walked as real folders: the start, or a folder
  // entered through a link.
  struct Region {
    Text path;  // as listed
    Text real;  // the key of its final path; for the start, known once asked
    int parent = -1;
    size_t at = 0;      // its listing goes after this many of its parent's entries
    Text openerFolder;  // the key of the folder that holds the link that opened it
    std::vector<Text> out;
    std::vector<std::pair<size_t, int>> children;  // (at, region)
  };
  struct PendingLink {
    Text path;
    Text folder;  // the folder that holds it, as listed
    int region;
    size_t at;
  };

  // A name that can stand as one part of a path: one that holds an invalid
  // path character cannot be joined, and one that holds a separator (Wine
  // reports Linux names verbatim) would lead somewhere else entirely. So
  // would a Windows name of nothing but spaces and dots: the platform trims
  // them from every part of a path, and the path names the folder itself,
  // whose walk would then repeat below itself.
  bool IsSingleName(const Text& name) const {
    if (HasInvalidPathChar(name, style_)) return false;
    if (style_ == PathStyle::Posix) return name.find(u'/') == Text::npos;
    return name.find_first_of(u"\\/:") == Text::npos && name.find_first_not_of(u". ") != Text::npos;
  }

  void WalkDirectory(const Text& folder, int region) {
    SearchEntry entry;
    uint32_t error = 0;
    const Text pattern = queries_.JoinPath(folder, u"*");
    std::unique_ptr<DirectorySearch> search = fs_.SearchFolder(pattern, entry, error);
    if (!search) {
      // Gone, unreadable or too deep: contributes nothing.
      if (report_ != nullptr) Refused(folder, pattern, error);
      return;
    }
    do {
      Entry(folder, entry, region);
    } while (search->Next(entry));
  }

  void Entry(const Text& folder, const SearchEntry& entry, int region) {
    const bool isDirectory = (entry.attributes & kAttrDirectory) != 0;
    const bool wanted = isDirectory == wantDirectories_;
    const bool entered = recursive_ && isDirectory;
    // An entry neither kept nor entered needs no look at its name, unless
    // the walk reports what it leaves out.
    if (!wanted && !entered) {
      if (report_ != nullptr && !IsDotName(entry.name) && !IsSingleName(entry.name)) {
        LeftOut(folder, entry.name);
      }
      return;
    }
    if (IsDotName(entry.name)) return;
    if (!IsSingleName(entry.name)) {
      if (report_ != nullptr) LeftOut(folder, entry.name);
      return;
    }
    std::vector<Text>& out = regions_[region].out;
    Text path = queries_.JoinPath(folder, entry.name);
    if (!entered) {
      out.push_back(std::move(path));
      return;
    }
    if (wanted) out.push_back(path);
    if ((entry.attributes & kAttrReparsePoint) != 0) {
      if (!options_.enterLinks) {
        NotEntered(std::move(path));
        return;
      }
      pending_.push_back(PendingLink{std::move(path), folder, region, out.size()});
      return;
    }
    // Inside a folder entered through a link, a folder that another link
    // entered is listed there already.
    if (region > 0 && !enteredReals_.empty() && enteredReals_.count(RealOf(region, path)) != 0) {
      NotEntered(std::move(path));
      return;
    }
    WalkDirectory(path, region);
  }

  void Refused(const Text& folder, const Text& pattern, uint32_t error) {
    // Nothing matched: an empty folder (or one gone meanwhile).
    if (error == 0 || error == kErrorFileNotFound || error == kErrorNoMoreFiles) return;
    const bool tooLong = error == kErrorFilenameExcedRange ||
                         (style_ == PathStyle::Windows && pattern.size() >= kWindowsMaxPath &&
                          !StartsWith(pattern, kLongPrefix));
    if (tooLong) {
      if (report_->firstTooDeep.size() < kReportedPaths) report_->firstTooDeep.push_back(folder);
      ++report_->tooDeep;
      return;
    }
    if (report_->firstUnreadable.size() < kReportedPaths) {
      report_->firstUnreadable.emplace_back(folder, fs_.ErrorText(error));
    }
    ++report_->unreadable;
  }

  void LeftOut(const Text& folder, const Text& name) {
    if (report_->firstLeftOut.size() < kReportedPaths) {
      Text shown = folder;
      const char16_t separator = style_ == PathStyle::Windows ? u'\\' : u'/';
      if (shown.empty() || !IsSeparatorOf(shown.back(), style_)) shown += separator;
      report_->firstLeftOut.push_back(shown + name);
    }
    ++report_->leftOut;
  }

  void NotEntered(Text path) {
    if (report_ != nullptr) report_->notEntered.push_back(std::move(path));
  }

  const Text& StartReal() {
    Region& start = regions_[0];
    if (!startRealKnown_) {
      startRealKnown_ = true;
      Text final;
      if (!fs_.FinalPath(start.path, final)) {
        uint32_t error = 0;
        final = queries_.ExpandPath(start.path, error);
      }
      start.real = KeyOf(final, style_);
    }
    return start.real;
  }

  // The key of the final path of a folder walked in the region: the
  // region's own, followed by the names below it, all of them real folders.
  Text RealOf(int region, const Text& path) {
    const Text& base = region == 0 ? StartReal() : regions_[region].real;
    size_t from = regions_[region].path.size();
    while (from < path.size() && IsSeparatorOf(path[from], style_)) ++from;
    if (from >= path.size()) return base;
    Text real = base;
    if (real.empty() || !IsSeparatorOf(real.back(), style_)) {
      real += style_ == PathStyle::Windows ? u'\\' : u'/';
    }
    real.append(path, from, Text::npos);
    return KeyOf(real, style_);
  }

  bool LeadsAbove(const Text& target, const PendingLink& link) {
    if (IsAtOrBelow(RealOf(link.region, link.folder), target, style_)) return true;
    for (int r = link.region; r > 0; r = regions_[r].parent) {
      if (IsAtOrBelow(regions_[r].openerFolder, target, style_)) return true;
    }
    return IsAtOrBelow(StartReal(), target, style_);
  }

  bool InsideEntered(Text key) {
    for (;;) {
      if (enteredReals_.count(key) != 0) return true;
      auto parent = ParentPath(key, style_);
      if (!parent) return false;
      key = KeyOf(*parent, style_);
    }
  }

  // The links of the last round, decided together; the folders they enter
  // are walked, and their links make the next round.
  void DecideLinks() {
    std::vector<PendingLink> links = std::move(pending_);
    pending_.clear();
    struct Candidate {
      Text target;
      size_t link;
    };
    std::vector<Candidate> candidates;
    for (size_t i = 0; i < links.size(); ++i) {
      const PendingLink& link = links[i];
      Text final;
      if (!fs_.FinalPath(link.path, final)) {  // cannot tell where it leads: not entered
        NotEntered(link.path);
        continue;
      }
      Text target = KeyOf(final, style_);
      if (target == RealOf(link.region, link.path)) {
        // Not a link: a folder of its own at its place.
        candidates.push_back(Candidate{std::move(target), i});
        continue;
      }
      if (LeadsAbove(target, link) || IsBelow(target, StartReal(), style_) ||
          InsideEntered(target)) {
        NotEntered(link.path);
        continue;
      }
      candidates.push_back(Candidate{std::move(target), i});
    }
    std::sort(candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) {
      if (a.target != b.target) return a.target < b.target;
      return links[a.link].path < links[b.link].path;
    });
    std::unordered_set<Text> targets;
    for (const Candidate& c : candidates) targets.insert(c.target);
    std::vector<int> entered;
    for (size_t k = 0; k < candidates.size(); ++k) {
      const Candidate& c = candidates[k];
      bool covered = k > 0 && candidates[k - 1].target == c.target;
      for (auto parent = ParentPath(c.target, style_); parent && !covered;
           parent = ParentPath(*parent, style_)) {
        covered = targets.count(KeyOf(*parent, style_)) != 0;
      }
      PendingLink& link = links[c.link];
      if (covered) {
        NotEntered(std::move(link.path));
        continue;
      }
      Region region;
      region.path = std::move(link.path);
      region.real = c.target;
      region.parent = link.region;
      region.at = link.at;
      region.openerFolder = RealOf(link.region, link.folder);
      regions_.push_back(std::move(region));
      const int index = static_cast<int>(regions_.size() - 1);
      regions_[link.region].children.emplace_back(link.at, index);
      enteredReals_.insert(c.target);
      entered.push_back(index);
    }
    for (int index : entered) {
      const Text path = regions_[index].path;
      WalkDirectory(path, index);
    }
  }

  // The listing in pre-order: a link's folder right after the link.
  void Emit(int index, std::vector<Text>& result) {
    Region& region = regions_[index];
    std::sort(region.children.begin(), region.children.end());
    size_t next = 0;
    for (const auto& [at, child] : region.children) {
      for (; next < at; ++next) result.push_back(std::move(region.out[next]));
      Emit(child, result);
    }
    for (; next < region.out.size(); ++next) result.push_back(std::move(region.out[next]));
  }

  FileQueries& queries_;
  FileSystem& fs_;
  const PathStyle style_;
  const bool recursive_;
  const bool wantDirectories_;
  const WalkOptions options_;
  WalkReport* const report_;
  std::vector<Region> regions_;
  bool startRealKnown_ = false;
  std::vector<PendingLink> pending_;
  std::unordered_set<Text> enteredReals_;
};

}  // namespace

std::vector<Text> FileQueries::List(const Text& folder, bool recursive, Wanted wanted,
                                    bool checkAbsolute, const WalkOptions& options,
                                    WalkReport* report) {
  uint32_t error = 0;
  Text absolute = ExpandPath(folder, error);
  if (error != 0 && error != kErrorFileNotFound) {
    throw FsError(FsErrorKind::SystemError, fs_.ErrorText(error));
  }
  CheckDirectoryPath(checkAbsolute ? absolute : folder);
  return DirectoryWalk(*this, recursive, wanted == Wanted::Directories, options, report)
      .Run(folder);
}

std::vector<Text> FileQueries::ListAllDirectories(const Text& folder) {
  return ListAllDirectories(folder, WalkOptions{}, nullptr);
}

std::vector<Text> FileQueries::ListAllDirectories(const Text& folder, const WalkOptions& options,
                                                  WalkReport* report) {
  return List(folder, true, Wanted::Directories, false, options, report);
}

std::vector<Text> FileQueries::ListSubdirectories(const Text& folder) {
  return List(folder, false, Wanted::Directories, false, WalkOptions{}, nullptr);
}

std::vector<Text> FileQueries::ListFiles(const Text& folder) {
  return List(folder, false, Wanted::Files, true, WalkOptions{}, nullptr);
}

bool FileQueries::LookUpFile(const Text& path, FileEntry& entry) {
  // The name is written into the room of the entry's last one: the records
  // look up every file with one entry.
  SearchEntry found;
  found.name.swap(entry.Name);
  bool ok = false;
  // A POSIX path from "/" on is its own full path: no copy of it per file.
  if (fs_.Style() == PathStyle::Posix && !path.empty() && path[0] == u'/') {
    ok = fs_.FindEntry(path, found);
  } else {
    uint32_t error = 0;
    const Text absolute = ExpandPath(path, error);
    ok = !absolute.empty() && fs_.FindEntry(absolute, found);
  }
  found.name.swap(entry.Name);
  if (!ok) return false;
  entry.Size = MakeInt64(found.sizeHigh, found.sizeLow);
  entry.WriteTime = found.writeTime;
  return true;
}

double FileQueries::DirectoryWriteTime(const Text& path) {
  std::optional<uint64_t> fileTime;
  return DirectoryWriteTime(path, fileTime);
}

double FileQueries::DirectoryWriteTime(const Text& path, std::optional<uint64_t>& fileTime) {
  fileTime.reset();
  CheckDirectoryPath(path);
  AttributeData data;
  if (!fs_.GetAttributeData(path, data)) return 0.0;
  if ((data.attributes & kAttrReparsePoint) != 0) {
    uint32_t error = 0;
    switch (fs_.ExamineVolume(path, error)) {
      case VolumeCheck::CannotExamine:
        throw FsError(FsErrorKind::SystemError,
                      u"System Error.  Code: " + Decimal(error) + u".\r\n" + fs_.ErrorText(error));
      case VolumeCheck::NoReparsePoints:
        return 0.0;
      case VolumeCheck::SupportsReparsePoints:
        break;
    }
    Text target;
    if (!fs_.FinalPath(path, target) || !fs_.GetAttributeData(target, data)) return 0.0;
  }
  CalendarFields fields;
  if (!fs_.FileTimeToLocalFields(data.writeTime, fields)) return 0.0;
  if (fields.year < 1 || fields.year > 9999) return 0.0;
  fileTime = data.writeTime;
  return DateTimeFromFields(fields);
}

double FileQueries::FileTimeToLocalDateTime(uint64_t fileTime) {
  CalendarFields fields;
  if (!fs_.FileTimeToLocalFields(fileTime, fields)) return 2.0;
  if (fields.year < 1 || fields.year > 9999)
    throw FsError(FsErrorKind::DateEncodeError, kDateEncode);
  return DateTimeFromFields(fields);
}

}  // namespace ostrivel
