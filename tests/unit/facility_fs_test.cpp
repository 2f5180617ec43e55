// The fs and path facilities through the headless backend and the built-in access table, on a
// real Downloads folder below a scratch home folder, with real symbolic links.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <optional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "facility_fixture.h"
#include "open_beneath.h"
#include "support/scratch_folder.h"
#include "weft/facilities.h"
#include "weft/fs_scope.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;
using weft::Json;

// The tree's names, kinds, link targets and contents, to show that nothing changed.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  // Keys are paths relative to root. A link is recorded by its target text, never followed, so a
  // changed target or changed file content shows up as a difference.
  std::map<std::string, std::string> seen;
  // By default the recursive iterator does not descend through links to folders. The loop and the
  // links to /etc or /proc are therefore recorded, not walked.
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& path = it->path();
    const std::string name = path.lexically_relative(root).string();
    if (fs::is_symlink(fs::symlink_status(path))) {
      seen[name] = "link:" + fs::read_symlink(path).string();
    } else if (fs::is_directory(fs::symlink_status(path))) {
      seen[name] = "folder";
    } else {
      seen[name] = "file:" + read_file(path);
    }
  }
  return seen;
}

// The constructor saves the environment and points HOME at a scratch folder. It then builds a
// Downloads tree holding escape links and starts the app. The destructor stops the app before
// restoring the environment.
class FsFacilityTest : public ::testing::Test {
 protected:
  FsFacilityTest() {
    // An unset variable is saved as nullopt so the destructor can unset it again, rather than
    // setting it to an empty value.
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
      const char* value = std::getenv(name);
      saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    // The tests expect the app's Downloads folder to be home/Downloads. HOME is pointed at the
    // scratch folder and the XDG overrides are removed so that nothing else decides where it is.
    setenv("HOME", home.path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    fs::create_directories(downloads);
    fs::create_directories(home / "outside");
    write_file(home / "secret.txt", "secret");
    write_file(home / "outside/file.txt", "outside");
    write_file(downloads / "inside.txt", "inside");
    // Each link leaves Downloads a different way: an absolute target, a relative climb to a file,
    // the parent folder, an absolute path to a sibling folder, a link to itself, and
    // /proc/self/root. inside_link is the only one that stays inside.
    fs::create_symlink("/etc", downloads / "etc_link");
    fs::create_symlink("../secret.txt", downloads / "climbing_link");
    fs::create_symlink("..", downloads / "up");
    fs::create_symlink(home / "outside", downloads / "outside_folder");
    fs::create_symlink("loop", downloads / "loop");
    fs::create_symlink("/proc/self/root", downloads / "proc_link");
    fs::create_symlink("inside.txt", downloads / "inside_link");
    // The app is started last, once the environment and the tree are in place.
    running.emplace(facility_test::run_with(make_facilities()));
  }
  ~FsFacilityTest() override {
    // The app is stopped first, while HOME still names the scratch folder it was started with.
    running.reset();
    for (const auto& [name, value] : saved) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }
  static std::vector<weft::Facility> make_facilities() {
    std::vector<weft::Facility> list;
    list.push_back(weft::facilities::fs());
    return list;
  }

  weft::Result<Json> call(std::string_view command, const Json& args) { return running->call("plugin:fs|" + std::string(command), args); }
  weft::Result<std::vector<std::uint8_t>> call_for_bytes(std::string_view command, const Json& args) {
    return running->backend.invoke_for_bytes("main", shell_test::local_page, "plugin:fs|" + std::string(command), args);
  }
  // On success this returns "no error: " followed by the answer. A StartsWith on an error prefix
  // then fails and shows what came back. An empty prefix matches either way.
  std::string error_of(std::string_view command, const Json& args) {
    weft::Result<Json> answer = call(command, args);
    return answer ? "no error: " + answer->dump() : answer.error().message;
  }
  std::string in_downloads(std::string_view name) const { return (downloads / name).string(); }

  test_support::ScratchFolder home;
  fs::path downloads = home / "Downloads";
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  std::optional<shell_test::Running> running;
};

// Each character becomes its unsigned byte value, 0 to 255. The result is the JSON list form that
// write_file accepts as data.
Json bytes_of(std::string_view text) {
  Json list = Json::array();
  for (unsigned char c : text) list.push_back(c);
  return list;
}

TEST_F(FsFacilityTest, HostilePathsAreRefusedAndTouchNothing) {
  // A 5000-character name is expected to be rejected as a malformed `path` argument, not reported
  // as a forbidden path.
  const std::string long_path = in_downloads(std::string(5000, 'a'));
  // The embedded NUL would cut the name short at the OS boundary. It must be refused as malformed
  // rather than opening inside.txt.
  const std::string nul_path = in_downloads("inside.txt") + std::string(1, '\0') + "x";
  struct Case {
    std::string path;
    Json options;
    std::string error;  // a prefix of the answer's error
  };
  // The loop case has an empty prefix, so any answer passes. Only the unchanged snapshot at the
  // end checks it.
  const std::vector<Case> cases = {
      {"/etc/passwd", nullptr, "forbidden path: /etc/passwd"},
      {in_downloads("../secret.txt"), nullptr, "forbidden path: " + (home / "secret.txt").string()},
      {home.path().string(), nullptr, "forbidden path: " + home.path().string()},
      {"inside.txt", nullptr, "forbidden path: inside.txt: a relative path needs the baseDir option"},
      {"../secret.txt", Json{{"baseDir", 7}}, "forbidden path: " + (home / "secret.txt").string()},
      {in_downloads("etc_link/passwd"), nullptr, "forbidden path: " + in_downloads("etc_link/passwd")},
      {in_downloads("up/secret.txt"), nullptr, "forbidden path: " + in_downloads("up/secret.txt")},
      {in_downloads("outside_folder/file.txt"), nullptr, "forbidden path: " + in_downloads("outside_folder/file.txt")},
      {in_downloads("proc_link/etc/passwd"), nullptr, "forbidden path: " + in_downloads("proc_link/etc/passwd")},
      {in_downloads("loop/x"), nullptr, ""},
      {nul_path, nullptr, "invalid args `path`"},
      {long_path, nullptr, "invalid args `path`"},
  };
  const auto before = snapshot(home.path());
  const Json bytes = bytes_of("overwritten");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.substr(0, 120));
    // A null options field becomes an empty object, so every command receives an options object.
    const Json options = c.options.is_null() ? Json::object() : c.options;
    // The same arguments go to every one-path command that takes only path and options.
    const Json plain{{"path", c.path}, {"options", options}};
    for (const char* command : {"read_file", "read_text_file", "stat", "exists", "read_dir", "open", "read_text_file_lines"}) {
      EXPECT_THAT(error_of(command, plain), ::testing::StartsWith(c.error)) << command;
    }
    EXPECT_THAT(error_of("write_file", {{"path", c.path}, {"data", bytes}, {"options", options}}), ::testing::StartsWith(c.error));
    EXPECT_THAT(error_of("write_text_file", {{"path", c.path}, {"data", "x"}, {"options", options}}), ::testing::StartsWith(c.error));
    // mkdir gets its own options without baseDir. The relative case then has no base and any
    // answer is accepted, which the empty prefix allows.
    EXPECT_THAT(error_of("mkdir", {{"path", c.path}, {"options", {{"recursive", true}}}}), ::testing::StartsWith(c.options.is_null() ? c.error : ""));
    EXPECT_THAT(error_of("truncate", plain), ::testing::StartsWith(c.error));
    EXPECT_THAT(error_of("create", plain), ::testing::StartsWith(c.error));
    // remove and watch are checked only for failure, because their error texts differ from the
    // other commands'.
    EXPECT_FALSE(call("remove", {{"path", c.path}, {"options", {{"recursive", true}}}}));
    EXPECT_FALSE(call("watch", {{"paths", {c.path}}, {"options", options}, {"onEvent", 1}}));
    // Both paths of the two-path commands, as source and as target.
    EXPECT_FALSE(call("copy_file", {{"fromPath", c.path}, {"toPath", in_downloads("copy.txt")}}));
    EXPECT_FALSE(call("copy_file", {{"fromPath", in_downloads("inside.txt")}, {"toPath", c.path}}));
    EXPECT_FALSE(call("rename", {{"oldPath", c.path}, {"newPath", in_downloads("renamed.txt")}}));
    EXPECT_FALSE(call("rename", {{"oldPath", in_downloads("inside.txt")}, {"newPath", c.path}}));
  }
  // A link as the last name is followed within the folder only: what it names outside is
  // neither read nor written (the link itself is an entry of the folder, which rename and remove
  // may act on).
  const std::string link = in_downloads("climbing_link");
  // Each link error names the link's own path, not the file it points to outside Downloads.
  EXPECT_THAT(error_of("read_file", {{"path", link}}), ::testing::StartsWith("forbidden path: " + link));
  EXPECT_THAT(error_of("write_text_file", {{"path", link}, {"data", "x"}}), ::testing::StartsWith("forbidden path: " + link));
  // Copying onto the climbing link must fail. The exact message is left open because the link
  // itself is an entry of the folder.
  EXPECT_THAT(error_of("copy_file", {{"fromPath", in_downloads("inside.txt")}, {"toPath", link}}), ::testing::Not(::testing::StartsWith("no error")));
  // An identical snapshot proves that no call wrote, created, moved, removed or truncated anything
  // under home.
  EXPECT_EQ(snapshot(home.path()), before);
}

