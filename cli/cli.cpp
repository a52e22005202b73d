#include "cli/cli.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>

#include "core/clock.h"
#include "core/error.h"
#include "page/date_time.h"
#include "page/page_generation.h"
#include "page/text_file.h"
#include "scan/collation.h"
#include "scan/file_queries.h"
#include "scan/file_system.h"
#include "scan/listing_export.h"
#include "scan/listing_run.h"
#include "scan/listing_ui.h"

namespace ostrivel::cli {
namespace {

constexpr char16_t kUsage[] =
    u"Usage: ostrivel-cli [options] SOURCE [OUTPUT-FOLDER]\n"
    u"Writes a snapshot page of the folder SOURCE and prints the page's path\n"
    u"(then the export's, when there is one).\n"
    u"\n"
    u"  SOURCE             the source root, taken exactly as given\n"
    u"  OUTPUT-FOLDER      where the page is written; default: the current directory\n"
    u"  -t, --title TEXT   the page title; default: SOURCE followed by \" 快照\"\n"
    u"  --template FILE    the template; default: template.html in the executable's folder\n"
    u"  -P, --physical     list directory links without entering them\n"
    u"  --link-files[=URL] names in the page open the files: URL is where the source\n"
    u"                     root is reached (default: the source root as a file:// URL)\n"
    u"  --export FILE      also write every folder and file to FILE for databases and\n"
    u"                     search engines: one JSON object a line (NDJSON)\n"
    u"  --export-format F  ndjson (the default) or csv\n"
    u"  --no-page          write the export alone, no page (needs --export)\n"
    u"  -q, --quiet        no progress, no completion line and no warnings\n"
    u"  -h, --help         this help\n"
    u"  --version          the program's name and version\n";

struct Options {
  Text source;
  std::optional<Text> outputFolder;
  std::optional<Text> title;
  std::optional<Text> templatePath;
  std::optional<Text> exportPath;
  ExportFormat exportFormat = ExportFormat::Ndjson;
  bool noPage = false;
  bool quiet = false;
  bool physical = false;
  bool linkFiles = false;
  std::optional<Text> linkRoot;  // --link-files=URL
  bool help = false;
  bool version = false;
};

// A URL given for the source root, split after its scheme's "://" (or after
// "file:" for a UNC path's "//server"), the root ending in "/". Nothing when it
// is no such URL or holds what would break the page's line of values.
std::optional<FileLinks> FileLinksFromUrl(const Text& url) {
  for (const char16_t c : url) {
    if (c <= u' ' || c == 0x7f) return std::nullopt;
  }
  const size_t scheme = url.find(u"://");
  if (scheme == Text::npos || scheme == 0) return std::nullopt;
  FileLinks links{url.substr(0, scheme + 3), url.substr(scheme + 3)};
  if (links.root.empty() || links.root.back() != u'/') links.root.push_back(u'/');
  return links;
}

// The source root as a file:// URL: its names percent-encoded as UTF-8, every
// separator a "/", a drive letter after "file:///", a UNC server after "file:".
FileLinks FileLinksOfFolder(const Text& folder, PathStyle style) {
  constexpr char kHex[] = "0123456789ABCDEF";
  Text path = folder;
  if (style == PathStyle::Windows) std::replace(path.begin(), path.end(), u'\\', u'/');
  const bool unc = path.starts_with(u"//");
  const bool drive = style == PathStyle::Windows && path.size() >= 2 && path[1] == u':';
  Text root = drive ? u"/" : Text();
  for (const char byte : Utf8(path)) {
    const auto b = static_cast<unsigned char>(byte);
    const bool plain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                       b == '-' || b == '.' || b == '_' || b == '~' || b == '/' ||
                       (drive && b == ':');
    if (plain) {
      root.push_back(static_cast<char16_t>(b));
    } else {
      root.push_back(u'%');
      root.push_back(static_cast<char16_t>(kHex[b >> 4]));
      root.push_back(static_cast<char16_t>(kHex[b & 15]));
    }
  }
  if (root.empty() || root.back() != u'/') root.push_back(u'/');
  return FileLinks{unc ? Text(u"file:") : Text(u"file://"), root};
}

// Fills `options`; on a usage error returns false with `problem` set.
bool ParseArguments(const std::vector<Text>& args, Options& options, Text& problem) {
  std::vector<Text> operands;
  bool optionsEnd = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const Text& arg = args[i];
    if (optionsEnd || arg.size() < 2 || arg[0] != u'-') {
      operands.push_back(arg);
      continue;
    }
    if (arg == u"--") {
      optionsEnd = true;
      continue;
    }
    // --name=value is accepted beside --name value.
    Text name = arg;
    std::optional<Text> inlineValue;
    if (arg.starts_with(u"--")) {
      const size_t eq = arg.find(u'=');
      if (eq != Text::npos) {
        name = arg.substr(0, eq);
        inlineValue = arg.substr(eq + 1);
      }
    }
    auto takeValue = [&](std::optional<Text>& target) {
      if (inlineValue) {
        target = *inlineValue;
        return true;
      }
      if (i + 1 >= args.size()) {
        problem = u"option " + name + u" needs a value";
        return false;
      }
      target = args[++i];
      return true;
    };
    bool flag = !inlineValue;
    if (name == u"-t" || name == u"--title") {
      if (!takeValue(options.title)) return false;
    } else if (name == u"--template") {
      if (!takeValue(options.templatePath)) return false;
      if (options.templatePath->empty()) {
        problem = u"option --template needs a file";
        return false;
      }
    } else if (name == u"--export") {
      if (!takeValue(options.exportPath)) return false;
      if (options.exportPath->empty()) {
        problem = u"option --export needs a file";
        return false;
      }
    } else if (name == u"--export-format") {
      std::optional<Text> format;
      if (!takeValue(format)) return false;
      if (*format == u"ndjson" || *format == u"json") {
        options.exportFormat = ExportFormat::Ndjson;
      } else if (*format == u"csv") {
        options.exportFormat = ExportFormat::Csv;
      } else {
        problem = u"unknown export format " + *format + u" (ndjson or csv)";
        return false;
      }
    } else if (flag && name == u"--no-page") {
      options.noPage = true;
    } else if (flag && (name == u"-q" || name == u"--quiet")) {
      options.quiet = true;
    } else if (flag && (name == u"-P" || name == u"--physical")) {
      options.physical = true;
    } else if (name == u"--link-files") {
      // The URL is optional, so it is taken only as --link-files=URL.
      options.linkFiles = true;
      if (inlineValue) {
        if (!FileLinksFromUrl(*inlineValue)) {
          problem =
              u"option --link-files needs a URL such as file:///srv/data or "
              u"https://host/share, without spaces or control characters";
          return false;
        }
        options.linkRoot = *inlineValue;
      }
    } else if (flag && (name == u"-h" || name == u"--help")) {
      options.help = true;
    } else if (flag && name == u"--version") {
      options.version = true;
    } else {
      problem = u"unknown option " + arg;
      return false;
    }
  }
  if (options.help || options.version) return true;
  if (options.noPage && !options.exportPath) {
    problem = u"--no-page needs --export";
    return false;
  }
  if (operands.empty()) {
    problem = u"SOURCE is missing";
    return false;
  }
  if (operands.size() > 2) {
    problem = u"too many arguments";
    return false;
  }
  options.source = operands[0];
  if (operands.size() == 2) {
    if (operands[1].empty()) {
      problem = u"OUTPUT-FOLDER is empty";
      return false;
    }
    options.outputFolder = operands[1];
  }
  return true;
}

bool IsSeparator(char16_t c, PathStyle style) {
  return c == u'/' || (style == PathStyle::Windows && c == u'\\');
}

// Like the folder chooser's answer: no trailing separator except on a root.
Text WithoutTrailingSeparators(Text path, PathStyle style) {
  while (path.size() > 1 && IsSeparator(path.back(), style) &&
         !(style == PathStyle::Windows && path[path.size() - 2] == u':')) {
    path.pop_back();
  }
  return path;
}

// Stands in for the window: the output folder is given, messages go to the
// standard error stream, and progress is drawn there when it is a terminal.
class CliUi : public ListingUi {
 public:
  CliUi(const Options& options, Text outputFolder, Text title, Console& console, Clock& clock,
        const ListingRun& run)
      : options_(options),
        outputFolder_(std::move(outputFolder)),
        title_(std::move(title)),
        console_(console),
        clock_(clock),
        run_(run),
        drawProgress_(!options.quiet && console.IsTerminal(Stream::Err)) {}

