/*
 * Lets concurrent callers asking for the same release share one download, and serializes installs.
 * download registers each caller as a listener on a Transfer keyed by URL and signature. The first
 * caller runs the download, fans progress out to every listener and publishes the result, while
 * the others wait on the condition variable. install verifies a package if needed, then applies it
 * under install_mutex_ unless a version at least as new was already installed, and records the
 * installed version.
 */
#include "weft/update_coordinator.h"

#include <algorithm>
#include <condition_variable>

namespace weft {

// A download on its way, and who is waiting for it.
struct UpdateCoordinator::Transfer {
  std::mutex mutex;
  std::condition_variable finished;
  std::vector<const DownloadProgress*> listeners;
  bool started = false;
  std::optional<std::uint64_t> content_length;
  std::size_t received = 0;
  std::optional<Result<std::shared_ptr<const std::vector<std::uint8_t>>>> result;

  // A listener that joins after the download began is caught up at once. It gets started with the
  // known length and, if bytes already arrived, one chunk call carrying the total received so far.
  void join(const DownloadProgress* progress) {
    listeners.push_back(progress);
    if (!started) return;
    if (progress->started) progress->started(content_length);
    if (received > 0 && progress->chunk) progress->chunk(received);
  }
  void leave(const DownloadProgress* progress) { std::erase(listeners, progress); }
};

Result<std::vector<std::uint8_t>> UpdateCoordinator::download(const Updater& updater, const Release& release,
                                                              const DownloadProgress& progress) {
  // Requests with the same URL and the same signature share one transfer.
  const std::string key = release.download_url + "\n" + release.signature;
  std::shared_ptr<Transfer> transfer;
  bool leading = false;
  {
    std::lock_guard lock(mutex_);
    std::shared_ptr<Transfer>& running = transfers_[key];
    if (!running) {
      running = std::make_shared<Transfer>();
      leading = true;
    }
    transfer = running;
    // Locks are taken in the order mutex_ then the transfer's mutex. The join happens before
    // mutex_ is released, so a leader cannot publish between the lookup and the join.
    std::lock_guard transfer_lock(transfer->mutex);
    transfer->join(&progress);
  }

  if (leading) {
    DownloadProgress fan_out;
    fan_out.started = [&transfer](std::optional<std::uint64_t> length) {
      std::lock_guard lock(transfer->mutex);
      transfer->started = true;
      transfer->content_length = length;
      for (const DownloadProgress* listener : transfer->listeners) {
        if (listener->started) listener->started(length);
      }
    };
    fan_out.chunk = [&transfer](std::size_t length) {
      std::lock_guard lock(transfer->mutex);
      transfer->received += length;
      for (const DownloadProgress* listener : transfer->listeners) {
        if (listener->chunk) listener->chunk(length);
      }
    };
    Result<std::vector<std::uint8_t>> bytes = download_update(updater, release, fan_out);
    {
      // Whoever asks from now on starts a download of their own.
      std::lock_guard lock(mutex_);
      transfers_.erase(key);
    }
    std::lock_guard lock(transfer->mutex);
    if (bytes) {
      // The bytes are stored once as a shared immutable vector, and each waiter copies its own
      // vector from it at the end.
      transfer->result = std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
    } else {
      transfer->result = bytes.error();
    }
    transfer->finished.notify_all();
  }

  std::unique_lock lock(transfer->mutex);
  // The leader also waits here and passes straight through, since it already set the result.
  // Fan-out ends before the result is set, so no listener is called after it leaves.
  transfer->finished.wait(lock, [&] { return transfer->result.has_value(); });
  transfer->leave(&progress);
  if (!*transfer->result) return transfer->result->error();
  return std::vector<std::uint8_t>(**(*transfer->result));
}

Status UpdateCoordinator::install(const Updater& updater, const Release& release, std::vector<std::uint8_t> package) {
  Result<VerifiedUpdate> verified = verify_update(updater, release, std::move(package));
  if (!verified) return verified.error();
  return install(updater, *verified);
}

Status UpdateCoordinator::install(const Updater& updater, const VerifiedUpdate& update) {
  std::lock_guard installing(install_mutex_);
  {
    std::lock_guard lock(mutex_);
    // A version not newer than one already installed by this coordinator returns success without
    // installing. For example, after 1.2.0, installing 1.2.0 or 1.1.9 does nothing.
    if (installed_ && compare(update.version(), *installed_) <= 0) return {};
  }
  if (Status installed = services_.install_update(updater, update); !installed) return installed;
  std::lock_guard lock(mutex_);
  installed_ = update.version();
  return {};
}

std::optional<SemVer> UpdateCoordinator::installed_version() const {
  std::lock_guard lock(mutex_);
  return installed_;
}

}  // namespace weft