TEST_F(FsFacilityTest, WritesAndReadsBytesTextAndFolders) {
  const std::string file = in_downloads("notes/today.bin");
  ASSERT_TRUE(call("mkdir", {{"path", in_downloads("notes")}, {"options", {{"recursive", true}}}}));
  // The "$weft_bytes" object carries the data as base64 text. Reading the file back must yield
  // exactly the four bytes listed.
  ASSERT_TRUE(call("write_file", {{"path", file}, {"data", {{"$weft_bytes", "AAEC/w=="}}}}));
  EXPECT_EQ(call_for_bytes("read_file", {{"path", file}}).value(), (std::vector<std::uint8_t>{0, 1, 2, 255}));

  // A relative path is accepted only with a baseDir. The next line appends to the same file by its
  // absolute path, and the read checks that both writes landed there.
  ASSERT_TRUE(call("write_text_file", {{"path", "notes/text.txt"}, {"data", "hé"}, {"options", {{"baseDir", 7}}}}));
  ASSERT_TRUE(call("write_text_file", {{"path", in_downloads("notes/text.txt")}, {"data", "\n"}, {"options", {{"append", true}}}}));
  EXPECT_EQ(call("read_text_file", {{"path", in_downloads("notes/text.txt")}}).value(), "hé\n");
  write_file(downloads / "bad.txt", std::string("a\xff" "b"));
  // A file that is not valid UTF-8 still reads as text instead of failing. The expected answer
  // shows what the stray byte becomes.
  EXPECT_EQ(call("read_text_file", {{"path", in_downloads("bad.txt")}}).value(), "a\xEF\xBF\xBD" "b");

  // A rewrite keeps the permissions; createNew refuses an existing file; create false a missing one.
  ::chmod((downloads / "inside.txt").c_str(), 0640);
  ASSERT_TRUE(call("write_text_file", {{"path", in_downloads("inside.txt")}, {"data", "new"}}));
  EXPECT_EQ(read_file(downloads / "inside.txt"), "new");
  EXPECT_EQ(fs::status(downloads / "inside.txt").permissions(), fs::perms(0640));
  // OS failures are reported as "<command> <path>: <system message> (os error N)".
  EXPECT_EQ(error_of("write_text_file", {{"path", in_downloads("inside.txt")}, {"data", "x"}, {"options", {{"createNew", true}}}}),
            "write_text_file " + in_downloads("inside.txt") + ": File exists (os error 17)");
  EXPECT_THAT(error_of("write_text_file", {{"path", in_downloads("missing.txt")}, {"data", "x"}, {"options", {{"create", false}}}}),
              ::testing::EndsWith("No such file or directory (os error 2)"));
  // Through a link inside the folder the file it names is written.
  ASSERT_TRUE(call("write_text_file", {{"path", in_downloads("inside_link")}, {"data", "linked"}}));
  EXPECT_EQ(read_file(downloads / "inside.txt"), "linked");
  EXPECT_TRUE(fs::is_symlink(downloads / "inside_link"));

  ASSERT_TRUE(call("copy_file", {{"fromPath", file}, {"toPath", in_downloads("copy.bin")}}));
  EXPECT_EQ(read_file(downloads / "copy.bin"), read_file(file));
  // Copying a file onto itself is refused instead of truncating it.
  EXPECT_THAT(error_of("copy_file", {{"fromPath", file}, {"toPath", file}}), ::testing::HasSubstr("same file"));
  ASSERT_TRUE(call("rename", {{"oldPath", in_downloads("copy.bin")}, {"newPath", in_downloads("moved.bin")}}));
  EXPECT_TRUE(fs::exists(downloads / "moved.bin"));
  ASSERT_TRUE(call("truncate", {{"path", in_downloads("moved.bin")}, {"len", 1}}));
  EXPECT_EQ(fs::file_size(downloads / "moved.bin"), 1u);

  // Each entry reports its name and its file, folder and link flags. Order is not fixed, so the
  // match is unordered.
  const Json listing = call("read_dir", {{"path", in_downloads("notes")}}).value();
  EXPECT_THAT(listing, ::testing::UnorderedElementsAre(
                           Json{{"name", "today.bin"}, {"isFile", true}, {"isDirectory", false}, {"isSymlink", false}},
                           Json{{"name", "text.txt"}, {"isFile", true}, {"isDirectory", false}, {"isSymlink", false}}));
  // lstat describes the link itself, while stat follows it.
  const Json info = call("lstat", {{"path", in_downloads("inside_link")}}).value();
  EXPECT_TRUE(info["isSymlink"]);
  EXPECT_EQ(call("stat", {{"path", file}}).value()["size"], 4);
  EXPECT_EQ(call("exists", {{"path", in_downloads("nothing")}}).value(), false);
  EXPECT_EQ(call("exists", {{"path", downloads.string()}}).value(), true);

  // A folder that still holds files is not removed without recursive. The second call, with
  // recursive, removes it.
  EXPECT_THAT(error_of("remove", {{"path", in_downloads("notes")}}), ::testing::EndsWith("(os error 39)"));
  ASSERT_TRUE(call("remove", {{"path", in_downloads("notes")}, {"options", {{"recursive", true}}}}));
  EXPECT_FALSE(fs::exists(downloads / "notes"));
  EXPECT_EQ(error_of("read_file", {{"path", in_downloads("gone")}}),
            "read_file " + in_downloads("gone") + ": No such file or directory (os error 2)");
  // No temporary file is left behind by the rewrites.
  for (const auto& entry : fs::directory_iterator(downloads)) EXPECT_EQ(entry.path().filename().string().find(".weft-"), std::string::npos);
}

