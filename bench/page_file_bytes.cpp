// 64 MiB between a real web view's page and the shell, each way, beside the same bytes carried by
// a request of the shell's own scheme from the same page:
//
//     page_file_bytes read | fetch | write | post
//
// read:  the page's fs.readFile of a 64 MiB file in Downloads, into a Uint8Array;
// fetch: the page fetching the same 64 MiB from the shell's own content, into a Uint8Array;
// write: the page's fs.writeFile of a 64 MiB Uint8Array into Downloads (a new file, synced and
//        renamed over the old one);
// post:  the page sending the same Uint8Array as the body of a request of the shell's own scheme.
//
// One process runs one side: the page does one transfer to warm up, then times five, and the
// shell prints one JSON line with the times in milliseconds and the peak resident memory of its
// own process and of the web process, in MiB. bench/file_bytes_bench.py runs the sides in pairs
// on a private display and prints the figures.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_page.h"
#include "weft/app.h"
#include "weft/assets.h"
#include "weft/context.h"
#include "weft/facilities.h"
#include "weft/native_platform.h"
#include "process_peak.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t file_bytes = std::size_t{64} << 20;

constexpr char page[] = R"(<!doctype html><meta charset="utf-8"><title>file bytes</title><script>
(async function () {
  const weft = window.__WEFT__;
  const mode = new URLSearchParams(location.search).get("mode");
  const path = new URLSearchParams(location.search).get("path");
  const size = 64 << 20;
  const out = new Uint8Array(size);
  for (let i = 0; i < size; i += 4096) out[i] = i & 255;
  let check = 0;
  const once = {
    read: async () => { check += (await weft.fs.readFile(path)).byteLength; },
    fetch: async () => { check += new Uint8Array(await (await fetch("weft://localhost/blob.bin")).arrayBuffer()).byteLength; },
    write: async () => { await weft.fs.writeFile(path, out); check += size; },
    post: async () => {
      try { await fetch("weft://localhost/upload", { method: "POST", body: out }); } catch (error) {}
      check += size;
    },
  }[mode];
  const times = [];
  let failure = "";
  try {
    await once();
    for (let i = 0; i < 5; i++) {
      const start = performance.now();
      await once();
      times.push(performance.now() - start);
    }
  } catch (error) {
    failure = String(error);
  }
  weft.core.invoke("report", { report: JSON.stringify({ times: times, bytes: check / 6, failure: failure }) });
})();
</script>)";

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 2 ? argv[1] : "";
  if (mode != "read" && mode != "fetch" && mode != "write" && mode != "post") {
    std::fprintf(stderr, "usage: page_file_bytes read | fetch | write | post\n");
    return 2;
  }
  std::string pattern = (fs::temp_directory_path() / "weft-file-bytes-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path home = pattern;
  ::setenv("HOME", home.c_str(), 1);
  ::unsetenv("XDG_CONFIG_HOME");
  fs::create_directories(home / "Downloads");
  const fs::path file = home / "Downloads/big.bin";
  {
    const std::vector<char> bytes(file_bytes, 'x');
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  weft::GeneratedContext context;
  context.assets = std::make_unique<bench::PageFiles>(bench::PageFiles::Files{
      {"/index.html", bench::bytes_of(page)}, {"/blob.bin", std::vector<std::uint8_t>(file_bytes, 'x')}});
  context.config.identifier = "org.example.file-bytes";
  context.config.with_global_page_api = true;
  context.page_api_scripts = weft::builtin_page_api_scripts();
  weft::WindowSettings window;
  window.url = "index.html?mode=" + mode + "&path=" + file.string();
  context.config.windows.push_back(window);
  bench::grant_to_main_page(context, {"report", "plugin:fs|read_file", "plugin:fs|write_file"});
  weft::GlobalScope scope;
  scope.allow.push_back(weft::make_scope_entry("path", "$DOWNLOAD/**"));
  (void)weft::insert_global_scope(context.access_table, "fs", scope);

  weft::Builder builder;
  builder.add_plugin(weft::facilities::fs());
  builder.invoke_handler([home](weft::Invocation& call) {
    if (call.command() != "report") return false;
    const weft::Json report = weft::Json::parse(call.text_argument("report").value());
    weft::Json line = report;
    line["native_peak_mib"] = bench::own_peak_mib();
    line["web_peak_mib"] = bench::web_process_peak_mib();
    std::printf("%s\n", line.dump().c_str());
    std::fflush(stdout);
    std::error_code ignored;
    fs::remove_all(home, ignored);
    call.resolve(nullptr);
    call.app().exit(0);
    return true;
  });
  weft::run_event_loop(builder.build(std::move(context), weft::native_platform()).unwrap());
}
