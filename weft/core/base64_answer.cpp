/*
 * Builds a JSON value reply whose value is a base64 string, written directly into one growing
 * text. Bytes arrive in pieces through `take`, which encodes every whole three-byte group at once
 * and keeps any incomplete group in `waiting_` until the next piece completes it. `finish_reply`
 * then encodes that remainder with padding and closes the string and the frame. `expect_size` may
 * be called first to reserve the whole encoded length in one allocation. Each allocation failure
 * becomes an "out of memory" error instead of an exception.
 */
#include "weft/base64_answer.h"

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>

#include "page_reply_frame.h"
#include "weft/base64.h"

namespace weft {
namespace {

// The value's quotes and the frame's end.
constexpr std::size_t closing_length = 2;

Error out_of_memory() { return make_error("out of memory"); }

}  // namespace

// The reply opens as the value frame's head followed by the string's opening quote.
Base64Answer::Base64Answer() : reply_(detail::value_reply_head) { reply_ += '"'; }

Status Base64Answer::expect_size(std::uint64_t byte_count) {
  const std::uint64_t room_left = reply_.max_size() - reply_.size() - 4 - closing_length;
  // The check is done in groups, so the encoded length, 4 characters per 3 bytes, cannot overflow
  // while it is being computed.
  if (byte_count / 3 >= room_left / 4) return out_of_memory();
  try {
    reply_.reserve(reply_.size() + base64_length(static_cast<std::size_t>(byte_count)) + 4 + closing_length);
  } catch (const std::bad_alloc&) {
    return out_of_memory();
  } catch (const std::length_error&) {
    return out_of_memory();
  }
  return {};
}

Status Base64Answer::take(std::span<const std::uint8_t> piece) {
  // Example: with 1 byte waiting and a 5-byte piece, 2 bytes complete the group, which is encoded;
  // the 3 bytes left form one whole group, and nothing waits afterwards.
  if (waiting_count_ > 0) {
    const std::size_t filling = std::min(piece.size(), waiting_.size() - waiting_count_);
    std::copy_n(piece.begin(), filling, waiting_.begin() + static_cast<std::ptrdiff_t>(waiting_count_));
    waiting_count_ += filling;
    piece = piece.subspan(filling);
    // The piece was too short to complete the group, so it is kept entirely in `waiting_`.
    if (waiting_count_ < waiting_.size()) return {};
    if (Status status = append_encoded(waiting_); !status) return status;
    waiting_count_ = 0;
  }
  const std::size_t whole = piece.size() / 3 * 3;
  if (Status status = append_encoded(piece.first(whole)); !status) return status;
  waiting_count_ = piece.size() - whole;
  std::copy(piece.begin() + static_cast<std::ptrdiff_t>(whole), piece.end(), waiting_.begin());
  return {};
}

// Room stays for the last group and the closing, so that finishing the reply needs no more.
Status Base64Answer::append_encoded(std::span<const std::uint8_t> whole_groups) {
  const std::size_t start = reply_.size();
  const std::size_t end = start + base64_length(whole_groups.size());
  try {
    // Content past the size the system reported makes the reply grow as a vector does.
    if (const std::size_t needed = end + 4 + closing_length; needed > reply_.capacity()) {
      // Doubling keeps many small pieces from reallocating on each call.
      reply_.reserve(std::max(needed, 2 * reply_.capacity()));
    }
    reply_.resize(end);
  } catch (const std::bad_alloc&) {
    return out_of_memory();
  } catch (const std::length_error&) {
    return out_of_memory();
  }
  encode_base64_into(whole_groups, reply_.data() + start);
  return {};
}

namespace detail {

std::string finish_reply(Base64Answer&& answer) {
  std::string reply = std::move(answer.reply_);
  // Holds 0 to 2 bytes, because `take` always encodes whole groups.
  const std::span<const std::uint8_t> last(answer.waiting_.data(), answer.waiting_count_);
  const std::size_t start = reply.size();
  // This stays within the capacity that `append_encoded` set aside.
  reply.resize(start + base64_length(last.size()));
  encode_base64_into(last, reply.data() + start);
  reply += '"';
  reply += reply_tail;
  return reply;
}

}  // namespace detail
}  // namespace weft