TEST_F(FsFacilityTest, BadArgumentsAnswerClearErrors) {
  // A missing required argument and a wrongly typed one both name the argument. An unknown option
  // names the option.
  EXPECT_THAT(error_of("read_file", Json::object()), ::testing::HasSubstr("invalid args `path` for command `read_file`"));
  EXPECT_THAT(error_of("read_file", {{"path", 3}}), ::testing::HasSubstr("invalid args `path`"));
  EXPECT_THAT(error_of("read_file", {{"path", in_downloads("inside.txt")}, {"options", {{"color", 1}}}}),
              ::testing::HasSubstr("unknown option `color`"));
  // 300 does not fit in a byte, so the whole list is refused as bytes.
  EXPECT_THAT(error_of("write_file", {{"path", in_downloads("x")}, {"data", {1, 300}}}), ::testing::HasSubstr("expected bytes"));
  EXPECT_THAT(error_of("mkdir", {{"path", in_downloads("x")}, {"options", {{"recursive", "yes"}}}}),
              ::testing::HasSubstr("`recursive` must be true or false"));
  // A numeric rid that was never handed out gives a not-found error. A non-numeric rid is a
  // malformed argument.
  EXPECT_THAT(error_of("read", {{"rid", 9999}, {"len", 1}}), ::testing::HasSubstr("resource id 9999 not found"));
  EXPECT_THAT(error_of("read", {{"rid", "one"}, {"len", 1}}), ::testing::HasSubstr("invalid args `rid`"));
  // An out-of-range baseDir number is refused before any path is resolved.
  EXPECT_THAT(error_of("read_file", {{"path", "x"}, {"options", {{"baseDir", 99}}}}), ::testing::HasSubstr("not a BaseDirectory"));
}

