// Download, signature check and install of a 100 MiB package from a local HTTPS server, with the
// process's peak memory beside the package size.
#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <fstream>

#include "../tests/unit/support/https_test_server.h"
#include "../tests/unit/support/minisign_signer.h"
#include "../tests/unit/support/scratch_folder.h"
#include "weft/native_services.h"
#include "weft/updater.h"

namespace {

namespace fs = std::filesystem;
using test_support::HttpsTestServer;
using test_support::MinisignSigner;

// The shift by 20 multiplies by 1,048,576, giving 104,857,600 bytes; the package_MiB counter
// shifts back by 20 to report 100.
constexpr std::size_t package_bytes = std::size_t{100} << 20;

// On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives MiB. It is a high-water mark for
// the whole process and never falls, so later readings can only match or exceed earlier ones.
double peak_rss_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Written in pieces so that making the package does not itself raise the peak.
void write_package(const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  std::vector<char> chunk(1 << 20);
  // The seed is nonzero, so the xorshift state never collapses to zero. The same seed gives the
  // same package bytes on every run.
  std::uint64_t state = 0x9e3779b97f4a7c15u;
  for (std::size_t written = 0; written < package_bytes; written += chunk.size()) {
    for (auto& byte : chunk) {
      // One xorshift step per byte; the cast keeps only the low 8 bits of the new state.
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      byte = static_cast<char>(state);
    }
    // The literal is split in two because a hex escape takes every following hex digit, and
    // "\x7fE" would be read as one escape. Only the first 1 MiB chunk gets these four bytes, so
    // the package begins like an ELF executable.
    if (written == 0) std::copy_n("\x7f" "ELF", 4, chunk.begin());
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  }
}

void BM_DownloadVerifyInstall100MiB(benchmark::State& state) {
  test_support::ScratchFolder folder;
  fs::create_directory(folder / "keys");
  fs::create_directory(folder / "server");
  fs::create_directory(folder / "app");
  const auto signer = MinisignSigner::create(folder / "keys");
  auto server = HttpsTestServer::start(folder / "server");
  if (!signer || !server) {
    state.SkipWithError("minisign, python3 or openssl is not available");
    return;
  }
  // The package is written and signed before peak_before is read, so making it counts toward the
  // baseline and not toward the timed steps.
  write_package(server->files_folder() / "package");
  const auto signature = signer->sign_file(server->files_folder() / "package");
  if (!signature) {
    state.SkipWithError("signing failed");
    return;
  }

  // The updater trusts the test server's own CA file, so HTTPS to the local server can succeed
  // without a system certificate.
  weft::Updater updater;
  updater.pubkey = signer->public_key_base64();
  updater.http.user_agent = "weft-updater/bench";
  updater.http.ca_file = server->ca_file();
  updater.install_path = folder / "app" / "program";
  weft::Release release;
  release.version = weft::parse_semver("0.5.0").value();
  release.download_url = server->url("/package");
  release.signature = MinisignSigner::as_base64(*signature);

  const auto services = weft::native_services();
  // Comparing this reading with peak_rss_MiB after the loop shows how far download, verification
  // and install raised the peak above the setup's level.
  const double peak_before = peak_rss_mib();
  for (auto _ : state) {
    // The install target is reset on every iteration, so each install replaces the same small file
    // and not the previous 100 MiB result.
    test_support::write_file(*updater.install_path, "old program");
    auto bytes = weft::download_update(updater, release);
    if (!bytes) {
      state.SkipWithError(bytes.error().message.c_str());
      return;
    }
    // The downloaded bytes are moved into verification, so the loop body does not hold a second
    // copy of the package.
    auto verified = weft::verify_update(updater, release, std::move(*bytes));
    if (!verified || !services->install_update(updater, *verified).ok()) {
      state.SkipWithError("verification or install failed");
      return;
    }
  }
  // With the three fixed iterations this is 3 × 104,857,600 bytes, from which the library derives
  // throughput.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * package_bytes));
  state.counters["package_MiB"] = static_cast<double>(package_bytes >> 20);
  state.counters["peak_rss_before_MiB"] = peak_before;
  state.counters["peak_rss_MiB"] = peak_rss_mib();
}
// The iteration count is fixed at three because each iteration moves 100 MiB through download,
// check and install.
BENCHMARK(BM_DownloadVerifyInstall100MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
