// A range encoder for the bit-level tests, the inverse of the decoder's arithmetic: a test
// names the bits it wants and gets the bytes that decode to them. Every bit is coded with a
// fresh cell (probability one half), which is what each cell of a single tree walk holds.
#pragma once

#include <cstdint>
#include <vector>

class bit_encoder {
public:
    void bit(uint32_t b)
    {
        uint32_t bound = (range_ >> 11) * 1024;
        if (b == 0) {
            range_ = bound;
        } else {
            low_ += bound;
            range_ -= bound;
        }
        normalize();
    }

    // Bits of value from bit count - 1 down to bit 0.
    void bits_msb_first(uint32_t value, uint32_t count)
    {
        while (count-- != 0)
            bit((value >> count) & 1);
    }

    void direct_bits(uint32_t value, uint32_t count)
    {
        while (count-- != 0) {
            range_ >>= 1;
            if ((value >> count) & 1)
                low_ += range_;
            normalize();
        }
    }

    // The five start bytes and every byte the bits need; flushing writes the whole of low.
    std::vector<uint8_t> finish()
    {
        for (int i = 0; i < 5; ++i)
            shift_low();
        return out_;
    }

private:
    void normalize()
    {
        while (range_ < (1u << 24)) {
            range_ <<= 8;
            shift_low();
        }
    }

    // Bytes wait in cache while a carry out of low could still reach them.
    void shift_low()
    {
        if (static_cast<uint32_t>(low_) < 0xFF000000u || (low_ >> 32) != 0) {
            uint8_t carry = static_cast<uint8_t>(low_ >> 32);
            uint8_t pending = cache_;
            do {
                out_.push_back(static_cast<uint8_t>(pending + carry));
                pending = 0xFF;
            } while (--pending_count_ != 0);
            cache_ = static_cast<uint8_t>(low_ >> 24);
        }
        ++pending_count_;
        low_ = (low_ & 0x00FFFFFF) << 8;
    }

    uint64_t low_ = 0;
    uint32_t range_ = 0xFFFFFFFF;
    uint8_t cache_ = 0;
    uint64_t pending_count_ = 1;
    std::vector<uint8_t> out_;
};