TEST_F(FsFacilityTest, HandlesReadWriteSeekAndCloseWithThePage) {
  // The returned rid identifies the open file in the write, seek, read, fstat and ftruncate calls
  // that follow.
  const Json rid = call("open", {{"path", in_downloads("handle.bin")},
                                 {"options", {{"read", true}, {"write", true}, {"create", true}}}}).value();
  // Five bytes are written. Seeking with whence 0 goes to offset 1 from the start, and the three
  // bytes read come from there. The file is still 5 bytes long until ftruncate cuts it to 2.
  EXPECT_EQ(call("write", {{"rid", rid}, {"data", {{"$weft_bytes", "aGVsbG8="}}}}).value(), 5);
  EXPECT_EQ(call("seek", {{"rid", rid}, {"offset", 1}, {"whence", 0}}).value(), 1);
  EXPECT_EQ(call_for_bytes("read", {{"rid", rid}, {"len", 3}}).value(), (std::vector<std::uint8_t>{'e', 'l', 'l'}));
  EXPECT_EQ(call("fstat", {{"rid", rid}}).value()["size"], 5);
  ASSERT_TRUE(call("ftruncate", {{"rid", rid}, {"len", 2}}));
  EXPECT_EQ(read_file(downloads / "handle.bin"), "he");
  // Closing through the resources facility releases the rid, so fs commands no longer find it.
  ASSERT_TRUE(running->call("plugin:resources|close", {{"rid", rid}}));
  EXPECT_THAT(error_of("fstat", {{"rid", rid}}), ::testing::HasSubstr("not found"));

  const Json lines = call("read_text_file_lines", {{"path", in_downloads("inside.txt")}}).value();
  const Json kept = call("open", {{"path", in_downloads("inside.txt")}}).value();
  // Unloading the page drops every resource it opened, including a lines reader and a plain
  // handle. run_until_idle lets that teardown finish before the checks.
  running->backend.unload_page("main");
  running->backend.run_until_idle();
  EXPECT_THAT(error_of("read_text_file_lines_next", {{"rid", lines}}), ::testing::HasSubstr("not found"));
  EXPECT_THAT(error_of("fstat", {{"rid", kept}}), ::testing::HasSubstr("not found"));
}