  bool ChooseFolder(const Text&, Text& folder) override {
    folder = outputFolder_;
    return true;
  }
  void ShowMessageBox(const Text& text, const Text&) override {
    EndProgress();
    if (!options_.quiet) console_.Write(Stream::Err, text + u"\n");
  }
  void ProcessPendingMessages() override {
    // Called after every file: look at the clock only now and then.
    if (!drawProgress_ || ++calls_ % 256 != 0) return;
    if (static_cast<uint32_t>(clock_.TickCount() - lastDraw_) >= kRedrawMs) DrawLive();
  }
  Text SourceText() override { return options_.source; }
  Text TitleText() override { return title_; }
  void Progress(const ListingProgress& progress) override {
    if (!drawProgress_) return;
    const uint32_t now = clock_.TickCount();
    if (!started_) {
      started_ = true;
      startTick_ = now - progress.elapsedMs;
    }
    last_ = progress;
    filesAtLast_ = run_.FileCount;
    if (drawn_ && static_cast<uint32_t>(now - lastDraw_) < kRedrawMs) return;
    Draw(progress.directoriesDone, progress.directoryCount, progress.filesSoFar, now);
  }

  void WalkReported(const WalkReport& report) override { walk_ = report; }

  // What the run could not see, once it is over; nothing with --quiet.
  void Warn() {
    if (options_.quiet || !walk_) return;
    const WalkReport& w = *walk_;
    const Text& source = options_.source;
    switch (w.rootProblem) {
      case RootProblem::None:
        break;
      case RootProblem::NotFound:
        Warning(source + u": source folder not found; the page lists it alone");
        break;
      case RootProblem::NotAFolder:
        Warning(source + u": source root is not a folder; the page lists it alone");
        break;
      case RootProblem::Unusable:
        Warning(source.empty() ? Text(u"the source root is empty; the page lists nothing")
                               : source + u": source folder cannot be listed (" + w.rootMessage +
                                     u"); the page lists it alone");
        break;
    }
    if (w.unreadable > 0) {
      Warning(Count(w.unreadable, u"folder", u"folders") + u" could not be read; " +
              (w.unreadable == 1 ? u"its" : u"their") + u" contents are not listed:");
      for (const auto& [path, reason] : w.firstUnreadable) {
        Warning(u"  " + path + u" (" + reason + u")");
      }
      More(w.unreadable, w.firstUnreadable.size());
    }
    if (w.leftOut > 0) {
      Warning(Count(w.leftOut, u"entry", u"entries") +
              u" left out, named so that the system cannot open " +
              (w.leftOut == 1 ? u"it:" : u"them:"));
      for (const Text& path : w.firstLeftOut) Warning(u"  " + path);
      More(w.leftOut, w.firstLeftOut.size());
    }
    if (w.tooDeep > 0) {
      Warning(Count(w.tooDeep, u"folder lies", u"folders lie") +
              u" deeper than the system can reach; nothing below " +
              (w.tooDeep == 1 ? u"it" : u"them") + u" is listed:");
      for (const Text& path : w.firstTooDeep) Warning(u"  " + path);
      More(w.tooDeep, w.firstTooDeep.size());
    }
  }

