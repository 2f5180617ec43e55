// Large page answers waiting for the page bridge's world, each under an unguessable token, for
// the one web view whose page asked for them: bytes, fetched whole from a one-time address of the
// shell's own scheme, or a reply text, taken in pieces by the bridge's piece handler. Only the
// bridge's world learns a token; an answer is taken only by its view, and only once. Main
// thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace weft::linux_gtk {

class HandedAnswers {
 public:
  enum class Way { fetched, in_pieces };

  // A reply text goes in pieces of this size, each the reply to a script message of its own. The
  // engine copies a reply's value several times on its way to the web process; a piece's copies
  // are small and their memory is used again, where the whole text's would each take its full
  // size anew. A fetch of the shell's own scheme is slower still: the engine reads a response a
  // few kilobytes at a time and sends each to the web process on its own.
  static constexpr std::size_t piece_size = std::size_t{4} << 20;
  // An answer that is not asked for in this time is forgotten.
  static constexpr unsigned expiry_seconds = 60;

  static std::size_t piece_count(std::size_t size) { return (size + piece_size - 1) / piece_size; }

  // The token that the view's bridge takes the content (taken over) by, the one way given.
  static std::string hand_out(WebKitWebView* view, GBytes* content, Way way);
  // The bytes under `token`, whole; nothing (null) but for the view they were handed to, once.
  static GBytes* take(std::string_view token, WebKitWebView* view);
  // The next piece of the text under `token`; nothing (null) but for the view it was handed to.
  // The text is forgotten with its last piece.
  static GBytes* take_piece(std::string_view token, WebKitWebView* view);
};

}  // namespace weft::linux_gtk