TEST_F(FsFacilityTest, LinesAreStreamedInBatches) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + (i % 2 ? "\r\n" : "\n");
  text += "last";
  write_file(downloads / "lines.txt", text);
  const Json rid = call("read_text_file_lines", {{"path", in_downloads("lines.txt")}}).value();
  std::vector<std::string> lines;
  int batches = 0;
  // The 1000-batch cap stops the loop if done never arrives. More than two batches shows the lines
  // were not sent in one answer.
  for (bool done = false; !done && batches < 1000; ++batches) {
    const Json next = call("read_text_file_lines_next", {{"rid", rid}}).value();
    for (const Json& line : next["lines"]) lines.push_back(line.get<std::string>());
    done = next["done"].get<bool>();
  }
  ASSERT_EQ(lines.size(), 20001u);
  EXPECT_EQ(lines[1], "line 1");
  EXPECT_EQ(lines.back(), "last");
  EXPECT_GT(batches, 2);
}

TEST_F(FsFacilityTest, WatchDeliversChangesToThePageCallbackUntilUnwatched) {
  // onEvent 42 is the page callback id. Delivery is detected by a script calling runCallback(42,
  // that mentions the new file.
  const Json rid = call("watch", {{"paths", {downloads.string()}}, {"options", {{"recursive", true}}}, {"onEvent", 42}}).value();
  write_file(downloads / "new.txt", "x");
  const auto delivered = [&] {
    for (const std::string& script : running->backend.evaluated_scripts("main")) {
      if (script.find("runCallback(42,") != std::string::npos && script.find("new.txt") != std::string::npos) return true;
    }
    return false;
  };
  // run_until keeps the backend running until the predicate holds, so the watcher's event has time
  // to arrive.
  EXPECT_TRUE(running->backend.run_until(delivered));
  ASSERT_TRUE(call("unwatch", {{"rid", rid}}));
  // After unwatch the rid is gone, and a second unwatch reports it as not found.
  EXPECT_THAT(error_of("unwatch", {{"rid", rid}}), ::testing::HasSubstr("not found"));
}

// What a debounced watch gathered reaches the page in one script, each event's call guarded.
TEST_F(FsFacilityTest, ADebouncedBurstReachesThePageInOneScript) {
  write_file(downloads / "old.txt", "x");
  // delayMs 100 gathers the events of the burst below into one delivery.
  const Json rid =
      call("watch", {{"paths", {downloads.string()}}, {"options", {{"delayMs", 100}}}, {"onEvent", 9}}).value();
  write_file(downloads / "a.txt", "x");
  write_file(downloads / "b.txt", "x");
  fs::remove(downloads / "old.txt");
  std::vector<std::string> scripts;
  const auto delivered = [&] {
    scripts.clear();
    for (const std::string& script : running->backend.evaluated_scripts("main")) {
      if (script.find("runCallback(9,") != std::string::npos) scripts.push_back(script);
    }
    return !scripts.empty();
  };
  ASSERT_TRUE(running->backend.run_until(delivered));
  // Exactly one runCallback(9, script is expected for all three changes.
  ASSERT_EQ(scripts.size(), 1u);
  const std::string& script = scripts.front();
  for (const char* name : {"a.txt", "b.txt"}) EXPECT_THAT(script, ::testing::HasSubstr(in_downloads(name)));
  // The removal of old.txt is expected as an event with kind "remove" listing its full path.
  EXPECT_THAT(script, ::testing::HasSubstr(R"({"kind":"remove","paths":[")" + in_downloads("old.txt") + R"("]})"));
  // Each event's callback call is wrapped in try{, so one throwing handler does not stop the rest.
  EXPECT_THAT(script, ::testing::HasSubstr("try{"));
  ASSERT_TRUE(call("unwatch", {{"rid", rid}}));
}

