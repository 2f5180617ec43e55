/*
 * Decodes a raw DEFLATE stream, with no zlib or gzip wrapper, into a buffer limited to
 * `expected_size` bytes. `BitReader` hands out bits least significant first, and `Huffman` turns a
 * list of code lengths into a canonical code that it decodes one bit at a time. `Inflater::run`
 * reads block headers until the final-block bit and sends each block to the stored, fixed or
 * dynamic decoder, all of which append to one shared `out_` that back-references copy from.
 * Truncation, bad codes, bad distances and any output past the limit all end in the same "damaged"
 * error.
 */
#include "inflate.h"

#include <array>

namespace weft::detail {
namespace {

// The longest code length a DEFLATE code may use.
constexpr int most_bits = 15;

class BitReader {
 public:
  // Keeps only a view, so the bytes must outlive the reader.
  explicit BitReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // Fails once the data has ended.
  bool bits(int count, unsigned& value) {
    // Bits arrive least significant first: reading 3 bits from the byte 0b00000110 gives 0, 1, 1,
    // so value is 6.
    value = 0;
    for (int i = 0; i < count; ++i) {
      // On failure value is partly filled and the position has moved; every caller treats that as
      // corrupt data.
      if (at_ >= bytes_.size()) return false;
      value |= ((bytes_[at_] >> bit_) & 1u) << i;
      if (++bit_ == 8) {
        bit_ = 0;
        ++at_;
      }
    }
    return true;
  }
  void skip_to_byte() {
    // Drops the rest of a partly read byte; a reader already on a byte boundary stays where it is.
    if (bit_ != 0) {
      bit_ = 0;
      ++at_;
    }
  }
  bool bytes(std::size_t count, std::vector<std::uint8_t>& out) {
    // Compares against the bytes that remain, so `at_ + count` is never computed out of range.
    if (bytes_.size() - at_ < count) return false;
    out.insert(out.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
               bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + count));
    at_ += count;
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
  int bit_ = 0;
};

// A canonical Huffman code: how many codes each length has, and the symbols in code order.
struct Huffman {
  std::array<std::uint16_t, most_bits + 1> counts{};
  std::vector<std::uint16_t> symbols;

  // False for lengths that describe more codes than fit.
  bool build(std::span<const std::uint8_t> lengths) {
    counts.fill(0);
    // Lengths are assumed to be at most 15; unused symbols have length 0, and their count is
    // cleared just below.
    for (std::uint8_t length : lengths) ++counts[length];
    counts[0] = 0;
    // Starts with one code of length 0, doubles the free codes at each length and subtracts those
    // used. For lengths {1,1,1}, 2 - 3 = -1, so the set is rejected; codes with room left over are
    // accepted.
    int left = 1;
    for (int length = 1; length <= most_bits; ++length) {
      left = (left << 1) - counts[static_cast<std::size_t>(length)];
      if (left < 0) return false;
    }
    std::array<std::uint16_t, most_bits + 2> offsets{};
    // `offsets[n]` becomes the first slot in `symbols` for codes of length n. For lengths
    // {2,1,3,3} the counts are 1, 1, 2 at lengths 1, 2, 3, so the offsets are 0, 1, 2 and
    // `symbols` becomes [1, 0, 2, 3].
    for (int length = 1; length <= most_bits; ++length) {
      offsets[static_cast<std::size_t>(length + 1)] = offsets[static_cast<std::size_t>(length)] + counts[static_cast<std::size_t>(length)];
    }
    symbols.assign(lengths.size(), 0);
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
      if (lengths[symbol] != 0) symbols[offsets[lengths[symbol]]++] = static_cast<std::uint16_t>(symbol);
    }
    return true;
  }

