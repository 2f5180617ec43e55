/*
 * Keeps large answers in one map from a random hex token to an Entry that owns the bytes, their
 * way of taking, a weak reference to the view and a timer. hand_out stores an entry and starts its
 * timer, and take and take_piece reach it through find, which also needs the same way and the same
 * live view. take erases the entry at once. take_piece moves an offset on, erasing the entry with
 * the last piece and restarting the timer otherwise.
 */
#include "handed_answers_gtk.h"

#include <sodium.h>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include "gobject_ptr.h"

namespace weft::linux_gtk {
namespace {

struct Entry {
  Entry() = default;
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;
  // Removing the pending timer keeps it from firing for an erased token; the content is let go
  // only if no take has claimed it.
  ~Entry() {
    if (expiry != 0) g_source_remove(expiry);
    if (content) g_bytes_unref(content);
    g_weak_ref_clear(&view);
  }
  GBytes* content = nullptr;
  HandedAnswers::Way way = HandedAnswers::Way::fetched;
  std::size_t taken = 0;
  GWeakRef view{};
  guint expiry = 0;
};
using Table = std::map<std::string, std::unique_ptr<Entry>, std::less<>>;

Table& table() {
  static Table entries;
  return entries;
}

Table::iterator find(std::string_view token, WebKitWebView* view, HandedAnswers::Way way) {
  const auto found = table().find(token);
  if (found == table().end() || found->second->way != way) return table().end();
  // The weak reference yields a strong one, or null once the view is finalised; GObjectPtr drops
  // it again.
  GObjectPtr<GObject> owner(static_cast<GObject*>(g_weak_ref_get(&found->second->view)));
  return owner && owner.get() == G_OBJECT(view) ? found : table().end();
}

// The entry is forgotten once it has not been asked for in expiry_seconds.
void arm_expiry(const std::string& token, Entry& entry) {
  // Each entry keeps at most one timer.
  if (entry.expiry != 0) g_source_remove(entry.expiry);
  entry.expiry = g_timeout_add_seconds_full(
      G_PRIORITY_DEFAULT, HandedAnswers::expiry_seconds,
      [](gpointer data) {
        const auto* expired = static_cast<const std::string*>(data);
        if (auto found = table().find(*expired); found != table().end()) {
          // Zeroed first so the destructor does not remove the source being run; returning
          // G_SOURCE_REMOVE ends it.
          found->second->expiry = 0;
          table().erase(found);
        }
        return G_SOURCE_REMOVE;
      },
      new std::string(token), [](gpointer data) { delete static_cast<std::string*>(data); });
}

}  // namespace

std::string HandedAnswers::hand_out(WebKitWebView* view, GBytes* content, Way way) {
  // The system's cryptographic source, as for the invoke key; 64 hex digits.
  std::uint8_t random[32];
  randombytes_buf(random, sizeof random);
  char hex[2 * sizeof random + 1];
  std::string token(sodium_bin2hex(hex, sizeof hex, random, sizeof random));
  auto entry = std::make_unique<Entry>();
  entry->content = content;
  entry->way = way;
  g_weak_ref_init(&entry->view, view);
  arm_expiry(token, *entry);
  table().emplace(token, std::move(entry));
  return token;
}

GBytes* HandedAnswers::take(std::string_view token, WebKitWebView* view) {
  const auto found = find(token, view, Way::fetched);
  if (found == table().end()) return nullptr;
  // Cleared so the destructor does not release the bytes now owned by the caller.
  GBytes* content = std::exchange(found->second->content, nullptr);
  table().erase(found);
  return content;
}

GBytes* HandedAnswers::take_piece(std::string_view token, WebKitWebView* view) {
  const auto found = find(token, view, Way::in_pieces);
  if (found == table().end()) return nullptr;
  Entry& entry = *found->second;
  const std::size_t size = g_bytes_get_size(entry.content);
  // With 10 MiB of text, the pieces are 4, 4 and 2 MiB; taken then equals size and the entry is
  // erased.
  const std::size_t length = std::min(piece_size, size - entry.taken);
  GBytes* piece = g_bytes_new_from_bytes(entry.content, entry.taken, length);
  entry.taken += length;
  if (entry.taken == size) table().erase(found);
  else arm_expiry(found->first, entry);
  return piece;
}

}  // namespace weft::linux_gtk