// Large bytes travel beside the message, not in its JSON: write_file and write take them from
// there, and refuse a call that gives them twice.
TEST_F(FsFacilityTest, BytesBesideTheMessageAreWritten) {
  // invoke_with_bytes sends the bytes next to the JSON message, and the JSON carries no data
  // field.
  const auto call_with_bytes = [&](std::string_view command, const Json& args, std::vector<std::uint8_t> bytes) {
    return running->backend.invoke_with_bytes("main", shell_test::local_page, "plugin:fs|" + std::string(command), args,
                                              std::move(bytes));
  };
  std::vector<std::uint8_t> large(300000);
  // i * 7 is truncated to 8 bits, which gives a repeating pattern that is not all zeros.
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 7);
  ASSERT_TRUE(call_with_bytes("write_file", {{"path", in_downloads("large.bin")}, {"options", Json::object()}}, large));
  EXPECT_EQ(call_for_bytes("read_file", {{"path", in_downloads("large.bin")}}).value(), large);

  // An append handle writes at the end, so the three extra bytes bring the size to 300003.
  const Json rid = call("open", {{"path", in_downloads("large.bin")}, {"options", {{"append", true}}}}).value();
  EXPECT_EQ(call_with_bytes("write", {{"rid", rid}}, {1, 2, 3}).value(), 3);
  EXPECT_EQ(fs::file_size(downloads / "large.bin"), large.size() + 3);

  // Giving data in the JSON as well as beside the message is refused.
  EXPECT_THAT(call_with_bytes("write_file", {{"path", in_downloads("twice.bin")}, {"data", {1}}}, {2}).error().message,
              ::testing::HasSubstr("the bytes came both as the argument and beside it"));
  // Bytes beside the message do not skip the path check, and secret.txt stays unchanged.
  EXPECT_THAT(call_with_bytes("write_file", {{"path", in_downloads("../secret.txt")}}, {2}).error().message,
              ::testing::StartsWith("forbidden path: "));
  EXPECT_FALSE(fs::exists(downloads / "twice.bin"));
  EXPECT_EQ(read_file(home / "secret.txt"), "secret");
}

// A denied part of Downloads stays denied however the page names it: through a link to it, a
// link to a folder above it, or a folder that holds it (moved or removed whole).
TEST_F(FsFacilityTest, DeniedPathsStayDeniedThroughLinksAndTheFoldersThatHoldThem) {
  fs::create_directories(downloads / "box/private");
  fs::create_directories(downloads / "public");
  write_file(downloads / "box/private/key.txt", "key");
  fs::create_symlink("box/private/key.txt", downloads / "key_link");
  fs::create_symlink("box/private", downloads / "private_link");
  fs::create_symlink("../box", downloads / "public/box_link");
  // The fixture's app is stopped so the app can be rebuilt with extra deny entries for the fs
  // global scope. find("fs") requires the built-in table to have an "fs" scope.
  running.reset();
  weft::Builder builder;
  builder.add_plugin(weft::facilities::fs());
  weft::GeneratedContext context = shell_test::make_context({});
  context.access_table = tessivar::build_access_table();
  weft::GlobalScope& scope = context.access_table.global_scopes.find("fs")->second;
  // Both the folder itself and everything below it are denied.
  for (const char* denied : {"$DOWNLOAD/box/private", "$DOWNLOAD/box/private/**"}) {
    scope.deny.push_back(weft::make_scope_entry("path", denied));
  }
  running.emplace(shell_test::run(builder, std::move(context)));

  const std::string key_link = in_downloads("key_link");
  const std::string via_folder = in_downloads("private_link/key.txt");
  const std::string via_parent = in_downloads("public/box_link/private/key.txt");
  struct Case {
    std::string command;
    Json args;
  };
  // The key is named through a file link, a folder link and a link to its parent's parent. Moving
  // or removing box, or all of Downloads, would carry the denied folder along, so those are
  // refused as well.
  const std::vector<Case> cases = {
      {"read_file", {{"path", key_link}}},
      {"read_file", {{"path", via_folder}}},
      {"read_file", {{"path", via_parent}}},
      {"stat", {{"path", via_parent}}},
      {"read_dir", {{"path", in_downloads("private_link")}}},
      {"open", {{"path", key_link}, {"options", {{"read", true}}}}},
      {"write_text_file", {{"path", key_link}, {"data", "x"}}},
      {"write_text_file", {{"path", in_downloads("private_link/new.txt")}, {"data", "x"}}},
      {"mkdir", {{"path", in_downloads("private_link/made/deeper")}, {"options", {{"recursive", true}}}}},
      {"mkdir", {{"path", in_downloads("public/box_link/private/made")}}},
      {"copy_file", {{"fromPath", key_link}, {"toPath", in_downloads("copy.txt")}}},
      {"copy_file", {{"fromPath", in_downloads("inside.txt")}, {"toPath", via_folder}}},
      {"rename", {{"oldPath", via_folder}, {"newPath", in_downloads("taken.txt")}}},
      {"rename", {{"oldPath", in_downloads("box")}, {"newPath", in_downloads("moved")}}},
      {"rename", {{"oldPath", in_downloads("inside.txt")}, {"newPath", via_parent}}},
      {"remove", {{"path", in_downloads("box")}, {"options", {{"recursive", true}}}}},
      {"remove", {{"path", downloads.string()}, {"options", {{"recursive", true}}}}},
      {"remove", {{"path", via_parent}}},
      {"truncate", {{"path", key_link}, {"len", 0}}},
      {"watch", {{"paths", {in_downloads("private_link")}}, {"onEvent", 1}}},
      {"watch", {{"paths", {in_downloads("public/box_link/private")}}, {"onEvent", 1}}},
  };
  const auto before = snapshot(home.path());
  for (const Case& c : cases) {
    EXPECT_THAT(error_of(c.command, c.args), ::testing::StartsWith("forbidden path: ")) << c.command << " " << c.args.dump();
  }
  // The unchanged snapshot shows that none of the refused calls had any effect.
  EXPECT_EQ(snapshot(home.path()), before);
  // What is not denied is reached as before, through links as well.
  EXPECT_EQ(call("read_text_file", {{"path", in_downloads("public/box_link/../../inside.txt")}}).value(), "inside");
  EXPECT_TRUE(call("read_dir", {{"path", in_downloads("public/box_link")}}));
  // public holds only a link into box, not the denied folder, so renaming it is allowed.
  ASSERT_TRUE(call("rename", {{"oldPath", in_downloads("public")}, {"newPath", in_downloads("public2")}}));
}