  // The last state stays on screen, and what follows starts a new line.
  void EndProgress() {
    if (!drawn_) return;
    DrawLive();
    console_.Write(Stream::Err, u"\n");
    drawn_ = false;
    drawProgress_ = false;
  }

 private:
  static constexpr uint32_t kRedrawMs = 200;

  // Within a record: the last report, with the files this thread has added
  // since (a helper thread's records count in the next report).
  void DrawLive() {
    Draw(last_.directoriesDone, last_.directoryCount,
         last_.filesSoFar + (run_.FileCount - filesAtLast_), clock_.TickCount());
  }

  void Warning(const Text& text) {
    console_.Write(Stream::Err, u"ostrivel-cli: warning: " + text + u"\n");
  }
  static Text Count(int64_t n, const Text& one, const Text& many) {
    return Decimal(n) + u" " + (n == 1 ? one : many);
  }
  void More(int64_t count, size_t shown) {
    if (count > static_cast<int64_t>(shown)) {
      Warning(u"  and " + Decimal(count - static_cast<int64_t>(shown)) + u" more");
    }
  }

  void Draw(int32_t done, int32_t count, int64_t files, uint32_t now) {
    const uint32_t tenths = static_cast<uint32_t>(now - startTick_) / 100;
    // The numbers only grow, so each line covers the one before it.
    Text line = u"\r目录 " + Decimal(done) + u"/" + Decimal(count) + u"  文件 " + Decimal(files) +
                u"  用时 " + Decimal(tenths / 10) + u"." + Decimal(tenths % 10) + u"秒";
    console_.Write(Stream::Err, line);
    drawn_ = true;
    lastDraw_ = now;
  }

