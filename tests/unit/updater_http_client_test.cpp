/*
 * Tests HttpClient::get against a local HTTPS test server. The cases cover the headers and user
 * agent it sends, error statuses returned as responses, redirects followed only to https, other
 * schemes refused, certificate trust and name checks, body size limits, and header text that could
 * break the request refused before anything is sent. Each test first calls start(), optionally
 * with other certificate names. get() builds a new client from settings on every call, so a change
 * made to settings after start() applies to the next request.
 */
#include <gtest/gtest.h>

#include "support/https_test_server.h"
#include "support/scratch_folder.h"
#include "weft/http_client.h"

namespace {

using test_support::HttpsTestServer;

class HttpClientTest : public testing::Test {
 protected:
  // names lists the names the server's certificate is issued for; the default holds both localhost
  // and 127.0.0.1.
  void start(const std::string& names = "DNS:localhost,IP:127.0.0.1") {
    server = HttpsTestServer::start(folder.path(), names);
    if (!server) GTEST_SKIP() << "python3 or openssl is not available";
    settings.user_agent = "weft-test/1";
    settings.ca_file = server->ca_file();
  }
  // limit, when given, is the largest body accepted; nullopt passes no limit.
  weft::Result<weft::HttpResponse> get(const std::string& url, weft::HttpHeaders headers = {},
                                       std::optional<std::size_t> limit = std::nullopt) {
    // A fresh client per call, so edits to settings between calls take effect.
    return weft::HttpClient(settings).get({url, std::move(headers), limit, {}, {}});
  }
  static std::string text(const weft::HttpResponse& response) {
    return std::string(response.body.begin(), response.body.end());
  }

  test_support::ScratchFolder folder;
  std::unique_ptr<HttpsTestServer> server;
  weft::HttpClientSettings settings;
};

TEST_F(HttpClientTest, FetchesABodyWithTheGivenHeaders) {
  start();
  server->serve("hello.txt", "hello there");
  // A header with an empty value is still sent; the server records x-empty as "".
  const auto response = get(server->url("/hello.txt"), {{"Accept", "text/plain"}, {"X-Empty", ""}});
  ASSERT_TRUE(response.ok()) << response.error().message;
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(text(*response), "hello there");
  EXPECT_TRUE(weft::has_header(response->headers, "content-length"));

  const auto requests = server->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].headers["user-agent"], "weft-test/1");
  EXPECT_EQ(requests[0].headers["accept"], "text/plain");
  EXPECT_EQ(requests[0].headers["x-empty"], "");
}

TEST_F(HttpClientTest, AnErrorStatusIsAResponse) {
  start();
  // An HTTP error status is still a successful request; the caller has to read status itself.
  const auto response = get(server->url("/missing"));
  ASSERT_TRUE(response.ok()) << response.error().message;
  EXPECT_EQ(response->status, 404);
}

TEST_F(HttpClientTest, FollowsRedirectsOnlyToHttps) {
  start();
  server->serve("target.txt", "arrived");
  // Both routes answer 302: one points at the server's own https URL, the other at the same file
  // over plain http on the same port.
  server->set_routes({{"/to-https", {{"status", 302}, {"location", server->url("/target.txt")}}},
                      {"/to-http", {{"status", 302}, {"location", "http://127.0.0.1:" + std::to_string(server->port()) + "/target.txt"}}}});

  const auto followed = get(server->url("/to-https"));
  ASSERT_TRUE(followed.ok()) << followed.error().message;
  EXPECT_EQ(followed->status, 200);
  EXPECT_EQ(text(*followed), "arrived");

  // The plain http redirect makes the request fail, and the recorded paths show no second request
  // for /target.txt.
  EXPECT_FALSE(get(server->url("/to-http")).ok());
  EXPECT_EQ(server->requested_paths(), (std::vector<std::string>{"/to-https", "/target.txt", "/to-http"}));
}

TEST_F(HttpClientTest, RefusesOtherSchemes) {
  start();
  // A plain http URL on the live server and a file URL are both refused.
  for (const std::string& url : {"http://127.0.0.1:" + std::to_string(server->port()) + "/", std::string("file:///etc/hostname")}) {
    EXPECT_FALSE(get(url).ok()) << url;
  }
}

TEST_F(HttpClientTest, RefusesAnUntrustedCertificate) {
  start();
  settings.ca_file.reset();  // the system's store does not know the test authority
  EXPECT_FALSE(get(server->url("/")).ok());
}

TEST_F(HttpClientTest, RefusesACertificateForAnotherName) {
  // The certificate names only elsewhere.example, which does not match the host in the URL.
  start("DNS:elsewhere.example");
  const auto response = get(server->url("/"));
  EXPECT_FALSE(response.ok());
}

TEST_F(HttpClientTest, LimitsTheBodyWithOrWithoutAnAnnouncedLength) {
  start();
  server->serve("big", std::string(5000, 'x'));
  server->set_routes({{"/big-unannounced", {{"file", "big"}, {"no_length", true}}}});
  // A limit of 4999 for a 5000-byte body must fail, while exactly 5000 must pass, so the limit is
  // inclusive; the unannounced route checks that the same holds without a Content-Length.
  for (const char* path : {"/big", "/big-unannounced"}) {
    EXPECT_FALSE(get(server->url(path), {}, 4999).ok()) << path;
    const auto fitting = get(server->url(path), {}, 5000);
    ASSERT_TRUE(fitting.ok()) << path << ": " << fitting.error().message;
    EXPECT_EQ(fitting->body.size(), 5000u) << path;
  }
}

TEST_F(HttpClientTest, RefusesHeadersThatCouldSplitTheRequest) {
  start();
  // CR LF inside a value, CR LF inside a name, an empty name, and a name containing a space.
  const weft::HttpHeaders cases[] = {
      {{"X-Test", "a\r\nX-Injected: 1"}},
      {{"X-Test: 1\r\nX", "a"}},
      {{"", "a"}},
      {{"Bad Name", "a"}},
  };
  for (const auto& headers : cases) EXPECT_FALSE(get(server->url("/"), headers).ok()) << headers[0].first;
  // The server recorded nothing, so every bad header is refused before any request goes out.
  EXPECT_TRUE(server->requests().empty());
}

TEST_F(HttpClientTest, AnUnreachableServerIsAnError) {
  start();
  // Nothing listens on port 1.
  const auto response = get("https://127.0.0.1:1/update.json");
  EXPECT_FALSE(response.ok());
}

}  // namespace