// A watch is started on where its checked path leads, not on the path's text again.
TEST_F(FsFacilityTest, AWatchThroughALinkWatchesWhereTheLinkLed) {
  fs::create_directories(downloads / "real");
  fs::create_symlink("real", downloads / "alias");
  const Json rid = call("watch", {{"paths", {in_downloads("alias")}}, {"onEvent", 7}}).value();
  // The link now leads elsewhere; the watch stays where the check found it.
  fs::remove(downloads / "alias");
  fs::create_directories(downloads / "alias");
  write_file(downloads / "alias/decoy.txt", "x");
  write_file(downloads / "real/seen.txt", "x");
  const auto delivered = [&](std::string_view name) {
    for (const std::string& script : running->backend.evaluated_scripts("main")) {
      if (script.find("runCallback(7,") != std::string::npos && script.find(name) != std::string::npos) return true;
    }
    return false;
  };
  EXPECT_TRUE(running->backend.run_until([&] { return delivered(in_downloads("real/seen.txt")); }));
  // Checked only after seen.txt arrived, the decoy's absence shows the watch stayed on real and
  // did not follow the new alias.
  EXPECT_FALSE(delivered("decoy.txt"));
  ASSERT_TRUE(call("unwatch", {{"rid", rid}}));
}

TEST(FsScopeTest, ReachesAndDenyEntries) {
  // Only $DOWNLOAD resolves. The $VIDEO entry names a variable this lookup cannot resolve, yet
  // value() shows that building the scope still succeeds.
  const auto lookup = [](std::string_view variable) -> std::optional<fs::path> {
    if (variable == "$DOWNLOAD") return fs::path("/home/u/Downloads");
    return std::nullopt;
  };
  weft::GlobalScope global;
  for (const char* entry : {"$DOWNLOAD", "$DOWNLOAD/**", "/srv/shared/*", "$VIDEO/**"}) global.allow.push_back(weft::make_scope_entry("path", entry));
  global.deny.push_back(weft::make_scope_entry("path", "$DOWNLOAD/private/**"));
  const auto scope = weft::FsScope::from_global_scope(global, lookup).value();
  using weft::FsAccess;
  EXPECT_TRUE(scope->admits("/home/u/Downloads", FsAccess::read));
  EXPECT_TRUE(scope->admits("/home/u/Downloads/a/b/c", FsAccess::read_write));
  // Matching works on whole path components, so Downloads2 is not inside Downloads.
  EXPECT_FALSE(scope->admits("/home/u/Downloads2", FsAccess::read));
  EXPECT_FALSE(scope->admits("/home/u/Downloads/private", FsAccess::read));
  EXPECT_FALSE(scope->admits("/home/u/Downloads/private/x", FsAccess::read));
  EXPECT_TRUE(scope->admits("/srv/shared/a", FsAccess::read));
  EXPECT_FALSE(scope->admits("/srv/shared", FsAccess::read));
  EXPECT_FALSE(scope->admits("/srv/shared/a/b", FsAccess::read));
  // check reports the allowed folder that matched as anchor, and the remainder below it as rest.
  const weft::FsScopeMatch match = scope->check("/home/u/Downloads/a/b", FsAccess::read).value();
  EXPECT_EQ(match.anchor, "/home/u/Downloads");
  EXPECT_EQ(match.rest, "a/b");

  // allow_file admits one file for one kind of access, and nothing beside it.
  scope->allow_file("/home/u/Documents/report.pdf", FsAccess::read);
  EXPECT_TRUE(scope->admits("/home/u/Documents/report.pdf", FsAccess::read));
  EXPECT_FALSE(scope->admits("/home/u/Documents/report.pdf", FsAccess::write));
  EXPECT_FALSE(scope->admits("/home/u/Documents/other.pdf", FsAccess::read));

  weft::GlobalScope odd;
  odd.allow.push_back(weft::make_scope_entry("path", "$DOWNLOAD/*.txt"));
  // A wildcard inside a name, as in "*.txt", makes building the scope fail.
  EXPECT_FALSE(weft::FsScope::from_global_scope(odd, lookup));
}