  const Options& options_;
  const Text outputFolder_;
  const Text title_;
  Console& console_;
  Clock& clock_;
  const ListingRun& run_;
  bool drawProgress_;
  ListingProgress last_;
  int64_t filesAtLast_ = 0;
  bool started_ = false;
  bool drawn_ = false;
  uint32_t startTick_ = 0;
  uint32_t lastDraw_ = 0;
  uint32_t calls_ = 0;
  std::optional<WalkReport> walk_;
};

// A failure whose message does not name its file gets the file and the
// system's reason around it, as command-line tools write them:
//   ostrivel-cli: /out/261212182444.html: Stream write error (No space left on device)
Text FailureText(const Error& error) {
  if (error.Path().empty()) return error.Message();
  Text text = u"ostrivel-cli: " + error.Path() + u": " + error.Message();
  if (!error.Reason().empty()) text += u" (" + error.Reason() + u")";
  return text;
}

int UsageError(Console& console, const Text& problem) {
  console.Write(Stream::Err, u"ostrivel-cli: " + problem + u"\n\n" + kUsage);
  return kExitUsage;
}

}  // namespace

int Main(const std::vector<Text>& args, Console& console, Process& process) {
  Options options;
  Text problem;
  if (!ParseArguments(args, options, problem)) return UsageError(console, problem);
  if (options.help) {
    console.Write(Stream::Out, kUsage);
    return kExitWritten;
  }
  if (options.version) {
    console.Write(Stream::Out, Text(kAppName) + u" " + kAppVersion + u"\n");
    return kExitWritten;
  }

  try {
    FileSystem& fs = SystemFileSystem();
    TextFiles& textFiles = SystemTextFiles();
    Clock& clock = SystemClock();
    std::unique_ptr<Collation> collation = MakeUserCollation();
    RegionalSettings regional(SystemLocaleSource());

    const Text outputFolder =
        WithoutTrailingSeparators(options.outputFolder ? process.AbsolutePath(*options.outputFolder)
                                                       : process.CurrentDirectory(),
                                  fs.Style());
    const Text title = options.title ? *options.title : options.source + u" 快照";

    // Nothing of the run is touched by this front end while it runs, so a
    // second thread can build records alongside.
    const std::unique_ptr<FileSystem> helperFs = NewSystemFileSystem();
    const std::unique_ptr<Collation> helperCollation = MakeUserCollation();
    const RecordHelper helper{*helperFs, *helperCollation};
    // Created before the walk: a file that cannot be written fails at once.
    std::unique_ptr<ListingExport> exporter;
    if (options.exportPath) {
      exporter = std::make_unique<ListingExport>(options.exportFormat,
                                                 process.AbsolutePath(*options.exportPath),
                                                 SystemOutputFiles(), regional, fs);
    }
    ListingRun run({fs, *collation, textFiles, clock, regional, &helper, exporter.get()},
                   process.ExecutableFolder());
    if (options.noPage) run.SetWritePage(false);
    if (options.templatePath) run.SetTemplatePath(*options.templatePath);
    // As find and du walk: a link is listed as what it is, never followed.
    if (options.physical) run.SetWalkOptions(WalkOptions{false});
    if (options.linkFiles) {
      run.SetFileLinks(options.linkRoot
                           ? FileLinksFromUrl(*options.linkRoot)
                           : FileLinksOfFolder(process.AbsolutePath(options.source), fs.Style()));
    }
    // A scan can take minutes: a template that the page could not be made
    // from stops the run before it, not after. An export alone needs none.
    if (!options.noPage) CheckTemplate(run.TemplatePath(), fs, textFiles);
    CliUi ui(options, outputFolder, title, console, clock, run);
    try {
      run.BuildListing(ui);
    } catch (...) {
      ui.EndProgress();
      ui.Warn();
      throw;
    }
    ui.EndProgress();
    ui.Warn();
    const Text exportLine = exporter && exporter->Complete()
                                ? process.AbsolutePath(*options.exportPath) + u"\n"
                                : Text();
    if (run.LastOutcome() == ListingOutcome::NoPage) {
      console.Write(Stream::Out, exportLine);
      return kExitWritten;
    }
    if (run.LastOutcome() != ListingOutcome::PageWritten) {
      console.Write(Stream::Err, u"No page was written.\n");
      return kExitFailed;
    }
    console.Write(Stream::Out, run.PagePath() + u"\n" + exportLine);
    return kExitWritten;
  } catch (const Error& error) {
    console.Write(Stream::Err, FailureText(error) + u"\n");
  } catch (const std::exception& error) {
    console.Write(Stream::Err, U(error.what()) + u"\n");
  }
  return kExitFailed;
}

}  // namespace ostrivel::cli
