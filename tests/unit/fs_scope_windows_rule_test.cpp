// The fs scope guarding a Windows system: portable code, so it runs here on Windows path texts and
// under wine on real ones. Names are folded by the platform's own lower-case table.
#include <gtest/gtest.h>

#include "weft/fs_scope.h"
#include "weft/native_services.h"
#include "weft/text.h"
#include "windows_path.h"

namespace {

namespace fs = std::filesystem;
using weft::FsAccess;
using weft::path_from_utf8;

weft::FsPathRule windows_rule() {
  // Case folding goes through the native services' to_lowercase_text, the platform's own table.
  return weft::FsPathRule::windows([](std::string_view text) { return weft::native_services()->to_lowercase_text(text); });
}

std::shared_ptr<weft::FsScope> downloads_scope() {
  // Only $DOWNLOAD resolves; any other variable gives nullopt.
  const auto lookup = [](std::string_view variable) -> std::optional<fs::path> {
    if (variable == "$DOWNLOAD") return path_from_utf8("C:\\Users\\Zoë\\Downloads");
    return std::nullopt;
  };
  weft::GlobalScope global;
  // The allow list admits the downloads folder itself, everything below it, and only the direct
  // children of the share.
  for (const char* entry : {"$DOWNLOAD", "$DOWNLOAD/**", "\\\\files\\team\\Shared/*"}) {
    global.allow.push_back(weft::make_scope_entry("path", entry));
  }
  global.deny.push_back(weft::make_scope_entry("path", "$DOWNLOAD/Privé/**"));
  global.deny.push_back(weft::make_scope_entry("path", "$DOWNLOAD/ΟΔΟΣ"));
  return weft::FsScope::from_global_scope(global, lookup, windows_rule()).value();
}

TEST(FsScopeWindowsRule, DrivesSharesPrefixesAndCaseCompareAsWindowsDoes) {
  const auto scope = downloads_scope();
  struct Case {
    const char* path;
    const char* rest;  // nullptr: refused
  };
  const Case cases[] = {
      {"C:\\Users\\Zoë\\Downloads", ""},
      {"C:\\Users\\Zoë\\Downloads\\a.txt", "a.txt"},
      {"c:\\USERS\\ZOË\\downloads\\Sub\\B.txt", "Sub\\B.txt"},
      {"C:/Users/Zoë/Downloads/sub/b.txt", "sub\\b.txt"},
      {"\\\\?\\C:\\Users\\Zoë\\Downloads\\a.txt", "a.txt"},
      {"\\??\\c:\\users\\zoë\\downloads\\a.txt", "a.txt"},
      {"\\\\files\\team\\Shared\\plan.doc", "plan.doc"},
      {"\\\\?\\UNC\\FILES\\Team\\shared\\plan.doc", "plan.doc"},
      {"\\\\files\\team\\Shared", nullptr},
      {"\\\\files\\team\\Shared\\deeper\\plan.doc", nullptr},
      {"D:\\Users\\Zoë\\Downloads\\a.txt", nullptr},
      {"C:\\Users\\Zoë\\Downloads2\\a.txt", nullptr},
      {"C:\\Users\\Zoe\\Downloads\\a.txt", nullptr},
      {"C:\\Users\\Zoë\\Downloads\\privé\\x.txt", nullptr},
      {"C:\\Users\\Zoë\\Downloads\\PRIVÉ", nullptr},
      {"C:\\Users\\Zoë\\Downloads\\οδοσ", nullptr},  // the final sigma is the sigma
      {"C:\\Users\\Zoë\\Downloads\\..\\secret.txt", nullptr},
      {"C:\\Users\\Zoë\\Downloads\\a.txt:hidden", nullptr},
      {"C:\\Users\\Zoë\\Downloads\\a.txt::$DATA", nullptr},
      {"C:\\Users\\Zoë\\Downloads\\NUL", nullptr},
      {"C:\\Users\\Zoë\\Downloads\\com1.txt", nullptr},
      {"C:\\Users\\Zoë\\Downloads\\Lpt\xC2\xB9", nullptr},
      {"C:\\Users\\Zoë\\Downloads\\con .log", nullptr},
      {"C:\\Users\\Zoë\\Downloads\\privé.", nullptr},
      {"C:\\Users\\Zoë\\Downloads\\privé \\x", nullptr},
      {"C:\\Users\\Zoë\\Downloads\\*.txt", nullptr},
      {"C:Users\\Zoë\\Downloads\\a.txt", nullptr},
      {"\\Users\\Zoë\\Downloads\\a.txt", nullptr},
      {"\\\\.\\C:\\Users\\Zoë\\Downloads\\a.txt", nullptr},
      {"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume1\\Users\\Zoë\\Downloads\\a.txt", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const weft::Result<weft::FsScopeMatch> match = scope->check(path_from_utf8(c.path), FsAccess::read);
    if (c.rest == nullptr) {
      ASSERT_FALSE(match.ok());
      // The message repeats the input exactly as given, not a folded form of it.
      EXPECT_EQ(match.error().message, std::string("forbidden path: ") + c.path);
      continue;
    }
    ASSERT_TRUE(match.ok()) << match.error().message;
    EXPECT_EQ(match->rest, path_from_utf8(c.rest));
  }
  // The anchor keeps the spelling the entry resolved to, not that of the lower-case input.
  EXPECT_EQ(scope->check(path_from_utf8("c:\\users\\zoë\\downloads\\a"), FsAccess::read)->anchor,
            path_from_utf8("C:\\Users\\Zoë\\Downloads"));
}

TEST(FsScopeWindowsRule, EntriesTheRuleCannotReadAreRefusedAndPicksAreAddedByIt) {
  weft::GlobalScope relative;
  // A drive-relative entry cannot be read by the rule, so from_global_scope fails and the result
  // tests false.
  relative.deny.push_back(weft::make_scope_entry("path", "C:Downloads/**"));
  EXPECT_FALSE(weft::FsScope::from_global_scope(relative, {}, windows_rule()));

  weft::FsScope scope(windows_rule());
  scope.allow_file(path_from_utf8("C:\\Users\\Zoë\\Documents\\Report.pdf"), FsAccess::read);
  // Passing false lets the folder and its direct children in but nothing deeper, as the
  // expectations on a.jpg and a\b.jpg show.
  scope.allow_folder(path_from_utf8("\\\\?\\D:\\Photos"), false, FsAccess::read_write);
  // A relative file pick is accepted, yet the last check shows it admits no absolute path of that
  // name.
  scope.allow_file(path_from_utf8("Report.pdf"), FsAccess::read);
  EXPECT_TRUE(scope.admits(path_from_utf8("c:\\users\\zoë\\documents\\report.PDF"), FsAccess::read));
  // The file was allowed for read only, so a write to it is refused.
  EXPECT_FALSE(scope.admits(path_from_utf8("C:\\Users\\Zoë\\Documents\\Report.pdf"), FsAccess::write));
  EXPECT_TRUE(scope.admits(path_from_utf8("d:\\photos"), FsAccess::write));
  EXPECT_TRUE(scope.admits(path_from_utf8("D:\\Photos\\a.jpg"), FsAccess::write));
  EXPECT_FALSE(scope.admits(path_from_utf8("D:\\Photos\\a\\b.jpg"), FsAccess::write));
  EXPECT_FALSE(scope.admits(path_from_utf8("C:\\Users\\Zoë\\Report.pdf"), FsAccess::read));
}

TEST(WindowsPathNames, NamesWindowsReadsAsSomethingElse) {
  for (const char* plain : {"a.txt", "CONSOLE", "nul-not", "COM10", "LPT", "com1x.txt", ".hidden", "photo~1.jpg", "Ünï"}) {
    // windows_name_refusal tests false for names that merely resemble reserved ones, such as
    // CONSOLE, COM10 and LPT, and for ordinary accented names.
    EXPECT_FALSE(weft::detail::windows_name_refusal(plain)) << plain;
  }
  // It tests true for empty and dot names, colons, reserved device names with or without
  // extensions, trailing dots or spaces, wildcard and angle characters, and control bytes.
  for (const char* odd : {"", ".", "..", "a:b", "NUL", "nul.txt", "AUX.tar.gz", "CONIN$", "conout$", "COM0", "COM\xC2\xB3",
                          "lpt9.log", "a.", "a ", "a?b", "a<b", "a\x01"}) {
    EXPECT_TRUE(weft::detail::windows_name_refusal(odd)) << odd;
  }
}

}  // namespace