TEST(OpenBeneathTest, BothMethodsRefuseWhatLeadsOutside) {
  test_support::ScratchFolder root;
  fs::create_directories(root / "inner/deep");
  write_file(root / "inner/deep/file", "x");
  fs::create_symlink("/etc", root / "inner/abs");
  fs::create_symlink("../..", root / "inner/up");
  // The O_PATH descriptor on inner is the base that every lookup must stay beneath.
  const int folder = ::open((root / "inner").c_str(), O_PATH | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  using weft::linux_services::BeneathMethod;
  // Both methods must give the same answers. An ordinary file below opens, while an absolute link,
  // a link climbing above inner and a leading ".." are all refused.
  for (BeneathMethod method : {BeneathMethod::best, BeneathMethod::walk}) {
    EXPECT_TRUE(weft::linux_services::open_beneath(folder, "deep/file", O_RDONLY, 0, method));
    for (const char* path : {"abs/passwd", "up/x", "../inner/deep/file"}) {
      const auto opened = weft::linux_services::open_beneath(folder, path, O_RDONLY, 0, method);
      EXPECT_FALSE(opened) << path;
    }
  }
  ::close(folder);
}

TEST(PathFacilityTest, TextHelpersAndBaseDirectories) {
  weft::Builder builder;
  // The path commands are granted directly in the context, since this test adds no facilities to
  // the builder.
  shell_test::Running running = shell_test::run(
      builder, shell_test::make_context({"plugin:path|join", "plugin:path|normalize", "plugin:path|dirname", "plugin:path|extname",
                                         "plugin:path|basename", "plugin:path|is_absolute", "plugin:path|resolve_directory"}));
  // join normalizes the result: "b/../c" becomes "c" and the trailing slash of "d/" is dropped,
  // giving "/a/c/d".
  EXPECT_EQ(running.call("plugin:path|join", {{"paths", {"/a", "b/../c", "d/"}}}).value(), "/a/c/d");
  EXPECT_EQ(running.call("plugin:path|normalize", {{"path", "/a//b/./c/.."}}).value(), "/a/b");
  EXPECT_EQ(running.call("plugin:path|dirname", {{"path", "/a/b/"}}).value(), "/a");
  // Only the last extension is answered, and a name with no extension gives an error.
  EXPECT_EQ(running.call("plugin:path|extname", {{"path", "/a/b.tar.gz"}}).value(), "gz");
  EXPECT_FALSE(running.call("plugin:path|extname", {{"path", "/a/b"}}));
  // The ext argument, including its dot, is removed from the end of the base name.
  EXPECT_EQ(running.call("plugin:path|basename", {{"path", "/a/report.txt"}, {"ext", ".txt"}}).value(), "report");
  EXPECT_EQ(running.call("plugin:path|is_absolute", {{"path", "a"}}).value(), false);
  const char* home = std::getenv("HOME");
  // The comparison runs only when HOME is an absolute path. An unknown directory number such as 0
  // is refused.
  if (home != nullptr && *home == '/') {
    EXPECT_EQ(running.call("plugin:path|resolve_directory", {{"directory", 21}}).value(), fs::path(home).lexically_normal().string());
  }
  EXPECT_FALSE(running.call("plugin:path|resolve_directory", {{"directory", 0}}));
}

}  // namespace