  // The next symbol, or -1 for data that ends or names no code.
  int decode(BitReader& in) const {
    // Huffman codes are read most significant bit first, one bit per length. `first` is the first
    // code of the current length and `index` is where that length starts in `symbols`. With the
    // example above, the bits 1, 1, 0 fail at lengths 1 and 2; at length 3, code 6 is below 6 + 2,
    // so `symbols[2]`, symbol 2, is returned.
    int code = 0, first = 0, index = 0;
    for (int length = 1; length <= most_bits; ++length) {
      unsigned bit = 0;
      if (!in.bits(1, bit)) return -1;
      code |= static_cast<int>(bit);
      const int count = counts[static_cast<std::size_t>(length)];
      if (code - count < first) return symbols[static_cast<std::size_t>(index + (code - first))];
      index += count;
      first = (first + count) << 1;
      code <<= 1;
    }
    // Reached only when 15 bits hit a gap that an incomplete code leaves.
    return -1;
  }
};

// Base match lengths for length symbols 257 to 285, indexed by symbol - 257, with the extra bits
// to read after each.
constexpr std::array<std::uint16_t, 29> length_base{3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> length_extra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Base distances for distance symbols 0 to 29, with their extra bit counts.
constexpr std::array<std::uint16_t, 30> distance_base{1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                                      33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                                      1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> distance_extra{0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                      6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

Error corrupt() { return make_error("the packed data is damaged"); }

class Inflater {
 public:
  Inflater(std::span<const std::uint8_t> packed, std::size_t expected_size) : in_(packed), limit_(expected_size) {
    // Reserves the full expected size, which also serves as the hard output limit.
    out_.reserve(expected_size);
  }

  Result<std::vector<std::uint8_t>> run() {
    unsigned last = 0;
    do {
      unsigned type = 0;
      // Each block header is one final-block bit followed by two type bits; type 3 is rejected.
      if (!in_.bits(1, last) || !in_.bits(2, type)) return corrupt();
      Status block = type == 0 ? stored() : type == 1 ? fixed() : type == 2 ? dynamic() : Status(corrupt());
      if (!block) return block.error();
    } while (!last);
    return std::move(out_);
  }

 private:
  Status stored() {
    in_.skip_to_byte();
    unsigned length = 0, complement = 0;
    // A stored block gives a 16-bit length followed by its one's complement, and the two must
    // agree.
    if (!in_.bits(16, length) || !in_.bits(16, complement) || (length ^ 0xFFFF) != complement) return corrupt();
    // Checked before copying, so a block over the limit copies nothing.
    if (out_.size() + length > limit_) return corrupt();
    if (!in_.bytes(length, out_)) return corrupt();
    return {};
  }

  Status fixed() {
    std::array<std::uint8_t, 288> lengths{};
    // The fixed lengths fill the code space exactly (24 of 7 bits, 152 of 8 and 112 of 9), so the
    // ignored results of `build` cannot be false.
    for (std::size_t i = 0; i < lengths.size(); ++i) lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    std::array<std::uint8_t, 30> distances{};
    distances.fill(5);
    Huffman literal, distance;
    literal.build(lengths);
    distance.build(distances);
    return codes(literal, distance);
  }

  Status dynamic() {
    unsigned literal_count = 0, distance_count = 0, length_count = 0;
    if (!in_.bits(5, literal_count) || !in_.bits(5, distance_count) || !in_.bits(4, length_count)) return corrupt();
    // The header fields hold counts minus 257, 1 and 4; more than 286 literal or 30 distance codes
    // is rejected.
    literal_count += 257;
    distance_count += 1;
    length_count += 4;
    if (literal_count > 286 || distance_count > 30) return corrupt();
    // The order in which the code-length code's lengths are stored.
    static constexpr std::array<std::uint8_t, 19> order{16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    std::array<std::uint8_t, 19> code_lengths{};
    for (unsigned i = 0; i < length_count; ++i) {
      unsigned length = 0;
      if (!in_.bits(3, length)) return corrupt();
      code_lengths[order[i]] = static_cast<std::uint8_t>(length);
    }
    Huffman lengths_code;
    if (!lengths_code.build(code_lengths)) return corrupt();

    std::vector<std::uint8_t> lengths;
    // Literal and distance lengths are decoded as one list, so a repeat may run across the
    // boundary between them.
    while (lengths.size() < literal_count + distance_count) {
      const int symbol = lengths_code.decode(in_);
      if (symbol < 0) return corrupt();
      if (symbol < 16) {
        lengths.push_back(static_cast<std::uint8_t>(symbol));
        continue;
      }
      unsigned repeat = 0;
      std::uint8_t value = 0;
      // Symbol 16 repeats the previous length 3 to 6 times, 17 writes 3 to 10 zeros and 18 writes
      // 11 to 138 zeros; 18 with extra 127 writes 138.
      if (symbol == 16) {
        if (lengths.empty() || !in_.bits(2, repeat)) return corrupt();
        value = lengths.back();
        repeat += 3;
      } else if (symbol == 17) {
        if (!in_.bits(3, repeat)) return corrupt();
        repeat += 3;
      } else {
        if (!in_.bits(7, repeat)) return corrupt();
        repeat += 11;
      }
      if (lengths.size() + repeat > literal_count + distance_count) return corrupt();
      lengths.insert(lengths.end(), repeat, value);
    }
    // Without a code for end-of-block (symbol 256) the block could never end.
    if (lengths[256] == 0) return corrupt();
    Huffman literal, distance;
    const std::span<const std::uint8_t> all(lengths);
    // The first `literal_count` lengths form the literal/length code and the rest form the
    // distance code.
    if (!literal.build(all.first(literal_count)) || !distance.build(all.subspan(literal_count))) return corrupt();
    return codes(literal, distance);
  }

  Status codes(const Huffman& literal, const Huffman& distance) {
    for (;;) {
      const int symbol = literal.decode(in_);
      if (symbol < 0) return corrupt();
      // End-of-block ends this block only; `run` then reads the next header unless this was the
      // last block.
      if (symbol == 256) return {};
      if (symbol < 256) {
        if (out_.size() >= limit_) return corrupt();
        out_.push_back(static_cast<std::uint8_t>(symbol));
        continue;
      }
      const auto length_index = static_cast<std::size_t>(symbol - 257);
      // Symbols 286 and 287 have no table entry and are rejected. Symbol 265 gives index 8: base
      // 11 plus 1 extra bit, so a length of 11 or 12.
      if (length_index >= length_base.size()) return corrupt();
      unsigned extra = 0;
      if (!in_.bits(length_extra[length_index], extra)) return corrupt();
      const std::size_t length = length_base[length_index] + extra;
      const int distance_symbol = distance.decode(in_);
      if (distance_symbol < 0 || distance_symbol >= 30) return corrupt();
      const auto distance_index = static_cast<std::size_t>(distance_symbol);
      if (!in_.bits(distance_extra[distance_index], extra)) return corrupt();
      // Distance symbol 4 gives base 5 plus 1 extra bit, so 5 or 6 bytes back.
      const std::size_t back = distance_base[distance_index] + extra;
      // The distance must stay inside what has been written, and the copy must stay within the
      // limit.
      if (back > out_.size() || out_.size() + length > limit_) return corrupt();
      // The copy may overlap what it writes, byte by byte.
      for (std::size_t i = 0; i < length; ++i) out_.push_back(out_[out_.size() - back]);
    }
  }

  // Reads from the caller's packed bytes, which `inflate_raw` keeps alive for the whole run.
  BitReader in_;
  std::size_t limit_;
  std::vector<std::uint8_t> out_;
};

}  // namespace

// The result may be shorter than `expected_size`, and any bytes after the final block are not
// read.
Result<std::vector<std::uint8_t>> inflate_raw(std::span<const std::uint8_t> packed, std::size_t expected_size) {
  return Inflater(packed, expected_size).run();
}

}  // namespace weft::detail
