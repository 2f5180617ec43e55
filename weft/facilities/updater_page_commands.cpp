/*
 * Serves the page's updater commands. check builds an updater and asks for a release; when one
 * exists, it stores that release as a PendingUpdate resource and sends its rid and versions back
 * to the page. The download and install commands find that resource by rid and claim it, so only
 * one works on it at a time. They run on the async run time and answer the page from there. A
 * download streams Started, Progress and Finished to the page's callback and keeps the package
 * bytes in the resource; an install takes those bytes out and hands them to the UpdateCoordinator.
 */
#include "updater_page_commands.h"

#include <memory>
#include <mutex>

#include "option_reader.h"
#include "page_callback.h"
#include "weft/facilities.h"
#include "weft/update_coordinator.h"

namespace weft::facilities {
namespace {

// A release the page was told of; the package is kept once downloaded, until installed or closed.
struct PendingUpdate final : Resource {
  PendingUpdate(Updater updater, Release release) : updater(std::move(updater)), release(std::move(release)) {}
  const Updater updater;
  const Release release;
  // Guards package and busy, which download, install and Claim change from spawned work.
  std::mutex mutex;
  std::optional<std::vector<std::uint8_t>> package;
  bool busy = false;  // a download or an install is on its way
};

// {"headers": {name: value}}: extra request headers for the manifest and the package.
Result<HttpHeaders> check_headers(const Invocation& call) {
  Result<OptionReader> options = OptionReader::read(&call.args(), "check", {"headers"});
  if (!options) return options.error();
  HttpHeaders headers;
  const Json* given = options->value("headers");
  if (given == nullptr) return headers;
  if (!given->is_object()) return options->invalid("headers", "is not an object of texts");
  for (const auto& [name, value] : given->items()) {
    if (!value.is_string()) return options->invalid("headers", "is not an object of texts");
    headers.emplace_back(name, value.get<std::string>());
  }
  return headers;
}

// A missing pub_date becomes JSON null; currentVersion is the updater's, which build_app_updater
// may have raised to an installed version.
Json metadata(ResourceId rid, const Updater& updater, const Release& release) {
  return {{"rid", rid},
          {"currentVersion", to_string(updater.current_version)},
          {"version", to_string(release.version)},
          {"date", release.pub_date ? Json(*release.pub_date) : Json()},
          {"body", release.notes}};
}

// Network work runs on the async run time; the call is answered from there.
void answer_later(Invocation& call, std::function<Result<Json>(const AppHandle&)> work) {
  // The invocation is moved into shared ownership so the spawned work can answer after this
  // handler returns; call itself is left moved-from.
  auto pending = std::make_shared<Invocation>(std::move(call));
  pending->app().spawn([pending, work = std::move(work)] { pending->answer(work(pending->app())); });
}

void check(Invocation& call) {
  Result<HttpHeaders> headers = check_headers(call);
  if (!headers) return call.reject(headers.error().message);
  const WebviewHandle webview = call.webview();
  answer_later(call, [webview, headers = std::move(*headers)](const AppHandle& app) -> Result<Json> {
    Result<Updater> updater = build_app_updater(app);
    if (!updater) return updater.error();
    // Page headers are appended after whatever headers the built updater already carries.
    for (const auto& header : headers) updater->headers.push_back(header);
    Result<std::optional<Release>> release = check_for_update(*updater);
    if (!release) return release.error();
    // No newer release answers null and adds no resource.
    if (!*release) return Json();
    auto update = std::make_shared<PendingUpdate>(std::move(*updater), std::move(**release));
    const ResourceId rid = webview.add_resource(update);
    return metadata(rid, update->updater, update->release);
  });
}

Result<std::shared_ptr<PendingUpdate>> pending_update(const Invocation& call) {
  Result<Json> rid = call.json_argument("rid");
  if (!rid) return rid.error();
  if (!rid->is_number_unsigned() || rid->get<std::uint64_t>() > UINT32_MAX) {
    return call.invalid_argument("rid", "expected a resource id");
  }
  return call.webview().resource<PendingUpdate>(rid->get<ResourceId>());
}

// The update is taken for one download or install at a time.
class Claim {
 public:
  // busy is tested and set under one lock, so of two commands on the same rid only one proceeds,
  // and the other is rejected, not queued.
  static Result<Claim> take(const std::shared_ptr<PendingUpdate>& update) {
    std::lock_guard lock(update->mutex);
    if (update->busy) return make_error("updater: this update is already being downloaded or installed");
    update->busy = true;
    return Claim(update);
  }
  // Moving empties other, so only the moved-to claim clears busy.
  Claim(Claim&& other) noexcept : update_(std::move(other.update_)) {}
  ~Claim() { release(); }
  // Ends the claim before the page hears the outcome, so the page's next step finds it free.
  void release() {
    if (!update_) return;
    std::lock_guard lock(update_->mutex);
    update_->busy = false;
    update_.reset();
  }

