// A local HTTPS server (tests/tools/https_test_server.py) with its own certificate authority:
// files written under files_folder() are served, routes() bends single paths, and requests()
// reads back what was asked for.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "scratch_folder.h"
#include "weft/json.h"

namespace test_support {

struct RecordedRequest {
  std::string method;
  std::string path;
  weft::Json headers;  // names in lower case
};

class HttpsTestServer {
 public:
  // Nothing when python3 or openssl is missing or the server does not come up.
  static std::unique_ptr<HttpsTestServer> start(const std::filesystem::path& folder,
                                                const std::string& certificate_names = "DNS:localhost,IP:127.0.0.1") {
    if (!program_available(TESSIVAR_PYTHON) || !program_available("openssl")) return nullptr;
    const std::string script = std::string(TESSIVAR_SOURCE_DIR) + "/tests/tools/https_test_server.py";
    const auto pid = spawn_program({TESSIVAR_PYTHON, script, "--dir", folder.string(), "--names", certificate_names});
    if (!pid) return nullptr;
    // The object, and so its ChildProcess, exists before the wait. Returning nullptr below
    // therefore destroys it, which ends the server with SIGTERM.
    auto server = std::unique_ptr<HttpsTestServer>(new HttpsTestServer(folder, *pid));
    // Tries up to 200 times, 50 ms apart (about ten seconds), for the server to write its port.
    // The read succeeds only once the file holds a number.
    for (int attempt = 0; attempt < 200; ++attempt) {
      if (std::ifstream in(folder / "port"); in >> server->port_) return server;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return nullptr;
  }

  std::string url(std::string_view path, std::string_view host = "localhost") const {
    return "https://" + std::string(host) + ":" + std::to_string(port_) + std::string(path);
  }
  int port() const { return port_; }
  std::string ca_file() const { return (folder_ / "ca.pem").string(); }
  std::filesystem::path files_folder() const { return folder_ / "files"; }

  void serve(std::string_view name, std::string_view content) const { write_file(files_folder() / name, content); }
  void serve(std::string_view name, std::span<const std::uint8_t> content) const {
    write_file(files_folder() / name, content);
  }
  // {"/path": {"status": 302, "location": "...", "file": "name", "no_length": true, "chunk_delay": 0.2}}
  void set_routes(const weft::Json& routes) const { write_file(folder_ / "routes.json", routes.dump()); }

  // Each line of requests.log is one JSON object, read back in file order. A missing log gives no
  // requests.
  std::vector<RecordedRequest> requests() const {
    std::vector<RecordedRequest> requests;
    std::ifstream in(folder_ / "requests.log");
    for (std::string line; std::getline(in, line);) {
      const auto entry = weft::Json::parse(line);
      requests.push_back({entry["method"], entry["path"], entry["headers"]});
    }
    return requests;
  }
  std::vector<std::string> requested_paths() const {
    std::vector<std::string> paths;
    for (const auto& request : requests()) paths.push_back(request.path);
    return paths;
  }

 private:
  // Private, so instances come only from start(). The folder is not owned here and stays after the
  // server ends.
  HttpsTestServer(std::filesystem::path folder, pid_t pid) : folder_(std::move(folder)), process_(pid) {}
  std::filesystem::path folder_;
  // Ends the server process when this object is destroyed.
  ChildProcess process_;
  int port_ = 0;
};

}  // namespace test_support
