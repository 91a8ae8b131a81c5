// Writes LZMA items of the writer's choosing (literals, new matches, short reps, long reps,
// the end marker) under any lc, lp and pb, and keeps the state, the four recent distances
// and the data the items stand for. It writes what it is asked to, also items that the
// decoder must refuse (a rep at position 0, a distance not below the position), and records
// where the first of them came.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "range_encoder.h"

struct stream_props {
    uint32_t lc = 3;
    uint32_t lp = 0;
    uint32_t pb = 2;

    uint8_t property_byte() const { return static_cast<uint8_t>((pb * 5 + lp) * 9 + lc); }
};

constexpr uint32_t END_MARKER_DISTANCE = 0xFFFFFFFF;
constexpr uint32_t MATCH_LENGTH_MIN = 2;
constexpr uint32_t MATCH_LENGTH_MAX = 273;

// Where the decoder stands after an item: input bytes read, range after its last bit, and
// output bytes written.
struct item_end {
    uint32_t reads;
    uint32_t range;
    uint32_t position;
};

class stream_writer {
public:
    explicit stream_writer(stream_props props = {});

    void literal(uint8_t byte);
    void literals(const std::vector<uint8_t>& bytes);
    // A new match; length 2 to 273.
    void match(uint32_t distance, uint32_t length);
    void short_rep();
    // A long rep of rep0 to rep3 (which 0 to 3); length 2 to 273.
    void long_rep(uint32_t which, uint32_t length);
    // A new match of distance 0xFFFFFFFF; its length value is coded and has no use.
    void end_marker(uint32_t length = MATCH_LENGTH_MIN);

    std::vector<uint8_t> finish() { return encoder_.finish(); }

    const stream_props& props() const { return props_; }
    // The data the items stand for; after a refused item it goes on as if its bytes were 0.
    const std::vector<uint8_t>& data() const { return data_; }
    uint32_t position() const { return static_cast<uint32_t>(data_.size()); }
    uint32_t state() const { return state_; }
    uint32_t rep(uint32_t which) const { return reps_[which]; }
    // The byte that a literal written now is coded against when the state is 7 or more.
    uint8_t match_byte() const;
    // Output position of the first item the decoder must refuse, if any.
    std::optional<uint32_t> refused_at() const { return refused_at_; }
    const std::vector<item_end>& items() const { return items_; }
    uint32_t decoder_reads() const { return encoder_.decoder_reads(); }
    uint32_t range() const { return encoder_.range(); }

private:
    uint32_t pos_state() const { return position() & ((1u << props_.pb) - 1); }
    void match_bits(uint32_t is_rep);
    void encode_distance(uint32_t distance, uint32_t len_state);
    void copy(uint32_t length);
    void refuse();
    void end_item();

    stream_props props_;
    range_encoder encoder_;
    std::vector<uint8_t> data_;
    std::vector<item_end> items_;
    std::optional<uint32_t> refused_at_;
    uint32_t state_ = 0;
    uint32_t reps_[4] = {0, 0, 0, 0};
};

// The 13-byte header: property byte, dictionary size, 64-bit little-endian size.
std::vector<uint8_t> stream_header(uint8_t property_byte, uint32_t dictionary, uint64_t size);