 private:
  explicit Claim(std::shared_ptr<PendingUpdate> update) : update_(std::move(update)) {}
  std::shared_ptr<PendingUpdate> update_;
};

// Tells the page's channel {"event": "Started", "data": {"contentLength"}}, then "Progress" with
// each chunk's "chunkLength", then "Finished".
Status download_into(const AppHandle& app, const std::shared_ptr<PendingUpdate>& update, const PageCallback& channel) {
  // Messages are queued to the main thread and dropped there if the update has been freed by then,
  // such as a Finished still queued after the page closed the resource and this work ended.
  const std::weak_ptr<const void> owner = update;
  DownloadProgress progress;
  progress.started = [&](std::optional<std::uint64_t> length) {
    channel.send(app, {{"event", "Started"}, {"data", {{"contentLength", length ? Json(*length) : Json()}}}}, owner);
  };
  progress.chunk = [&](std::size_t length) {
    channel.send(app, {{"event", "Progress"}, {"data", {{"chunkLength", length}}}}, owner);
  };
  Result<std::vector<std::uint8_t>> package =
      app.state<UpdateCoordinator>().download(update->updater, update->release, progress);
  if (!package) return package.error();
  {
    // Kept before the page hears "Finished", which lets it install at once.
    std::lock_guard lock(update->mutex);
    update->package = std::move(*package);
  }
  channel.send(app, {{"event", "Finished"}}, owner);
  return {};
}

// The bytes are taken out under the lock, so an install without a prior download, or a second
// install after one, is refused.
Status install_downloaded(const AppHandle& app, const std::shared_ptr<PendingUpdate>& update) {
  std::vector<std::uint8_t> package;
  {
    std::lock_guard lock(update->mutex);
    if (!update->package) return make_error("updater: the update has not been downloaded");
    package = std::move(*update->package);
    update->package.reset();
  }
  return app.state<UpdateCoordinator>().install(update->updater, update->release, std::move(package));
}

// The commands on a found update: {"rid"}, and {"onEvent"} for those that download.
void on_update(Invocation& call, bool downloads, bool installs) {
  Result<std::shared_ptr<PendingUpdate>> update = pending_update(call);
  if (!update) return call.reject(update.error().message);
  std::optional<PageCallback> channel;
  if (downloads) {
    Result<PageCallback> given = page_callback_argument(call, "onEvent");
    if (!given) return call.reject(given.error().message);
    channel = std::move(*given);
  }
  Result<Claim> claim = Claim::take(*update);
  if (!claim) return call.reject(claim.error().message);
  // Claim can only be moved, so it rides in a shared_ptr that the copyable std::function can
  // carry.
  auto held = std::make_shared<Claim>(std::move(*claim));
  answer_later(call, [update = *update, channel, installs, held](const AppHandle& app) -> Result<Json> {
    // The steps run in a lambda called at once, so that each early failure still reaches the
    // release below.
    Status done = [&]() -> Status {
      if (channel) {
        if (Status downloaded = download_into(app, update, *channel); !downloaded) return downloaded;
      }
      if (installs) return install_downloaded(app, update);
      return {};
    }();
    held->release();
    if (!done) return done.error();
    return Json();
  });
}

}  // namespace

// These are the command names as the page calls them; the boolean pair picks download, install or
// both.
std::vector<std::pair<std::string, FacilityCommand>> updater_page_commands() {
  return {
      {"check", check},
      {"download", [](Invocation& call) { on_update(call, true, false); }},
      {"install", [](Invocation& call) { on_update(call, false, true); }},
      {"download_and_install", [](Invocation& call) { on_update(call, true, true); }},
  };
}

}  // namespace weft::facilities
